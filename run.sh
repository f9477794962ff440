#!/usr/bin/env bash
# Builds the calculator in build-app/ (installing what is missing) and starts it; `./run.sh
# party` builds and starts the party sheet instead. The programs take no arguments. JOBS sets
# how many jobs the build runs at once (one per core by default).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
# An empty argument is an argument, refused as any other.
case "$#:${1:-}" in
0:) program=wyrmtally path=app/wyrmtally ;;
1:party) program=wyrmtally-party path=app/party/wyrmtally-party ;;
*) usage_or_refuse "[party]" "$@" ;;
esac
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES
build="$(build_dir app)"
cmake --preset app -B "$build"
cmake --build "$build" --parallel "$jobs" --target "$program"
exec "$build/$path"
