#!/usr/bin/env bash
# Checks a built .deb as a user's apt would meet it: the architecture it is for, the
# dependencies a Qt program needs at run time, a stripped binary for that architecture's CPU,
# and the files a desktop finds it by.
# Usage: check_deb.sh DEB [ARCH] (ARCH, a Debian architecture, is this machine's by default)
set -euo pipefail
deb=$1
arch=${2:-$(dpkg --print-architecture)}
failed=0
fail() { echo "$deb: $*"; failed=1; }

# What file(1) says of a program for each architecture's CPU.
case "$arch" in
amd64) machine="ELF 64-bit LSB .*, x86-64" ;;
arm64) machine="ELF 64-bit LSB .*, ARM aarch64" ;;
armhf) machine="ELF 32-bit LSB .*, ARM, EABI5" ;;
*)
    echo "check_deb.sh: no known CPU for $arch" >&2
    exit 2
    ;;
esac
package_arch=$(dpkg-deb -f "$deb" Architecture)
[ "$package_arch" = "$arch" ] || fail "Architecture is $package_arch, expected $arch"

depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line, to compare whole names.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
    fonts-liberation; do
    # Debian 13 renamed the libraries whose ABI holds a time_t (64-bit time): libqt6core6t64.
    pattern=${package//./\\.}
    grep -qxE "${pattern//+/\\+}(t64)?" <<<"$names" ||
        fail "Depends lacks $package: $depends"
done

# On a Wayland desktop with no XWayland the program starts only with Qt's Wayland plugin.
recommends=$(dpkg-deb -f "$deb" Recommends)
tr ',' '\n' <<<"$recommends" | sed 's/^ *//; s/[ (].*//' | grep -qxF qt6-wayland ||
    fail "Recommends lacks qt6-wayland: $recommends"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
program="$tree/usr/games/wyrmtally"
if [ ! -x "$program" ]; then
    fail "no /usr/games/wyrmtally"
else
    description=$(file -b "$program")
    grep -q ", stripped" <<<"$description" || fail "the program is not stripped: $description"
    grep -qE "^$machine" <<<"$description" || fail "the program is not for $arch: $description"
fi
for path in usr/share/applications/org.wyrmtally.wyrmtally.desktop \
    usr/share/metainfo/org.wyrmtally.wyrmtally.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/org.wyrmtally.wyrmtally.png \
    usr/share/man/man6/wyrmtally.6.gz usr/share/doc/wyrmtally/copyright \
    usr/share/doc/wyrmtally/changelog.gz; do
    [ -f "$tree/$path" ] || fail "not packaged: /$path"
done
# The menu entry starts the program by its path: root's PATH has no /usr/games.
desktop="$tree/usr/share/applications/org.wyrmtally.wyrmtally.desktop"
if [ -f "$desktop" ]; then
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ "$exec_line" = /usr/games/wyrmtally ] ||
        fail "the menu entry's Exec is \"$exec_line\", not /usr/games/wyrmtally"
fi
[ "$failed" -eq 0 ] &&
    echo "$deb: $arch, dependencies, stripped binary and desktop files as expected"
exit "$failed"
