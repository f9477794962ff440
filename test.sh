#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test.
# BUILD_DIR and CMAKE_ARGS choose another build, such as the sanitizer build of CI.
# `./test.sh arm64` (or armhf) cross-builds for that Debian architecture in a Debian 12 root of
# its own (scripts/cross/root.sh) into build-arm64/, and runs the tests there under qemu.
set -euo pipefail
cd "$(dirname "$0")"
target="${1:-}"
# Inside the root, WYRMTALLY_CROSS lists the architectures it is ready for.
if [ -n "$target" ] && [[ ",${WYRMTALLY_CROSS:-}," != *",$target,"* ]]; then
    exec scripts/cross/root.sh "$target" ./test.sh "$target"
fi
. scripts/packages.sh
build="${BUILD_DIR:-build}"
test_packages="$TEST_PACKAGES"
cross_args=()
if [ -n "$target" ]; then
    build="${BUILD_DIR:-build-$target}"
    test_packages="$X11_TEST_PACKAGES $CROSS_TEST_PACKAGES"
    cross_args=(-DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/cross/$target.cmake")
fi
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $test_packages
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    "${cross_args[@]}" ${CMAKE_ARGS:-}
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
