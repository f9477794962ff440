#!/usr/bin/env bash
# Builds Qt's base module for 64-bit Windows once, from Debian's own source package of the same
# version as the host's Qt tools, and installs it into a cache outside the repository. Prints
# the install prefix. A later run with the same version and configure line reuses it.
# `qt.sh source` prints the source tree instead, fetching it when the cache lacks it: the
# package's notices are read from it.
# Environment: WYRMTALLY_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/wyrmtally), JOBS.
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/prologue.sh
. "$here/../prologue.sh"

# The host tools and the sources must be the same release.
version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
upstream="${version%%+*}"

# Shared libraries: shipped beside the program they let a user swap in their own Qt build,
# which is how the LGPL is met. Only the modules the programs and their tests use are built:
# Qt Network for the party sheet's local socket, without the public suffix list (a licence of
# its own in the DLL, for cookies the program never keeps).
# Tablet events need wintab.h, which the +dfsg tarball drops; DirectWrite's font database is
# only compiled with direct2d on, but the Direct2D platform plugin (direct2d1_1), a second
# build of the Windows one, is not used; a Debian patch would otherwise build androiddeployqt.
# Qt 6.4 cannot leave out item views (its common style's header then lacks QHash) or the
# input dialog (its Vista style includes it), so they stay. From Qt 6.7 the Vista style's plugin
# holds the Windows 11 style too, built whenever the Vista style is (style-windows11 leaves
# nothing out), and that needs the graphics view (its menus' drop shadow is a graphics effect),
# the command link button and QApplication::styleSheet, which only the style sheets build.
. "$here/../qt-features.sh"
if dpkg --compare-versions "$upstream" ge 6.7; then
    qt_keep_features graphicsview commandlinkbutton style-stylesheet
fi
configure_args=(
    -release -shared -opensource -confirm-license
    -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests
    -no-dbus -no-opengl -no-feature-vulkan -no-feature-sql -no-feature-topleveldomain
    -no-feature-printsupport -no-feature-concurrent -no-feature-xml
    -no-feature-tabletevent -no-feature-androiddeployqt -no-feature-direct2d1_1
    -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -no-icu
    "${QT_UNUSED_FEATURES[@]}"
)
cmake_args=(
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake"
)
# The key names what the build depends on, not where this checkout happens to be, so every
# clone on the machine shares the cache.
key="$(printf '%s\n' "$version" "${configure_args[@]}" "${cmake_args[@]//$here\//}" \
    "$(cat "$here/mingw-toolchain.cmake")" | sha256sum | cut -c1-12)"
prefix="$cache/qt-$upstream-mingw-$key"

if [ "${1:-}" = source ]; then
    debian_source qt6-base "$version"
    exit 0
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

tree="$(debian_source qt6-base "$version")"

build="$cache/build/qt-$upstream-mingw-$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
# Qt's configure and build print some 11,000 lines, its own warnings among them: kept in a log
# beside the cache's other logs, and shown in part only when a step fails.
log="$cache/logs/qt-$upstream-mingw-$key.log"
echo "Building Qt $upstream for Windows once, into $prefix: some twenty minutes of CPU" \
    "time ($jobs jobs; the log: $log)" >&2
started=$SECONDS
logged "$log" env -C "$build" "$tree/configure" -prefix "$prefix" "${configure_args[@]}" -- \
    "${cmake_args[@]}"
logged -a "$log" cmake --build "$build" --parallel "$jobs"
logged -a "$log" cmake --install "$build"
took=$((SECONDS - started))
echo "Built Qt $upstream for Windows in $((took / 60)) min $((took % 60)) s." >&2
# The licence texts travel with the DLLs in the package.
cp -r "$tree/LICENSES" "$prefix/LICENSES"
touch "$prefix/.complete"
# The build tree is several gigabytes and is never used again.
rm -rf "$build"
echo "$prefix"
