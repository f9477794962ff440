#!/usr/bin/env bash
# Builds Wyrmtally for the browser: build-web/site/, a folder to put on any static web host (the
# page with its style and script, the core as WebAssembly with its binding, the icons, the
# manifest, the service worker, the notices and the source), and a zip of it beside the folder.
#   ./web.sh          builds
#   ./web.sh serve    builds, then serves the folder on http://127.0.0.1:8022/ to try it
#                     (PORT=N ./web.sh serve: on port N)
#   ./web.sh test     builds, then runs the core's tests under node and the calculator's and the
#                     party sheet's page tests in Debian's Chromium (with axe-core, from
#                     tests/web/package-lock.json), headless, the calculator's main paths in
#                     WebKitGTK and Firefox ESR too, and both pages headed under Orca in a
#                     private X session
#   ./web.sh bench    builds, then prints what a first visit downloads, how soon the page is
#                     ready and takes typing (first visits and the next, beside the bare HTML,
#                     on two cores), the module's memory, and Lighthouse's scores, after the core's
#                     times over a full party sheet under node (bench/sheet_bench.js)
# Everything runs on this machine, Debian 12 or 13, with its own emscripten
# (scripts/web/core.sh). BUILD_DIR chooses another build folder, JOBS the parallel jobs.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
case "$#:${1:-}" in
0: | 1:serve | 1:test | 1:bench) ;;
*) usage_or_refuse "[serve | test | bench]" "$@" ;;
esac
command="${1:-}"
build="$(build_dir web)"
# shellcheck disable=SC2086
ensure_packages $WEB_BUILD_PACKAGES

# What the site names and ships of the source: the commit, and the commit's own files as an
# archive (git archive: what is not committed is not in it). Every time stamp is the commit's.
source_date_epoch
version="$(sed -n 's/^project(Wyrmtally VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
archive=""
commit=unknown
if git rev-parse --git-dir >/dev/null 2>&1; then
    commit="$(git rev-parse --short=12 HEAD)"
    mkdir -p "$build/source"
    archive="$build/source/wyrmtally-source.tar.gz"
    git archive --format=tar --prefix="wyrmtally-$version/" HEAD | gzip -n -9 >"$archive.part"
    mv "$archive.part" "$archive"
fi
export TZ=UTC

if [ "$command" = test ]; then
    BUILD_DIR="$build" scripts/web/core.sh test
else
    BUILD_DIR="$build" scripts/web/core.sh
fi
python3 web/site.py --page web/page --core-js web/core.js \
    --core-wasm "$build/web/wyrmtally-core.wasm" --icons app/icons --license LICENSE \
    --version "$version" --commit "$commit" --source-archive "$archive" \
    --site "$build/site" --zip "$build/wyrmtally-$version-web.zip"
ls -l "$build"/site/core.*.wasm "$build/wyrmtally-$version-web.zip"

# npm comes with Node.js from some sources, and as Debian's own package with Debian's.
npm_ci() {
    command -v npm >/dev/null || ensure_packages npm
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error)
}

case "$command" in
serve)
    ensure_packages python3
    exec python3 tests/web/serve.py "$build/site" --port "${PORT:-8022}"
    ;;
test)
    # shellcheck disable=SC2086
    ensure_packages $WEB_TEST_PACKAGES $WEB_BROWSERS_PACKAGES
    npm_ci tests/web
    status=0
    for browser in chromium webkit firefox; do
        echo "-- the page's tests in $browser"
        /usr/bin/python3 tests/web/page_test.py --browser "$browser" "$build/site" || status=1
    done
    /usr/bin/python3 tests/web/party_test.py "$build/site" || status=1
    /usr/bin/python3 tests/web/orca_test.py "$build/site" || status=1
    /usr/bin/python3 tests/web/party_orca_test.py "$build/site" || status=1
    exit "$status"
    ;;
bench)
    # shellcheck disable=SC2086
    ensure_packages $WEB_TEST_PACKAGES
    npm_ci bench/web
    # The core alone over a full party sheet, under node.
    node --no-experimental-fetch bench/sheet_bench.js "$build/web/wyrmtally-core.wasm"
    exec /usr/bin/python3 bench/web_bench.py "$build"
    ;;
esac
