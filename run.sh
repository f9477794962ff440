#!/usr/bin/env bash
# Builds the calculator (installing what is missing) and starts it.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES
build="$(build_dir app)"
cmake --preset app -B "$build"
cmake --build "$build" --parallel "$jobs" --target wyrmtally
exec "$build/app/wyrmtally" "$@"
