#!/usr/bin/env bash
# Builds everything in build/ (installing what is missing) and runs every test.
# PRESET chooses another of the builds in CMakePresets.json, such as CI's sanitize, BUILD_DIR
# its folder, CMAKE_ARGS more of CMake's options, and JOBS how many jobs the build and the
# tests run at once (one per core by default).
# `./test.sh arm64` (or armhf) cross-builds for that Debian architecture in a Debian 12 root of
# its own (scripts/cross/root.sh) into build-arm64/, and runs the tests there under qemu.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
case "$#:${1:-}" in
0: | 1:arm64 | 1:armhf) ;;
*) usage_or_refuse "[arm64 | armhf]" "$@" ;;
esac
target="${1:-}"
# Inside the root, WYRMTALLY_CROSS lists the architectures it is ready for.
if [ -n "$target" ] && [[ ",${WYRMTALLY_CROSS:-}," != *",$target,"* ]]; then
    exec scripts/cross/root.sh "$target" ./test.sh "$target"
fi
preset="${PRESET:-${target:-plain}}"
build="$(build_dir "$preset")"
test_packages="$TEST_PACKAGES"
[ -z "$target" ] || test_packages="$X11_TEST_PACKAGES $CROSS_TEST_PACKAGES"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $test_packages
# shellcheck disable=SC2086
cmake --preset "$preset" -B "$build" ${CMAKE_ARGS:-}
cmake --build "$build" --parallel "$jobs"
# The progress lines stay one line a test; a failure's output comes at the end, after ctest's list
# of the failed tests, from the run's own log (scripts/failed-tests.py).
ctest --test-dir "$build" --parallel "$jobs" || {
    status=$?
    scripts/failed-tests.py "$build"
    exit "$status"
}
