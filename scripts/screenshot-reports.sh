#!/usr/bin/env bash
# Remakes the picture of the reports window shown in the README, from the real program:
#   bash scripts/screenshot-reports.sh [OUTPUT.png]      (default docs/reports-window.png)
# Needs a build (bash scripts/dev.sh test or run) and the packages xvfb, xdotool, imagemagick
# and sqlite3. The program runs on a private X display with a demo catalog, a month of demo
# orders and settings of its own in a temporary folder, so the user's BD folder and settings are
# neither shown nor changed; the reports window is opened with its key (Ctrl+R), its tab of the
# sales by day chosen, and the window photographed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
out="$(realpath -m "${1:-$here/docs/reports-window.png}")"

for tool in xvfb-run xdotool import sqlite3; do
    command -v "$tool" >/dev/null || {
        echo "screenshot-reports.sh: $tool is missing; install it with: sudo apt-get install xvfb xdotool imagemagick sqlite3" >&2
        exit 1
    }
done
[ -x "$build/app/shutter-calc" ] && [ -x "$build/tools/dbtool" ] || {
    echo "screenshot-reports.sh: no build in $build; run: bash scripts/dev.sh test" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/shutter-calc" "$work/"
"$build/tools/dbtool" create --demo "$work/BD" >/dev/null
mkdir -p "$work/config" "$(dirname "$out")"

# A month of orders: one or two on most days of this month, their items from the demo catalog,
# some paid in part. The figures are made up but fixed (no randomness), so the picture is the
# same for the same month.
month=$(date +%Y-%m)
days=$(date -d "$month-01 +1 month -1 day" +%d)
{
    echo "BEGIN;"
    n=0
    for d in $(seq 1 "$days"); do
        for k in $(seq 0 $(( (d * 7) % 3 == 0 ? 1 : 0 ))); do
            n=$((n + 1))
            price=$(( 9000 + (d * 1370 + k * 2210) % 17000 ))
            delivery=$(( (n % 3) * 500 ))
            paid=$(( (n % 4 == 0) ? 0 : price / 2 + delivery ))
            owed=$(( price + delivery - paid ))
            printf "INSERT INTO Zakaz (ZNumber, ZName, ZTelephone, ZDateIn, ZDateOut, ZPrice, ZDostavka, ZAvans, ZOstatok, ZSelfPrice) VALUES (%d, 'Заказчик %d', '8-900-000-%04d', '%s-%02d', '%s-%02d', %d, %d, %d, %d, 0);\n" \
                "$n" "$n" "$n" "$month" "$d" "$month" "$d" "$price" "$delivery" "$paid" "$owed"
        done
    done
    echo "COMMIT;"
} | sqlite3 "$work/BD/Zakaz.DB"
sqlite3 "$work/BD/Zakaz.DB" "SELECT ZNumber, ZPrice FROM Zakaz" | {
    echo "BEGIN;"
    while IFS='|' read -r number price; do
        number=${number%.*}; price=${price%.*}
        p=$(( number % 6 ))
        profile=$(sqlite3 "$work/BD/Profil.DB" "SELECT PName FROM Profil ORDER BY ID LIMIT 1 OFFSET $p")
        mechanism=$(sqlite3 "$work/BD/Mexanixm.db" "SELECT MName FROM Mexanixm ORDER BY ID LIMIT 1 OFFSET $(( number % 8 ))")
        accessories=$([ $(( number % 3 )) -eq 0 ] && echo "Москитная сетка, " || echo "")
        printf "INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RMexanizm, RAtributs, RPrice) VALUES (%d, 1800, 1500, '%s', '%s', '%s', %d);\n" \
            "$number" "$profile" "$mechanism" "$accessories" "$price"
    done
    echo "COMMIT;"
} | sqlite3 "$work/BD/Davirid.DB"

# Runs inside the private display: start, open the reports, choose the tab, photograph, end.
cat > "$work/shoot.sh" <<'EOF'
set -eu
work=$1 out=$2
mkdir -m 0700 "$work/runtime"
# As a Russian salesperson's machine shows it: Russian number formats.
LC_ALL=ru_RU.UTF-8 XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$work/shutter-calc" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
find_window() {
    local name=$1 w found=""
    for _ in $(seq 60); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] && found=$w
        done
        [ -n "$found" ] && break
        sleep 0.5
    done
    echo "$found"
}
main=$(find_window "Защитные Тамбены")
[ -n "$main" ] || { echo "screenshot-reports.sh: the main window did not appear" >&2; exit 1; }
sleep 1
# Without a window manager the window is given the keyboard's focus by hand.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key ctrl+r 2>/dev/null
win=$(find_window "Отчёты")
[ -n "$win" ] || { echo "screenshot-reports.sh: the reports window did not appear" >&2; exit 1; }
sleep 1
# The tab of the sales by day: Tab past the period to the tabs, then the next tab.
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key Tab Tab Right 2>/dev/null
sleep 1
timeout 20 import -window "$win" "$out"
EOF
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/shoot.sh" "$work" "$out"
echo "screenshot-reports.sh: wrote $out"
