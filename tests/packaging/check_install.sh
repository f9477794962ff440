#!/usr/bin/env bash
# Installs the build into an empty prefix and checks that a desktop environment would find
# the program, its menu entry, its software-centre entry and its icons there.
# Usage: check_install.sh CMAKE BUILD_DIR APP_ID [BINDIR] (the programs' folder: bin, or games
# as in the package)
set -euo pipefail
cmake=$1 build=$2 id=$3 bindir=${4:-bin}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
    { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

failed=0
fail() { echo "$*"; failed=1; }
need() { [ -f "$prefix/$1" ] || fail "not installed: $1"; }

desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml
need "$desktop"
need "$metainfo"
need share/doc/wyrmtally/copyright
[ "$failed" -eq 0 ] || exit 1

key() { sed -n "s/^$1=//p" "$prefix/$desktop"; }
exec_line=$(key Exec)
program=${exec_line%% *}
# A full path (as the package's menu entries give, since root's PATH has no /usr/games) must
# end in the programs' folder and name a program installed there.
case "$program" in
/*/"$bindir"/*) program=${program##*/} ;;
/*) fail "Exec=$exec_line is not in the programs' folder $bindir" ;;
esac
[ -x "$prefix/$bindir/$program" ] ||
    fail "Exec=$exec_line but $bindir/$program is not an installed program"

# The menu looks the icon up by name in the hicolor theme, by folder size; a PNG whose pixels
# do not match its folder is scaled or skipped.
icon=$(key Icon)
[ "$icon" = "$id" ] || fail "Icon=$icon, expected the application id $id"
for size in 16 32 48 64 128 256; do
    png=share/icons/hicolor/${size}x${size}/apps/$icon.png
    need "$png"
    [ -f "$prefix/$png" ] || continue
    read -r -a dims <<<"$(od -An -tu1 -j16 -N8 "$prefix/$png")"
    width=$(((dims[0] << 24) | (dims[1] << 16) | (dims[2] << 8) | dims[3]))
    height=$(((dims[4] << 24) | (dims[5] << 16) | (dims[6] << 8) | dims[7]))
    [ "${width}x$height" = "${size}x$size" ] || fail "$png is ${width}x$height"
done
need "share/icons/hicolor/scalable/apps/$icon.svg"

# Software centres join the metainfo to the menu entry through its launchable.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$prefix/$metainfo" || fail "$metainfo does not carry the id $id"

exit "$failed"
