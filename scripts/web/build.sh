#!/usr/bin/env bash
# Builds the site on Debian 13: Qt for WebAssembly (scripts/web/qt.sh, cached), then the
# program and its site folder. ./web.sh runs it, natively on Debian 13 or in a Debian 13 root.
# Environment: BUILD_DIR (build-web), JOBS, WYRMTALLY_CACHE, WYRMTALLY_COMMIT and
# WYRMTALLY_SOURCE_ARCHIVE (from ./web.sh, which reads them from git), SOURCE_DATE_EPOCH.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../prologue.sh"
# shellcheck disable=SC2086
ensure_packages $WEB_BUILD_PACKAGES
build="$(build_dir web)"
export JOBS="$jobs"
qt="$(scripts/web/qt.sh)"
qt_source="$(scripts/web/qt.sh source)"
EMSDK="$(scripts/web/qt.sh emsdk)"
export EMSDK EM_CONFIG="$EMSDK/.emscripten" NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# CMake keeps the toolchain a build folder was first made with: a new Qt needs a new folder.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# The preset maps this checkout's path away, so that none reaches the program.
cmake --preset web -B "$build" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DWYRMTALLY_QT_SOURCE="$qt_source" \
    -DWYRMTALLY_COMMIT="${WYRMTALLY_COMMIT:-unknown}" \
    -DWYRMTALLY_SOURCE_ARCHIVE="${WYRMTALLY_SOURCE_ARCHIVE:+$(realpath "$WYRMTALLY_SOURCE_ARCHIVE")}"
cmake --build "$build" --parallel "$jobs"
