#!/usr/bin/env bash
# Set-up, build, start and test of the roller-shutter calculator on Debian 12.
#   scripts/dev.sh run    install what is missing, build, create BD, start the calculator
#   scripts/dev.sh test   install what is missing, build, run every test
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
mode="${1:-}"

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev libgl-dev qt6-translations-l10n
    libemf2svg-dev libwmf-dev pxlib-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth cups cups-bsd poppler-utils sqlite3 locales
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build_all() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j "$(nproc)"
}

case "$mode" in
    run)
        install_missing
        build_all
        exe="$build/app/shutter-calc"
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "No display found; starting under xvfb-run." >&2
            exec xvfb-run -a "$exe"
        fi
        exec "$exe"
        ;;
    test)
        install_missing
        build_all
        cd "$build"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
