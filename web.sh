#!/usr/bin/env bash
# Builds Wyrmtally for the browser: build-web/site/, a folder to put on any static web host
# (the page, the program's .js and .wasm, the icons, the manifest, the service worker, the
# notices and the source), and a zip of it beside the folder.
#   ./web.sh          builds
#   ./web.sh serve    builds, then serves the folder on http://127.0.0.1:8022/ to try it
#   ./web.sh test     builds, then runs the browser tests in Debian's Chromium
#   ./web.sh bench    builds, then prints the page's start-up time and download size
# The build runs on Debian 13, whose emscripten and Qt 6.8 it needs: natively there, and on
# Debian 12 in a fresh Debian 13 root (scripts/debian-root.sh) with this folder bound in, so
# uncommitted edits are built too. The first run builds Qt for WebAssembly from Debian 13's
# qt6-base source into the cache (scripts/web/qt.sh; WYRMTALLY_CACHE moves it). serve, test
# and bench run on this machine, with its Chromium. BUILD_DIR chooses another build folder,
# JOBS the number of parallel jobs (at most 6 by default).
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
case "$*" in
"" | serve | test | bench) ;;
*) usage_or_refuse "[serve | test | bench]" "$@" ;;
esac
command="${1:-}"
build="$(build_dir web)"
jobs_at_most 6

# What the site names and ships of the source: the commit, and the commit's own files as an
# archive (git archive: what is not committed is not in it). Every time stamp is the commit's.
source_date_epoch
if git rev-parse --git-dir >/dev/null 2>&1; then
    commit="$(git rev-parse --short=12 HEAD)"
    version="$(sed -n 's/^project(Wyrmtally VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
    mkdir -p "$build/source"
    archive="$build/source/wyrmtally-source.tar.gz"
    git archive --format=tar --prefix="wyrmtally-$version/" HEAD | gzip -n -9 >"$archive.part"
    mv "$archive.part" "$archive"
else
    commit=unknown archive=""
fi
export TZ=UTC

release="$(. /etc/os-release && echo "${VERSION_ID:-0}")"
if [ "${release%%.*}" -ge 13 ] 2>/dev/null; then
    BUILD_DIR="$build" WYRMTALLY_COMMIT="$commit" WYRMTALLY_SOURCE_ARCHIVE="$archive" \
        scripts/web/build.sh
else
    # The build folder and the cache are bound in; what is built there belongs to the caller.
    mkdir -p "$build" "$cache"
    scripts/debian-root.sh trixie --bind "$PWD:/wyrmtally" --bind "$cache:/cache" -- \
        env WYRMTALLY_CACHE=/cache BUILD_DIR="$build" WYRMTALLY_COMMIT="$commit" \
        WYRMTALLY_SOURCE_ARCHIVE="$archive" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" TZ=UTC \
        OWNER="$(id -u):$(id -g)" \
        sh -c 'cd /wyrmtally && scripts/web/build.sh; status=$?
            chown -R "$OWNER" "$BUILD_DIR"; exit $status'
fi
ls -l "$build/site/wyrmtally.wasm" "$build"/wyrmtally-*-web.zip

case "$command" in
serve)
    # shellcheck disable=SC2086
    ensure_packages python3
    exec python3 tests/web/serve.py "$build/site" --port "${PORT:-8022}"
    ;;
test)
    # shellcheck disable=SC2086
    ensure_packages $WEB_TEST_PACKAGES
    exec /usr/bin/python3 tests/web/page_test.py "$build/site"
    ;;
bench)
    # shellcheck disable=SC2086
    ensure_packages $WEB_TEST_PACKAGES
    exec /usr/bin/python3 bench/web_bench.py "$build"
    ;;
esac
