#!/usr/bin/env bash
# Builds the fuzz targets (clang, the fuzz preset, in build-fuzz/) and runs each for FUZZ_TIME
# seconds (30 by default) on a copy of its seed corpus, so that new corpus entries land in a
# temporary folder and not in the repository. A crash, a sanitizer report or a hang makes
# libFuzzer exit non-zero; its input is kept under build-fuzz/crashes/.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../../scripts/prologue.sh"
# shellcheck disable=SC2086
ensure_packages $FUZZ_PACKAGES $BUILD_PACKAGES
build="$(build_dir fuzz)"
cmake --preset fuzz -B "$build"
targets=(intconversion_fuzz floatconversion_fuzz award_fuzz sheetformat_fuzz)
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
fuzz_time="${FUZZ_TIME:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
pids=()
# The targets are independent, so they run side by side and the whole takes FUZZ_TIME once.
for target in "${targets[@]}"; do
    cp -r "tests/fuzz/corpus/$target" "$work/$target"
    # A party sheet needs some 200 bytes before it says anything.
    max_len=256
    [ "$target" != sheetformat_fuzz ] || max_len=2048
    "$build/tests/fuzz/$target" -max_total_time="$fuzz_time" -max_len="$max_len" -timeout=10 \
        -artifact_prefix="$build/crashes/$target-" "$work/$target" >"$work/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "$target: ran clean, $(grep -o 'Done [0-9]* runs' "$work/$target.log" |
            cut -d' ' -f2) inputs in ${fuzz_time} s"
    else
        echo "$target: FAILED" >&2
        cat "$work/$target.log" >&2
        failed=1
    fi
done
exit "$failed"
