#!/usr/bin/env bash
# Compiles the generated Windows resource script with windres, decompiles the result and
# checks what Explorer's Properties dialog and the shell would read from the executable.
# Usage: check_rc.sh WINDRES RC_FILE PROJECT_VERSION DESCRIPTION (the program's file
# description and internal name: "Wyrmtally" for the calculator)
set -euo pipefail
windres=$1 rc=$2 version=$3 description=$4
IFS=. read -r major minor patch tweak <<<"$version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The host's cpp stands in for the MinGW compiler, which only windres's default would need.
"$windres" --preprocessor=cpp -i "$rc" -O res -o "$work/app.res"
"$windres" -i "$work/app.res" -O rc -o "$work/app.rc"

# One extended regular expression per line that the decompiled script must hold.
expected=(
    "^ *FILEVERSION $major, $minor, $patch, $tweak$"
    "^ *PRODUCTVERSION $major, $minor, $patch, $tweak$"
    '^ *FILEFLAGSMASK 0x3f$'
    '^ *FILEOS 0x4$'
    '^ *FILETYPE 0x1$'
    '^ *BLOCK "041904E3"$'
    "^ *VALUE \"FileVersion\", \"${version//./\\.}\"$"
    "^ *VALUE \"ProductVersion\", \"$major\\.$minor\"$"
    "^ *VALUE \"FileDescription\", \"$description\"$"
    "^ *VALUE \"InternalName\", \"$description\"$"
    '^ *VALUE "ProductName", "Wyrmtally"$'
    '^ *VALUE "Comments", "Wyrmtally for D&D 3rd edition"$'
    '^ *VALUE "Translation", 0x419, 1251$'
    '^"MAINICON" 14 /\* RT_GROUP_ICON \*/'
    ' 3 /\* RT_ICON \*/'
    '^LANGUAGE 25, 1$'
    '^1 24 /\* RT_MANIFEST \*/'
)
failed=0
for pattern in "${expected[@]}"; do
    grep -Eq -- "$pattern" "$work/app.rc" || { echo "missing: $pattern"; failed=1; }
done
# windres leaves zero flags and subtype out; anything printed means they were set. Every
# resource is Russian, so no other language may appear.
for pattern in '^ *FILEFLAGS ' '^ *FILESUBTYPE ' '^LANGUAGE ([^2]|2[^5]|25, [^1]|25, 1.)'; do
    ! grep -Eq -- "$pattern" "$work/app.rc" || { echo "unexpected: $pattern"; failed=1; }
done
if [ "$failed" -ne 0 ]; then
    echo "--- decompiled resources (icon data left out) ---"
    grep -v '^  0x' "$work/app.rc"
fi
exit "$failed"
