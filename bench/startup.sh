#!/usr/bin/env bash
# Start-up of the calculator against the floor of a plain Qt Widgets window with a label and a
# table of text (bench/floor): alternating runs of both programs under /usr/bin/time -v, then the
# medians of wall time and peak resident memory and their ratios. A second pairing starts the
# calculator with 1,000,000 rows in its item table against its start with the demo catalog.
#   bench/startup.sh [runs] [build folder] [platform]
# (default: 21 runs, ./build, offscreen). Platform xcb runs both under X: on the display of
# DISPLAY, or on a virtual X server of the script's own (xvfb-run) when none is set.
set -euo pipefail

runs="${1:-21}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${2:-$here/build}" && pwd)"
platform="${3:-offscreen}"
if [ "$platform" = xcb ] && [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs" "$build" xcb
fi
calc="$build/app/shutter-calc"
bare="$build/bench/bare_window"
for f in "$calc" "$bare" /usr/bin/time; do
    [ -x "$f" ] || { echo "missing: $f (build the project first)" >&2; exit 1; }
done
[ -d "$build/app/BD" ] || { echo "missing: $build/app/BD" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The calculator finds BD beside its executable: a copy of it beside a BD folder whose item
# table holds 1,000,000 rows of past orders (one transaction).
mkdir -p "$work/big"
cp "$calc" "$work/big/shutter-calc"
cp -r "$build/app/BD" "$work/big/BD"
items="$(find "$work/big/BD" -maxdepth 1 -iname 'davirid.db' | head -n 1)"
sqlite3 "$items" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO Davirid (ZID, RWidth, RHeigth, RProfil, RMexanizm, RLock, RAtributs, RPrice)
SELECT 1 + i / 8, 1000 + i % 2000, 1200, 'Профиль алюминиевый AR/39', 'Электропривод 20 Нм',
       'Ригельный замок', 'Уголок декоративный, ', 12345.5
FROM n;
COMMIT;
SQL

# One run: "<wall seconds> <peak KB>". The wall time is taken with nanosecond clock readings
# around the run (time -v prints hundredths only); the peak memory comes from time -v. Both
# programs keep their settings in the work folder: the user's own are neither read nor written.
mkdir -p "$work/config"
measure() {
    local out t0 t1
    t0="$(date +%s%N)"
    out="$(env QT_QPA_PLATFORM="$platform" SHUTTER_STARTUP_EXIT=1 XDG_CONFIG_HOME="$work/config" \
        /usr/bin/time -v "$@" 2>&1 >/dev/null)" || {
        echo "run failed: $*" >&2
        echo "$out" >&2
        exit 1
    }
    t1="$(date +%s%N)"
    local wall rss
    wall="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')"
    rss="$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$out")"
    echo "$wall $rss"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall rss
for name in bare calc big; do wall[$name]=""; rss[$name]=""; done
# A warm-up run of each, then alternating runs so that both meet the same machine state.
measure "$bare" >/dev/null; measure "$calc" >/dev/null; measure "$work/big/shutter-calc" >/dev/null
for ((i = 0; i < runs; ++i)); do
    for name in bare calc big; do
        case "$name" in
            bare) prog="$bare" ;;
            calc) prog="$calc" ;;
            big) prog="$work/big/shutter-calc" ;;
        esac
        read -r w r <<<"$(measure "$prog")"
        wall[$name]+="$w"$'\n'
        rss[$name]+="$r"$'\n'
    done
done

declare -A mw mr
for name in bare calc big; do
    mw[$name]="$(printf '%s' "${wall[$name]}" | median)"
    mr[$name]="$(printf '%s' "${rss[$name]}" | median)"
done

printf '%-34s %10s %12s\n' "median of $runs runs, $platform" "wall (ms)" "peak (MB)"
for name in bare calc big; do
    case "$name" in
        bare) label="floor: Qt window, label, table" ;;
        calc) label="calculator, demo catalog" ;;
        big) label="calculator, 1,000,000 items" ;;
    esac
    awk -v l="$label" -v w="${mw[$name]}" -v r="${mr[$name]}" 'BEGIN { printf "%-34s %10.0f %12.1f\n", l, w * 1000, r / 1024 }'
done
awk -v cw="${mw[calc]}" -v bw="${mw[bare]}" -v cr="${mr[calc]}" -v br="${mr[bare]}" \
    'BEGIN { printf "calculator / floor window:         wall %.2fx, peak memory %.2fx (goal <= 1.3x under X)\n", cw / bw, cr / br }'
awk -v gw="${mw[big]}" -v cw="${mw[calc]}" -v gr="${mr[big]}" -v cr="${mr[calc]}" \
    'BEGIN { printf "1,000,000 items / demo catalog:    wall %.2fx, peak memory %.2fx (goal <= 1.25x)\n", gw / cw, gr / cr }'
