#!/usr/bin/env bash
# Builds the calculator in build-app/ (installing what is missing) and starts it. The program
# takes no arguments, and neither does this. JOBS sets how many jobs the build runs at once
# (one per core by default).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
[ $# -eq 0 ] || usage_or_refuse "" "$@"
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES
build="$(build_dir app)"
cmake --preset app -B "$build"
cmake --build "$build" --parallel "$jobs" --target wyrmtally
exec "$build/app/wyrmtally"
