#!/usr/bin/env bash
# The Windows build of the calculator, cross-compiled on Debian 12 (started by scripts/dev.sh):
#   scripts/dev.sh windows       install the Windows tools, build (once) a Windows Qt and SQLite
#                                into the cache, then the program, dbtool and the tests for
#                                Windows into build-windows, the installer and the zip
#   scripts/dev.sh windows-test  run the Windows tests, the program and the installer under Wine
# The cache is SHUTTER_WINDOWS_CACHE (default ~/.cache/shutter-windows): the sources fetched from
# Debian's archive, SQLite and Qt built for Windows. Delete it to build them again.
# JOBS sets the number of parallel build jobs (default: the number of cores).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-}"
jobs="${JOBS:-$(nproc)}"
cache="${SHUTTER_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/shutter-windows}"
wbuild="${WINDOWS_BUILD_DIR:-$here/build-windows}"
toolchain="$here/cmake/windows/mingw-w64-x86_64.cmake"
prefix="$cache/prefix"           # the Windows SQLite and Qt
qt_version=6.4.2
triplet=x86_64-w64-mingw32

# Only the Windows commands need these (the Linux set-up of dev.sh does not install them):
# the cross compiler, Wine to run what it builds, NSIS for the installer, dpkg-dev for
# `apt-get source`, tcl to make SQLite's one-file source, ninja for the Qt build. The Linux
# Qt (qt6-base-dev, qt6-base-dev-tools) is the host Qt: its moc, rcc and uic serve the Windows
# build; qt6-translations-l10n brings the Russian Qt translations (.qm files are the same on
# every system); poppler-utils reads the PDF files printed by the tests back (Wine starts
# the Linux pdfinfo and pdftotext for them).
windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis dpkg-dev tcl ninja-build cmake zip unzip xz-utils fonts-liberation
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n poppler-utils
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "windows.sh: this needs root or sudo: $*" >&2
        exit 1
    fi
}

# The source lines of the archive the machine installs from, added once (in a file of their
# own) so that `apt-get source` finds Qt and SQLite of the same release.
src_list=/etc/apt/sources.list.d/shutter-windows-src.sources
ensure_sources() {
    if apt-get source --print-uris -q qt6-base >/dev/null 2>&1 \
        && apt-get source --print-uris -q sqlite3 >/dev/null 2>&1; then
        return 0
    fi
    echo "Adding the archive's source lines: $src_list"
    as_root tee "$src_list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    as_root apt-get update -q
}

install_windows_packages() {
    local missing=() p
    for p in "${windows_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update -q
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
    fi
}

# Seconds since $1, for the log of how long each stage took.
elapsed() { echo $(($(date +%s) - $1)); }
# The processor seconds (user and system) of the commands this script has run so far, from
# bash's own `times`: how long a stage would take on fewer cores.
# (Called directly, never in $(...): a subshell has no children of its own yet.)
children_cpu() {
    times >"$cache/times.txt"
    cpu_seconds=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%d", s }' \
        "$cache/times.txt")
}

fetch_sources() {
    mkdir -p "$cache/src"
    cd "$cache/src"
    if [ ! -d qtbase ]; then
        rm -f qt6-base_*
        apt-get source -q --download-only qt6-base
        dpkg-source -x qt6-base_*.dsc qtbase
    fi
    if [ ! -f sqlite-amalg/sqlite3.c ]; then
        rm -rf sqlite3_* sqlite3 sqlite-amalg
        apt-get source -q --download-only sqlite3
        dpkg-source -x sqlite3_*.dsc sqlite3
        # SQLite's own one-file source (sqlite3.c, sqlite3.h), made by its build with tclsh.
        mkdir sqlite-amalg
        (cd sqlite-amalg && ../sqlite3/configure >/dev/null && make sqlite3.c >/dev/null)
    fi
}

# SQLite as a Windows DLL with the options Debian builds it with (the program and Qt's driver
# share it).
build_sqlite() {
    [ -f "$prefix/lib/libsqlite3.dll.a" ] && return 0
    local t0
    t0=$(date +%s)
    mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
    local src="$cache/src/sqlite-amalg"
    "$triplet-gcc-posix" -O2 -shared -o "$prefix/bin/libsqlite3-0.dll" "$src/sqlite3.c" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 \
        -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_DBSTAT_VTAB \
        "-DSQLITE_API=__declspec(dllexport)" \
        -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
    cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$prefix/include/"
    echo "SQLite for Windows: $(elapsed "$t0") s"
}

# qtbase for Windows: only the modules and plugins the program and its tests use.
build_qt() {
    [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] \
        && [ -f "$prefix/plugins/platforms/qwindows.dll" ] && return 0
    local t0 cpu0
    t0=$(date +%s)
    children_cpu
    cpu0=$cpu_seconds
    # A build cut short goes on where it stopped.
    local qbuild="$cache/qt-build"
    mkdir -p "$qbuild"
    cd "$qbuild"
    # Debian's source leaves out Wacom's tablet header (its licence forbids changes): no
    # tablet events, which the program does not use.
    "$cache/src/qtbase/configure" -prefix "$prefix" -release -shared \
        -xplatform win32-g++ -qt-host-path /usr \
        -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -no-glib -no-feature-vulkan -no-feature-tabletevent \
        -no-feature-network -no-feature-concurrent -no-feature-xml -no-feature-sql-odbc \
        -no-feature-sql-psql -no-feature-sql-mysql -no-feature-sql-ibase -no-feature-sql-oci \
        -no-feature-sql-db2 -sql-sqlite -system-sqlite \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
        -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSHUTTER_WINDOWS_PREFIX="$prefix" -DFEATURE_tabletevent=OFF \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" \
        >"$cache/qt-configure.log" 2>&1 \
        || { tail -40 "$cache/qt-configure.log" >&2; exit 1; }
    echo "Qt configured ($(elapsed "$t0") s); building with $jobs jobs (log: $cache/qt-build.log)"
    cmake --build . -j "$jobs" >"$cache/qt-build.log" 2>&1 \
        || { tail -40 "$cache/qt-build.log" >&2; exit 1; }
    cmake --install . >"$cache/qt-install.log" 2>&1
    children_cpu
    echo "Qt $qt_version for Windows: $(elapsed "$t0") s ($((cpu_seconds - cpu0)) s of processor time," \
        "$jobs jobs), $(du -sh "$prefix" | cut -f1) in $prefix"
    # Out of the build folder before it goes: the later stages need a working directory.
    cd "$here"
    rm -rf "$qbuild"
}

runtime_dir() { dirname "$("$triplet-g++-posix" -print-file-name="$1")"; }

# The program, dbtool and the tests, for Windows.
build_program() {
    local t0
    t0=$(date +%s)
    cmake -S "$here" -B "$wbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSHUTTER_WINDOWS_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    cmake --build "$wbuild" -j "$jobs"
    # Qt's Russian texts where the tests' Qt looks for them.
    mkdir -p "$prefix/translations"
    cp /usr/share/qt6/translations/qtbase_ru.qm "$prefix/translations/"
    echo "Program and tests for Windows: $(elapsed "$t0") s"
}

# The folder that is installed: bin\ with the program, dbtool and what they load (Qt's DLLs
# and plugins, SQLite, MinGW's C++ runtime, Qt's Russian texts), share\shutter-calc\BD with the
# demo BD, as on Linux (the program copies it to the user's folder on first start).
stage_program() {
    local stage="$wbuild/stage"
    rm -rf "$stage"
    mkdir -p "$stage/bin/plugins" "$stage/bin/translations" "$stage/share/shutter-calc"
    cp "$wbuild/app/shutter-calc.exe" "$wbuild/app/shutter-calc-metafile.dll" "$stage/bin/"
    cp "$wbuild/dbtool.exe" "$stage/bin/"
    local m
    for m in Core Gui Widgets Sql PrintSupport; do cp "$prefix/bin/Qt6$m.dll" "$stage/bin/"; done
    cp "$prefix/bin/libsqlite3-0.dll" "$stage/bin/"
    cp "$(runtime_dir libstdc++-6.dll)/libstdc++-6.dll" "$(runtime_dir libgcc_s_seh-1.dll)/libgcc_s_seh-1.dll" \
        "$stage/bin/"
    cp "/usr/$triplet/lib/libwinpthread-1.dll" "$stage/bin/"
    local p
    for p in platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll \
        styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qico.dll imageformats/qgif.dll; do
        [ -f "$prefix/plugins/$p" ] || continue
        mkdir -p "$stage/bin/plugins/$(dirname "$p")"
        cp "$prefix/plugins/$p" "$stage/bin/plugins/$p"
    done
    cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/bin/translations/"
    printf '[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n' >"$stage/bin/qt.conf"
    cp -r "$wbuild/install-demo/BD" "$stage/share/shutter-calc/BD"
    "$triplet-strip" --strip-unneeded "$stage/bin/"*.exe "$stage/bin/"*.dll
}

version() { sed -n 's/^project(ShutterCalc VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt"; }

# The installer (NSIS) and a zip of the same folder.
make_installer() {
    local v stage="$wbuild/stage"
    v=$(version)
    rm -f "$wbuild"/shutter-calc-*-windows-x64*
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$v" -DSTAGE="$stage" \
        -DOUTFILE="$wbuild/shutter-calc-$v-windows-x64-setup.exe" "$here/packaging/windows/shutter-calc.nsi"
    (cd "$stage" && rm -f "$wbuild/shutter-calc-$v-windows-x64.zip" \
        && zip -q -r -X "$wbuild/shutter-calc-$v-windows-x64.zip" bin share)
    echo "Installer: $wbuild/shutter-calc-$v-windows-x64-setup.exe ($(du -k "$wbuild/shutter-calc-$v-windows-x64-setup.exe" | cut -f1) KB)"
    echo "Zip: $wbuild/shutter-calc-$v-windows-x64.zip ($(du -k "$wbuild/shutter-calc-$v-windows-x64.zip" | cut -f1) KB)"
}

wine_scratch=""
cleanup_wine() {
    if [ -n "$wine_scratch" ]; then
        WINEPREFIX="$wine_scratch/wine" wineserver -k 2>/dev/null || true
        rm -rf "$wine_scratch"
    fi
}

# Under a private Wine prefix in a temporary folder (removed afterwards): the Windows tests,
# the program started from the installable folder, and the installer installing and
# uninstalling silently.
run_windows_tests() {
    [ -f "$wbuild/CTestTestfile.cmake" ] || { echo "No Windows build: run scripts/dev.sh windows first" >&2; exit 1; }
    wine_scratch="$(mktemp -d)"
    trap cleanup_wine EXIT
    trap "exit 130" INT TERM
    export WINEPREFIX="$wine_scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine names Linux files in the character set of the Linux locale: without a UTF-8 one (a new
    # machine's root shell has none) the program's Cyrillic folders, the user's BD copy and the
    # Start-menu entry, cannot be made, and the program waits at a message.
    export LC_ALL=C.UTF-8
    local t0
    t0=$(date +%s)
    wineboot -i >/dev/null 2>&1
    # Wine does not hand the QT_ variables of the environment to its programs: the platform
    # goes into the prefix's own user environment instead.
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
    # The offscreen platform on Windows reads its fonts from one folder: Debian's Liberation
    # fonts, which the design's fonts resolve to.
    wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d 'Z:\usr\share\fonts\truetype\liberation' /f \
        >/dev/null 2>&1
    # QtTest and Qt's messages go to the standard output and error (not the debugger's output,
    # which is where they go on Windows when no console is attached), so that ctest shows them.
    wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null 2>&1
    wineserver -w
    echo "Wine prefix made ($(elapsed "$t0") s): $WINEPREFIX"

    # The tests left out, each with its reason: the list of tests/CMakeLists.txt.
    local names=() e
    echo "Left out under Wine:"
    while IFS= read -r e; do
        [ -n "$e" ] || continue
        names+=("${e%%|*}")
        echo "  ${e%%|*}: ${e#*|}"
    done <"$wbuild/windows-left-out.txt"
    local exclude
    exclude="^($(IFS='|'; echo "${names[*]}"))\$"
    local failed=0
    # One at a time (Wine's one server for the prefix is the bottleneck anyway). Each test has a
    # registry of its own (tests/common/PrivateRegistry.cpp), as it has a configuration folder
    # of its own on Linux.
    (cd "$wbuild" && ctest --output-on-failure -E "$exclude") || failed=1

    # The program from the folder that is installed: only the DLLs and plugins copied there,
    # for a user without settings yet (the tests leave theirs in the registry). A program that
    # does not end (a message box waiting) fails.
    local stage="$wbuild/stage" status
    wine reg delete 'HKCU\SoftWare\Davirid' /f >/dev/null 2>&1
    status=0
    SHUTTER_STARTUP_EXIT=1 timeout 120 wine "$stage/bin/shutter-calc.exe" || status=$?
    echo "shutter-calc.exe with SHUTTER_STARTUP_EXIT=1: exit $status"
    [ "$status" -eq 0 ] || failed=1

    check_installer || failed=1
    return $failed
}

check_installer() {
    local setup dir="$WINEPREFIX/drive_c/ShutterCalc"
    setup=$(ls "$wbuild"/shutter-calc-*-windows-x64-setup.exe)
    wine "$setup" /S '/D=C:\ShutterCalc'
    wineserver -w
    local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Защитные Тамбены"
    local f
    for f in "$dir/bin/shutter-calc.exe" "$dir/bin/dbtool.exe" "$dir/bin/plugins/platforms/qwindows.dll" \
        "$dir/bin/plugins/sqldrivers/qsqlite.dll" "$dir/share/shutter-calc/BD" "$dir/uninstall.exe" \
        "$menu/Защитные Тамбены.lnk"; do
        [ -e "$f" ] || { echo "installer: $f was not installed" >&2; return 1; }
    done
    echo "Installed silently into C:\\ShutterCalc, with the Start-menu entry"
    # The copy made by the start above goes: the installed program makes its own.
    find "$WINEPREFIX/drive_c/users" -type d -name BD -path '*AppData*' -prune -exec rm -rf {} +
    wine reg delete 'HKCU\SoftWare\Davirid' /f >/dev/null 2>&1
    SHUTTER_STARTUP_EXIT=1 timeout 120 wine 'C:\ShutterCalc\bin\shutter-calc.exe' \
        || { echo "the installed program did not start" >&2; return 1; }
    local copies
    copies=$(find "$WINEPREFIX/drive_c/users" -type d -name BD -path '*AppData*' | head -1)
    [ -n "$copies" ] || { echo "the demo BD was not copied to the user's folder" >&2; return 1; }
    echo "The installed program started; the demo BD was copied to $copies"
    wine 'C:\ShutterCalc\uninstall.exe' /S
    wineserver -w
    # The uninstaller runs from a copy of itself that Wine may still be finishing.
    local i
    for i in $(seq 1 20); do [ -e "$dir/bin" ] || break; sleep 0.5; done
    if [ -e "$dir" ] || [ -e "$menu" ]; then
        echo "uninstaller: left $(ls -A "$dir" "$menu" 2>/dev/null | tr '\n' ' ')" >&2
        return 1
    fi
    echo "Uninstalled silently: the folder and the Start-menu entry are gone"
}

case "$mode" in
    windows-qt)
        install_windows_packages
        ensure_sources
        fetch_sources
        build_sqlite
        build_qt
        ;;
    windows)
        install_windows_packages
        ensure_sources
        fetch_sources
        build_sqlite
        build_qt
        build_program
        stage_program
        make_installer
        ;;
    windows-test)
        install_windows_packages
        run_windows_tests
        ;;
    *)
        echo "usage: $0 windows|windows-test" >&2
        exit 2
        ;;
esac
