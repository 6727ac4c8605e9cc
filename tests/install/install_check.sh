#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what is there.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/shutter-calc \
         bin/shutter-calc-metafile.so \
         share/shutter-calc/BD/Profil.DB \
         share/icons/hicolor/scalable/apps/shutter-calc.svg \
         share/applications/ru.davirid.shuttercalc.desktop \
         share/metainfo/ru.davirid.shuttercalc.metainfo.xml; do
    if [ ! -s "$prefix/$f" ]; then echo "missing: $f"; fail=1; fi
done
[ -x "$prefix/bin/shutter-calc" ] || { echo "not executable: bin/shutter-calc"; fail=1; }
# The program links none of the metafile libraries; the module beside it finds all of its own.
linked="$(ldd "$prefix/bin/shutter-calc" | grep -E 'libemf2svg|libwmf|libQt6Svg' || true)"
[ -z "$linked" ] || { echo "the program links a metafile library: $linked"; fail=1; }
# No run path names the current folder (an empty entry), in the build folder or installed.
for f in "$build/app/shutter-calc" "$build/app/shutter-calc-metafile.so" \
         "$prefix/bin/shutter-calc" "$prefix/bin/shutter-calc-metafile.so"; do
    runpath="$(objdump -p "$f" | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $2 }')"
    case ":$runpath:" in
        *::*) [ -z "$runpath" ] || { echo "the run path of $f names the current folder: $runpath"; fail=1; } ;;
    esac
done
unresolved="$(ldd "$prefix/bin/shutter-calc-metafile.so" | grep 'not found' || true)"
[ -z "$unresolved" ] || { echo "the metafile module lacks: $unresolved"; fail=1; }
grep -q '^Icon=shutter-calc$' "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || { echo "desktop entry names no icon"; fail=1; }
grep -q '^Exec=shutter-calc' "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || { echo "desktop entry runs something else"; fail=1; }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/ru.davirid.shuttercalc.desktop" || fail=1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/ru.davirid.shuttercalc.metainfo.xml" || fail=1
fi
exit $fail
