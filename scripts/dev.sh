#!/usr/bin/env bash
# Set-up, build, start and test of the roller-shutter calculator on Debian 12.
#   scripts/dev.sh run    install what is missing, build, create BD, start the calculator
#   scripts/dev.sh test   install what is missing, build, run every test
#   scripts/dev.sh fuzz [SECONDS]  install clang, build the fuzzers into build-fuzz, run each
#                         for SECONDS (default 60) on its seeds
#   scripts/dev.sh sanitize  build with AddressSanitizer and UBSan into build-sanitize, run
#                         every test
#   scripts/dev.sh package   build a Release into build-package and make the Debian package
#                         build-package/shutter-calc_VERSION_ARCH.deb, checked by lintian
#   scripts/dev.sh windows   cross-build the program, dbtool, the tests and an installer for
#                         Windows into build-windows (scripts/windows.sh: its own tools, Qt built
#                         once into ~/.cache/shutter-windows)
#   scripts/dev.sh windows-test  run the Windows tests, the program and the installer under Wine
# JOBS sets the number of parallel build jobs (default: the number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
mode="${1:-}"

# Everything the build, the program and the tests need on a new Debian 12 (apt-get pulls in what
# these depend on). libwmf's pkg-config file links -lexpat, -ljpeg and -lpng, whose development
# packages libwmf-dev does not bring. postgresql-15 serves the tests a server of their own, started
# in a temporary folder (the cluster service of the package is neither used nor touched).
# qt6-charts-dev draws the reports window's charts; libxlsxwriter-dev writes XLSX files (its
# pkg-config file links -lz, whose development package it does not bring).
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev libgl-dev qt6-translations-l10n
    libemf2svg-dev libwmf-dev libexpat1-dev libjpeg-dev libpng-dev pxlib-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth cups cups-daemon cups-client cups-bsd poppler-utils sqlite3 libsqlite3-dev locales help2man
    desktop-file-utils appstream
    postgresql-15 libqt6sql6-psql
    qt6-charts-dev libxlsxwriter-dev zlib1g-dev
)

# What must really be there, whatever dpkg says, and the package that brings it:
#   command NAME PACKAGE | file PATH-PATTERN PACKAGE | pc MODULE PACKAGE | lib NAME PACKAGE
# (the package that holds the file, so that installing it again brings the file back)
# Every library that a pkg-config module links (-lNAME) is checked too.
checks=(
    "command cmake cmake" "command g++ g++" "command make make" "command pkg-config pkgconf"
    "file /usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake qt6-base-dev"
    "file /usr/lib/*/cmake/Qt6Svg/Qt6SvgConfig.cmake qt6-svg-dev"
    "file /usr/lib/qt6/libexec/moc qt6-base-dev-tools"
    "file /usr/lib/*/qt6/plugins/sqldrivers/libqsqlite.so libqt6sql6-sqlite"
    "file /usr/share/qt6/translations/qtbase_ru.qm qt6-translations-l10n"
    "lib GL libgl-dev"
    "pc libwmf libwmf-dev" "pc pxlib pxlib-dev"
    "file /usr/include/emf2svg.h libemf2svg-dev" "lib emf2svg libemf2svg-dev"
    "lib expat libexpat1-dev" "lib jpeg libjpeg62-turbo-dev" "lib png libpng-dev"
    "file /usr/lib/*/cmake/benchmark/benchmarkConfig.cmake libbenchmark-dev"
    "file /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf fonts-liberation"
    "file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf fonts-dejavu-core"
    "command xvfb-run xvfb" "command Xvfb xvfb" "command xauth xauth"
    "file /usr/sbin/cupsd cups-daemon" "file /usr/sbin/lpadmin cups-client" "command lpstat cups-client"
    "command pdftotext poppler-utils" "command sqlite3 sqlite3" "command help2man help2man"
    "command desktop-file-validate desktop-file-utils" "command appstreamcli appstream"
    "file /usr/include/sqlite3.h libsqlite3-dev" "lib sqlite3 libsqlite3-dev"
    "command localedef libc-bin" "file /usr/share/i18n/locales/ru_RU locales"
    "file /usr/lib/*/qt6/plugins/sqldrivers/libqsqlpsql.so libqt6sql6-psql"
    "file /usr/lib/postgresql/15/bin/initdb postgresql-15" "file /usr/lib/postgresql/15/bin/postgres postgresql-15"
    "file /usr/lib/postgresql/15/bin/pg_ctl postgresql-15"
    "file /usr/lib/postgresql/15/bin/pg_isready postgresql-client-15"
    "file /usr/lib/postgresql/15/bin/createdb postgresql-client-15"
    "file /usr/lib/*/cmake/Qt6Charts/Qt6ChartsConfig.cmake qt6-charts-dev"
    "pc xlsxwriter libxlsxwriter-dev" "lib xlsxwriter libxlsxwriter-dev" "lib z zlib1g-dev"
)

have_file() { compgen -G "$1" >/dev/null; }
have_lib() { case "$(g++ -print-file-name="lib$1.so" 2>/dev/null)" in /*) return 0 ;; *) return 1 ;; esac; }

# Prints one line "PACKAGE WHAT" for every check that fails.
failed_checks() {
    local c kind name pkg
    for c in "${checks[@]}"; do
        read -r kind name pkg <<<"$c"
        case "$kind" in
            command) command -v "$name" >/dev/null || echo "$pkg command $name" ;;
            file) have_file "$name" || echo "$pkg file $name" ;;
            lib) command -v g++ >/dev/null && ! have_lib "$name" && echo "$pkg library -l$name" ;;
            pc)
                if ! command -v pkg-config >/dev/null || ! pkg-config --exists "$name"; then
                    echo "$pkg pkg-config module $name"
                elif command -v g++ >/dev/null; then
                    local l
                    for l in $(pkg-config --libs-only-l "$name"); do
                        # A library with a check of its own is reported there, with its package.
                        [[ " ${checks[*]} " == *" lib ${l#-l} "* ]] && continue
                        have_lib "${l#-l}" || echo "? library $l (linked by $name)"
                    done
                fi
                ;;
        esac
    done
    return 0
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "dev.sh: installing packages needs root or sudo: $*" >&2
        exit 1
    fi
}

# Installs every listed package that is not installed, and installs again a package whose files
# are not really there; then checks once more and stops with the list of what is still missing.
install_missing() {
    local missing=() broken=() p line
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    while read -r p _; do
        [ -z "$p" ] || [ "$p" = "?" ] && continue
        [[ " ${missing[*]} ${broken[*]} " == *" $p "* ]] && continue
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            broken+=("$p")
        else
            missing+=("$p")
        fi
    done < <(failed_checks)

    if [ ${#missing[@]} -gt 0 ] || [ ${#broken[@]} -gt 0 ]; then
        as_root apt-get update -q
        if [ ${#missing[@]} -gt 0 ]; then
            echo "Installing: ${missing[*]}"
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
        fi
        if [ ${#broken[@]} -gt 0 ]; then
            echo "Installing again (files missing): ${broken[*]}"
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "${broken[@]}"
        fi
    fi

    local still
    still=$(failed_checks)
    if [ -n "$still" ]; then
        echo "dev.sh: still missing after the installation:" >&2
        while read -r p line; do echo "  $line (package ${p/#\?/unknown})" >&2; done <<<"$still"
        exit 1
    fi
}

build_all() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j "$jobs"
}

# Tools only the fuzzing build needs (not part of the ordinary set-up).
fuzz_packages=(clang libclang-rt-14-dev)

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

jobs="${JOBS:-$(nproc)}"

# Builds the fuzzers and runs each for $1 seconds, its seeds copied into a scratch corpus.
# Inputs that crash or hang are kept in build-fuzz/artifacts; copy each, once fixed, into the
# harness's regression folder.
run_fuzzers() {
    local seconds="${1:-60}"
    local fbuild="$here/build-fuzz"
    install_missing
    install_packages "${fuzz_packages[@]}"
    cmake -S "$here" -B "$fbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHUTTER_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$fbuild" --target fuzzers -j "$jobs"
    fuzz_scratch="$(mktemp -d)"
    trap 'rm -rf "$fuzz_scratch"' EXIT
    local scratch="$fuzz_scratch"
    mkdir -p "$fbuild/artifacts"
    local failed=()
    local name exe seeds
    while read -r name exe seeds; do
        [ -n "$name" ] || continue
        echo "== $name: $seconds s"
        mkdir -p "$scratch/$name"
        cp -r "$seeds"/. "$scratch/$name"/ 2>/dev/null || true
        if ! LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
            "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$fbuild/artifacts/$name-" -print_final_stats=1 "$scratch/$name"; then
            failed+=("$name")
        fi
    done < "$fbuild/fuzzers.txt"
    if [ ${#failed[@]} -ne 0 ]; then
        echo "Fuzzers that found a fault: ${failed[*]} (inputs in $fbuild/artifacts)" >&2
        return 1
    fi
}

# Builds everything with AddressSanitizer and UBSan and runs the whole test suite; leak
# checking is on, with the third-party suppressions of scripts/lsan.supp.
run_sanitized() {
    local sbuild="$here/build-sanitize"
    install_missing
    cmake -S "$here" -B "$sbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHUTTER_SANITIZE=ON
    cmake --build "$sbuild" -j "$jobs"
    cd "$sbuild"
    local lsan=""
    [ -f "$here/scripts/lsan.supp" ] && lsan="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
    ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1" \
    LSAN_OPTIONS="$lsan" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
}

# Tools only packaging needs: dpkg-shlibdeps works out the package's dependencies, lintian
# checks the package as Debian's archive would.
package_packages=(dpkg-dev lintian)

# A Release build with the prefix /usr, packaged by CPack's DEB generator.
make_package() {
    local pbuild="$here/build-package"
    install_missing
    install_packages "${package_packages[@]}"
    cmake -S "$here" -B "$pbuild" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
    cmake --build "$pbuild" -j "$jobs"
    rm -f "$pbuild"/shutter-calc_*.deb
    (cd "$pbuild" && cpack -G DEB)
    local deb
    deb=$(ls "$pbuild"/shutter-calc_*.deb)
    # Errors fail the package; warnings and notes are shown.
    lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
    echo "Package: $deb ($(du -k "$deb" | cut -f1) KB)"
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
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
        ;;
    fuzz)
        run_fuzzers "${2:-60}"
        ;;
    sanitize)
        run_sanitized
        ;;
    package)
        make_package
        ;;
    windows|windows-test)
        exec bash "$here/scripts/windows.sh" "$mode"
        ;;
    *)
        echo "usage: $0 run|test|fuzz [SECONDS]|sanitize|package|windows|windows-test" >&2
        exit 2
        ;;
esac
