#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (the build's CROSSCOMPILING_EMULATOR: the
# demo BD made at build time, ctest's tests):
#   wine-run.sh <folder of the Windows Qt and SQLite DLLs> <program.exe> [arguments]
# WINEPREFIX, when set, is used as it is (scripts/windows.sh makes one per test run); otherwise
# a private one is made in a temporary folder and removed afterwards. The DLLs are found
# through WINEPATH: the Qt folder's, then MinGW's runtime (libstdc++, libgcc, winpthread).
set -uo pipefail
dlls="$1"
shift
scratch=""
if [ -z "${WINEPREFIX:-}" ]; then
    scratch="$(mktemp -d)"
    export WINEPREFIX="$scratch/wine"
fi
win() { local p; p="$(readlink -f "$1")"; echo "Z:${p//\//\\}"; }
runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
export WINEPATH="$(win "$dlls");$(win "$runtime");$(win /usr/x86_64-w64-mingw32/lib)${WINEPATH:+;$WINEPATH}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installation dialogs when a prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine "$@"
status=$?
if [ -n "$scratch" ]; then
    wineserver -k 2>/dev/null
    rm -rf "$scratch"
fi
exit $status
