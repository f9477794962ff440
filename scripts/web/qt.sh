#!/usr/bin/env bash
# Builds Qt's base module for WebAssembly once, from Debian's own source package of the same
# version as the host's Qt tools, with Debian's emscripten, and installs it into a cache outside
# the repository. Prints the install prefix. A later run with the same package versions and
# configure line reuses it. Runs on Debian 13 (./web.sh takes it into a Debian 13 root on 12).
# `qt.sh source` prints the source tree instead; `qt.sh emsdk` the emsdk-shaped folder that
# Qt's and the program's builds find emscripten through.
# Environment: WYRMTALLY_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/wyrmtally), JOBS.
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/prologue.sh
. "$here/../prologue.sh"

version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
upstream="${version%%+*}"
emscripten="$(dpkg-query -W -f='${Version}' emscripten)"
llvm="$(dpkg-query -W -f='${Version}' "$(dpkg-query -W -f='${Depends}' emscripten |
    grep -o 'clang-[0-9]*' | head -n 1)" 2>/dev/null || echo unknown)"
binaryen="$(dpkg-query -W -f='${Version}' binaryen)"

# Emscripten's own build of its system libraries (libc, libc++ with WebAssembly exceptions and
# their like) is kept per version, outside /usr, where the first link writes it.
em_cache="$cache/emscripten-cache/$emscripten-$llvm-$binaryen"
# Qt finds emscripten as an emsdk: $EMSDK/.emscripten and the tools under
# upstream/emscripten. Symlinks to Debian's tools give that shape.
emsdk_dir() {
    local dir="$cache/emsdk/$emscripten"
    if [ ! -f "$dir/.complete" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/upstream" "$em_cache"
        ln -s /usr/share/emscripten "$dir/upstream/emscripten"
        ln -s /usr/bin "$dir/upstream/bin"
        # Debian's configuration, with the cache moved to where the build may write.
        # Qt reads EMSCRIPTEN_ROOT as a path below $EMSDK.
        {
            grep -v '^FROZEN_CACHE' /usr/share/emscripten/.emscripten
            echo "CACHE = '$em_cache'"
            echo "FROZEN_CACHE = False"
            echo "EMSCRIPTEN_ROOT = '/upstream/emscripten'"
        } >"$dir/.emscripten"
        touch "$dir/.complete"
    fi
    echo "$dir"
}

# One translation unit for many sources (a unity build) takes Qt 6.8's build about a fifth
# less time; item views and the input dialog can go here too.
. "$here/../qt-features.sh"
configure_args=(
    -release -optimize-size -static -opensource -confirm-license -unity-build
    -platform wasm-emscripten -qt-host-path /usr
    -nomake examples -nomake tests
    -feature-wasm-exceptions -no-feature-thread
    -no-dbus -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml -no-feature-testlib
    -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -no-icu
    "${QT_UNUSED_FEATURES[@]}" -no-feature-itemviews -no-feature-inputdialog
)
cmake_args=(
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
key="$(printf '%s\n' "$version" "$emscripten" "$llvm" "$binaryen" "${configure_args[@]}" \
    "${cmake_args[@]}" | sha256sum | cut -c1-12)"
prefix="$cache/qt-$upstream-wasm-$key"

case "${1:-}" in
source)
    debian_source qt6-base "$version"
    exit 0
    ;;
emsdk)
    emsdk_dir
    exit 0
    ;;
esac
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

tree="$(debian_source qt6-base "$version")"
EMSDK="$(emsdk_dir)"
# Emscripten's JavaScript steps load Debian's node modules; a node that is not Debian's own
# does not look there.
export EMSDK EM_CONFIG="$EMSDK/.emscripten" NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
build="$cache/build/qt-$upstream-wasm-$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
(
    cd "$build"
    "$tree/configure" -prefix "$prefix" "${configure_args[@]}" -- "${cmake_args[@]}"
    cmake --build . --parallel "$jobs"
    cmake --install .
) >&2
cp -r "$tree/LICENSES" "$prefix/LICENSES"
touch "$prefix/.complete"
rm -rf "$build"
echo "$prefix"
