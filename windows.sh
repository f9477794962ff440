#!/usr/bin/env bash
# Builds Wyrmtally for 64-bit Windows on this Debian machine: build-windows/wyrmtally.exe and
# wyrmtally-party.exe, and in build-windows/package/ a portable zip and an NSIS installer.
# `./windows.sh test` then runs every test under Wine.
# It installs the Debian packages it needs, and the first time builds Qt for Windows from
# Debian's source package into a cache (scripts/windows/qt.sh; WYRMTALLY_CACHE moves it).
# BUILD_DIR chooses another build folder, JOBS the number of parallel jobs (at most 6 by
# default, so that other builds on a shared machine keep going).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
case "$#:${1:-}" in
0: | 1:test) ;;
*) usage_or_refuse "[test]" "$@" ;;
esac
# shellcheck disable=SC2086
ensure_packages $WINDOWS_PACKAGES

jobs_at_most 6
qt="$(scripts/windows/qt.sh)"
qt_source="$(scripts/windows/qt.sh source)"
build="$(build_dir windows)"

# Two builds of one commit give the same files: every time that lands in them (rcc's resource
# times, the zip's entries) is the last commit's, taken in UTC, as the zip stores local time.
source_date_epoch
export TZ=UTC

# The configure, the build and cpack's lines go to a log in the build folder; a failing step
# shows its part of it.
log="$build/windows.log"
echo "Building $build/ for Windows (the log: $log)"
logged "$log" cmake --preset windows -B "$build" -DWYRMTALLY_QT_PREFIX="$qt" \
    -DWYRMTALLY_QT_SOURCE="$qt_source"
logged -a "$log" cmake --build "$build" --parallel "$jobs"
rm -rf "$build/package"
logged -a "$log" cpack --config "$build/CPackConfig.cmake" -B "$build/package"
rm -rf "$build/package/_CPack_Packages"
# The programs run from the zip or the installed folder, beside their DLLs, not from the build.
echo "The Windows packages: the zip (unpack anywhere, run wyrmtally.exe or wyrmtally-party.exe)"
echo "and the installer:"
ls -l "$build/package/"*.zip "$build/package/"*.exe

[ "${1:-}" = test ] || exit 0

# The test programs run in a private Wine prefix. The wineserver is started first and kept
# up: Wine's background services would otherwise hold ctest's output open, and a test that
# passed would be reported as timed out.
work="$(mktemp -d)"
prefix="$work/prefix"
mkdir "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# The widget tests use the Windows platform (Wine's headless one finds no fonts), so they
# need an X server; Xvfb picks a free display itself.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp -noreset \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 -u "$display_fd" display || {
    echo "Xvfb gave no display" >&2
    exit 1
}
export DISPLAY=":$display"
export WYRMTALLY_QT_PREFIX="$qt"
mingw_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
mingw_dlls+=";$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"
export WYRMTALLY_MINGW_DLLS="$mingw_dlls"
wineserver -p
timeout 300 wine wineboot -i >/dev/null 2>&1
# Wine's own faces, and no wait for a window manager the X server has none of.
scripts/windows/wine-prefix.sh
# The application object's test runs as Windows 11 where Wine can report it (Wine 10; Wine 8
# knows no Windows 11 and stays at 10), so that its check of the style meets Qt's choice there.
wine reg add 'HKCU\Software\Wine\AppDefaults\tapplication_test.exe' /v Version /t REG_SZ \
    /d win11 /f >/dev/null 2>&1
# Each test program starts its own Wine process; run one at a time. A failure's output comes
# after ctest's list of the failed tests, as with ./test.sh.
ctest --test-dir "$build" --timeout 900 || {
    status=$?
    scripts/failed-tests.py "$build"
    exit "$status"
}
