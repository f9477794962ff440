#!/usr/bin/env bash
# Builds the calculator's Debian package (installing what is missing) as Debian builds
# packages: a Release build with dpkg-buildflags' hardening flags, the binary stripped, the
# dependencies read off it by dpkg-shlibdeps, and lintian run on the result. Prints the
# .deb's path last. BUILD_DIR chooses the build folder, JOBS how many jobs the build runs at
# once (one per core by default). As Debian policy asks of games, the program goes to
# /usr/games.
# `./package.sh arm64` (or armhf) makes that Debian architecture's package instead, cross-built
# in a Debian 12 root of its own (scripts/cross/root.sh), in build-package-arm64/.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/scripts/prologue.sh"
case "$#:${1:-}" in
0: | 1:arm64 | 1:armhf) ;;
*) usage_or_refuse "[arm64 | armhf]" "$@" ;;
esac
target="${1:-}"
# Inside the root, WYRMTALLY_CROSS lists the architectures it is ready for.
if [ -n "$target" ] && [[ ",${WYRMTALLY_CROSS:-}," != *",$target,"* ]]; then
    exec scripts/cross/root.sh "$target" ./package.sh "$target"
fi
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $PACKAGE_PACKAGES
preset="package${target:+-$target}"
build="$(build_dir "$preset")"
if [ -n "$target" ]; then
    # dpkg's tools build for the target from these: dpkg-buildflags gives its hardening flags,
    # dpkg-shlibdeps reads its libraries and symbol files, and debian-strip.sh takes its strip.
    triplet="$(dpkg-architecture -a "$target" -qDEB_HOST_GNU_TYPE 2>/dev/null)"
    eval "$(CC="$triplet-gcc" dpkg-architecture -a "$target" -s)"
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The same commit gives the same .deb, bit for bit, wherever and whenever it is built: every
# time stamp written (rcc's resource times, the files' and archive members' times in the
# package) is the last commit's, the compiler maps the folder's path away (dpkg-buildflags'
# -ffile-prefix-map, left out for a path with characters other than letters, digits and
# "-+:.~/_"), and the modes are the usual ones whatever the caller's umask: cpack gives its
# folders and the .deb's members the umask's modes. Outside git, the changelog's date.
source_date_epoch
umask 022
# rcc writes the time into its output, and a build folder kept from an older commit would
# keep that commit's time.
find "$build" -path '*/.rcc/qrc_*.cpp' -delete 2>/dev/null || true
cmake --preset "$preset" -B "$build" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" --parallel "$jobs"
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >"$build/cpack.log" ||
    { cat "$build/cpack.log"; exit 1; }
deb=$(find "$build/package" -maxdepth 1 -name 'wyrmtally_*.deb')
# Errors fail the build; warnings and notes are printed for the maintainer to read.
lintian --fail-on error --display-info --info "$deb" >&2
echo "$deb"
