#!/usr/bin/env bash
# Builds the core as WebAssembly with the host's own emscripten (Debian 12: 3.1.6, Debian 13:
# 3.1.69): build-web/web/wyrmtally-core.wasm, which web/core.js instantiates, and beside it the
# tests' check module. `core.sh test` builds, then runs the core's tests under node (ctest in
# the build: the award table, the fields and Generate through web/core.js, the texts across the
# boundary, the memory) and, on x86, a sample of 10^4 cases of the x87 model's check
# (tests/wasm/x87_check.sh, which builds bench/extended_proof in the plain build). BUILD_DIR chooses another build folder, JOBS the parallel jobs.
# Emscripten's system libraries are built on the first link into a cache kept per emscripten,
# clang and binaryen version in the cache folder (WYRMTALLY_CACHE).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../prologue.sh"
command="${1:-}"
case "$command" in
"" | test) ;;
*)
    echo "usage: $0 [test]" >&2
    exit 2
    ;;
esac
# shellcheck disable=SC2086
ensure_packages $WEB_BUILD_PACKAGES nodejs
build="$(build_dir web)"
emscripten="$(dpkg-query -W -f='${Version}' emscripten)"
clang="$(dpkg-query -W -f='${Version}' "$(dpkg-query -W -f='${Depends}' emscripten |
    grep -o 'clang-[0-9]*' | head -n 1)" 2>/dev/null || echo unknown)"
binaryen="$(dpkg-query -W -f='${Version}' binaryen)"
em_cache="$cache/emscripten-cache/$emscripten-$clang-$binaryen"
mkdir -p "$em_cache"
# The configure's and the build's lines (and emscripten's, as it fills its cache on a first
# link) go to a log; a failing step shows its part of it.
log="$build/core.log"
echo "Building the core as WebAssembly in $build/ (the log: $log)"
logged "$log" cmake --preset web -B "$build" -DWYRMTALLY_EM_CACHE="$em_cache"
logged -a "$log" cmake --build "$build" --parallel "$jobs"
ls -l "$build/web/wyrmtally-core.wasm"
if [ "$command" = test ]; then
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
    case "$(uname -m)" in
    x86_64 | i?86) tests/wasm/x87_check.sh 10000 ;;
    esac
fi
