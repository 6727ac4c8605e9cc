#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what is there.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
demo="$(mktemp -d)"
# The build's working BD folder holds what was stored or imported there: an order under a number
# no demo has stands for it while the installation runs (taken out again at the end).
working="$build/app/BD"
marker=987654321
sqlite3 "$working/Zakaz.DB" "INSERT INTO Zakaz (ZNumber, ZName) VALUES ($marker, 'Покупатель из рабочей папки')"
sqlite3 "$working/Davirid.DB" "INSERT INTO Davirid (ZID, RWidth, RHeigth, RPrice) VALUES ($marker, 1000, 1000, 1)"
cleanup() {
    sqlite3 "$working/Zakaz.DB" "DELETE FROM Zakaz WHERE ZNumber = $marker" || true
    sqlite3 "$working/Davirid.DB" "DELETE FROM Davirid WHERE ZID = $marker" || true
    rm -rf "$prefix" "$demo"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
cmake --install "$build" --prefix "$prefix" >/dev/null
# The metafile module is a private one of the program, under the library folder.
module=$(find "$prefix/lib" -path '*/shutter-calc/shutter-calc-metafile.so' | head -1)
[ -n "$module" ] && [ -s "$module" ] || { echo "missing: the metafile module under lib/…/shutter-calc"; exit 1; }
fail=0
for f in bin/shutter-calc \
         bin/shutter-dbtool \
         share/shutter-calc/BD/Profil.DB \
         share/icons/hicolor/scalable/apps/shutter-calc.svg \
         share/applications/ru.davirid.shuttercalc.desktop \
         share/metainfo/ru.davirid.shuttercalc.metainfo.xml \
         lib/systemd/user/shutter-backup.service lib/systemd/user/shutter-backup.timer; do
    if [ ! -s "$prefix/$f" ]; then echo "missing: $f"; fail=1; fi
done
[ -x "$prefix/bin/shutter-calc" ] || { echo "not executable: bin/shutter-calc"; fail=1; }
[ -x "$prefix/bin/shutter-dbtool" ] || { echo "not executable: bin/shutter-dbtool"; fail=1; }
"$prefix/bin/shutter-dbtool" --version | grep -q '^shutter-dbtool ' || { echo "the installed tool does not answer --version"; fail=1; }
# The daily backup runs the installed tool, keeping a limited number of copies.
grep -q '^ExecStart=/.*/shutter-dbtool backup --keep [0-9]' "$prefix/lib/systemd/user/shutter-backup.service" ||
    { echo "the backup service runs something else"; fail=1; }
# The installed BD is the demo, made afresh: the same rows as a new demo folder, no order, no item.
"$build/tools/dbtool" create --demo "$demo/BD" >/dev/null
for t in Profil Mexanixm Lock Atribute Davirid Zakaz; do
    f=$(cd "$prefix/share/shutter-calc/BD" && ls | grep -i "^$t\.db$" || true)
    if [ -z "$f" ]; then echo "installed BD lacks $t"; fail=1; continue; fi
    if [ "$(sqlite3 "$prefix/share/shutter-calc/BD/$f" "SELECT * FROM \"$t\"")" != \
         "$(sqlite3 "$demo/BD/$f" "SELECT * FROM \"$t\"")" ]; then
        echo "installed $f differs from the demo catalog"; fail=1
    fi
done
for t in Zakaz Davirid; do
    n=$(sqlite3 "$prefix/share/shutter-calc/BD/$t.DB" "SELECT count(*) FROM $t")
    [ "$n" = 0 ] || { echo "the installed BD holds $n rows of $t"; fail=1; }
done
# The program links none of the metafile libraries; its module finds all of its own.
linked="$(ldd "$prefix/bin/shutter-calc" | grep -E 'libemf2svg|libwmf|libQt6Svg' || true)"
[ -z "$linked" ] || { echo "the program links a metafile library: $linked"; fail=1; }
# No run path names the current folder (an empty entry), in the build folder or installed.
for f in "$build/app/shutter-calc" "$build/app/shutter-calc-metafile.so" \
         "$prefix/bin/shutter-calc" "$module"; do
    runpath="$(objdump -p "$f" | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $2 }')"
    case ":$runpath:" in
        *::*) [ -z "$runpath" ] || { echo "the run path of $f names the current folder: $runpath"; fail=1; } ;;
    esac
done
unresolved="$(ldd "$module" | grep 'not found' || true)"
[ -z "$unresolved" ] || { echo "the metafile module lacks: $unresolved"; fail=1; }
grep -q '^Icon=shutter-calc$' "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || { echo "desktop entry names no icon"; fail=1; }
grep -q '^Exec=shutter-calc' "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || { echo "desktop entry runs something else"; fail=1; }
# The set-up installs both validators.
desktop-file-validate "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || fail=1
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/ru.davirid.shuttercalc.metainfo.xml" || fail=1
exit $fail
