#!/usr/bin/env bash
# The x87 model as the core's WebAssembly computes it, against the x87 itself: the host's
# bench/extended_proof writes COUNT random cases (10^4 by default; 10^6 and more by hand), the
# check module of the web build answers them under node, and extended_proof compares the
# answers with the FPU's and glibc's, byte for byte. x86 Linux only.
#   tests/wasm/x87_check.sh [COUNT [SEED]]
# Builds what is missing: the web build (scripts/web/core.sh, BUILD_DIR) and extended_proof in
# a desktop build (PLAIN_BUILD_DIR; by default ./test.sh's build/ where it is configured, else
# ./run.sh's build-app/, whose configure needs no test packages).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../../scripts/prologue.sh"
count="${1:-10000}"
seed="${2:-1}"
web="$(build_dir web)"
plain="${PLAIN_BUILD_DIR:-}"
if [ -z "$plain" ]; then
    plain=build
    [ -f "$plain/CMakeCache.txt" ] || plain="$(BUILD_DIR="" build_dir app)"
fi
[ -f "$web/tests/wasm/extended-check.wasm" ] || scripts/web/core.sh
# extended_proof is built with the desktop's build, whose configure finds Qt.
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES
# Its configure's and build's lines go to a log, shown in part only on a failure.
log="$plain/x87-check.log"
mkdir -p "$plain"
: >"$log"
[ -f "$plain/CMakeCache.txt" ] || logged -a "$log" cmake --preset app -B "$plain"
logged -a "$log" cmake --build "$plain" --parallel "$jobs" --target extended_proof
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$plain/bench/extended_proof" --write-cases "$work/cases" "$count" "$seed"
node --no-experimental-fetch tests/wasm/extended_check.js "$web/tests/wasm/extended-check.wasm" \
    "$work/cases" "$work/answers"
"$plain/bench/extended_proof" --compare-cases "$work/cases" "$work/answers"
