#!/usr/bin/env bash
# Checks a built .deb as a user's apt would meet it: the dependencies a Qt program needs at
# run time, a stripped binary, and the files a desktop finds it by.
# Usage: check_deb.sh DEB
set -euo pipefail
deb=$1
failed=0
fail() { echo "$deb: $*"; failed=1; }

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
    file -b "$program" | grep -q ", stripped" || fail "the program is not stripped: $(file -b "$program")"
fi
for path in usr/share/applications/org.wyrmtally.wyrmtally.desktop \
    usr/share/metainfo/org.wyrmtally.wyrmtally.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/org.wyrmtally.wyrmtally.png \
    usr/share/man/man6/wyrmtally.6.gz usr/share/doc/wyrmtally/copyright \
    usr/share/doc/wyrmtally/changelog.gz; do
    [ -f "$tree/$path" ] || fail "not packaged: /$path"
done
[ "$failed" -eq 0 ] && echo "$deb: dependencies, stripped binary and desktop files as expected"
exit "$failed"
