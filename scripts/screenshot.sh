#!/usr/bin/env bash
# Remakes the picture of the main window shown in the README, from the real program:
#   bash scripts/screenshot.sh [OUTPUT.png]      (default docs/main-window.png)
# Needs a build (bash scripts/dev.sh test or run) and the packages xvfb, xdotool and imagemagick.
# The program runs on a private X display with a demo catalog and settings of its own in a
# temporary folder, so the user's BD folder and settings are neither shown nor changed; a width
# and a height are typed into the first page as a user would, then the window is photographed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
out="$(realpath -m "${1:-$here/docs/main-window.png}")"

for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "screenshot.sh: $tool is missing; install it with: sudo apt-get install xvfb xdotool imagemagick" >&2
        exit 1
    }
done
[ -x "$build/app/shutter-calc" ] && [ -x "$build/tools/dbtool" ] || {
    echo "screenshot.sh: no build in $build; run: bash scripts/dev.sh test" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/shutter-calc" "$work/"
"$build/tools/dbtool" create --demo "$work/BD" >/dev/null
mkdir -p "$work/config" "$(dirname "$out")"

# Runs inside the private display: start, wait for the window, type, photograph, end.
cat > "$work/shoot.sh" <<'EOF'
set -eu
work=$1 out=$2
mkdir -m 0700 "$work/runtime"
# As a Russian salesperson's machine shows it: Russian number formats.
LC_ALL=ru_RU.UTF-8 XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$work/shutter-calc" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
win=""
for _ in $(seq 60); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Защитные Тамбены" ] && win=$w
    done
    [ -n "$win" ] && break
    sleep 0.5
done
[ -n "$win" ] || { echo "screenshot.sh: the main window did not appear" >&2; exit 1; }
sleep 1
# The profile grid has the focus: Tab to the width, replace it, Tab to the height, replace it.
{
    xdotool key --window "$win" Tab ctrl+a
    xdotool type --window "$win" --delay 60 1800
    xdotool key --window "$win" Tab ctrl+a
    xdotool type --window "$win" --delay 60 1500
    xdotool key --window "$win" Tab
} 2>/dev/null # xdotool's notes on a display without a window manager
sleep 1
timeout 20 import -window "$win" "$out"
EOF
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/shoot.sh" "$work" "$out"
echo "screenshot.sh: wrote $out"
