#!/usr/bin/env bash
# Checks a built .deb as a user's apt would meet it: the architecture it is for, the
# dependencies a Qt program needs at run time, the two programs stripped and for that
# architecture's CPU, and the files a desktop finds each by.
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
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins \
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
# The calculator and the party sheet, each with its menu entry, metainfo, icon and manual page.
for entry in wyrmtally:org.wyrmtally.wyrmtally wyrmtally-party:org.wyrmtally.party; do
    name=${entry%%:*} id=${entry#*:}
    program="$tree/usr/games/$name"
    if [ ! -x "$program" ]; then
        fail "no /usr/games/$name"
    else
        description=$(file -b "$program")
        grep -q ", stripped" <<<"$description" || fail "$name is not stripped: $description"
        grep -qE "^$machine" <<<"$description" || fail "$name is not for $arch: $description"
    fi
    for path in "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
        "usr/share/icons/hicolor/48x48/apps/$id.png" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
        "usr/share/man/man6/$name.6.gz"; do
        [ -f "$tree/$path" ] || fail "not packaged: /$path"
    done
    # The menu entry starts the program by its path: root's PATH has no /usr/games.
    desktop="$tree/usr/share/applications/$id.desktop"
    if [ -f "$desktop" ]; then
        exec_line=$(sed -n 's/^Exec=//p' "$desktop")
        [ "$exec_line" = "/usr/games/$name" ] ||
            fail "$id's menu entry's Exec is \"$exec_line\", not /usr/games/$name"
    fi
done
# Told apart at a glance: the two programs' icons are not one picture.
if cmp -s "$tree/usr/share/icons/hicolor/48x48/apps/org.wyrmtally.wyrmtally.png" \
    "$tree/usr/share/icons/hicolor/48x48/apps/org.wyrmtally.party.png"; then
    fail "the party sheet's icon is the calculator's"
fi
for path in usr/share/doc/wyrmtally/copyright usr/share/doc/wyrmtally/changelog.gz; do
    [ -f "$tree/$path" ] || fail "not packaged: /$path"
done
[ "$failed" -eq 0 ] &&
    echo "$deb: $arch, dependencies, stripped binaries and desktop files as expected"
exit "$failed"
