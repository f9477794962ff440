#!/usr/bin/env bash
# Gives the Wine prefix in WINEPREFIX Wine's own faces (fonts-wine), the window's designed
# MS Sans Serif among them, as a Windows machine has its own: each file in the Fonts folder
# and, as Windows installs a font, each TrueType face entered under the registry's Fonts key.
# Wine 10 loads only the faces so entered, as Windows does (Wine 8 took every file in the
# folder); the bitmap faces wineboot has already entered for the prefix's code page.
# The wineserver is to be up already, so that no service Wine starts holds the caller's
# output open.
set -euo pipefail
fonts="$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/* "$fonts/"
key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
listing="$WINEPREFIX/drive_c/windows/temp/fonts-listing.txt"
entries="$WINEPREFIX/drive_c/windows/temp/fonts.reg"
mkdir -p "${listing%/*}"
wine reg query "$key" >"$listing" 2>/dev/null
{
    printf 'REGEDIT4\r\n\r\n[%s]\r\n' "$key"
    for face in /usr/share/wine/fonts/*.ttf; do
        name="${face##*/}"
        # Wine enters some of its faces itself, by their place in its data folder.
        grep -qiF -e "$name" "$listing" ||
            printf '"%s (TrueType)"="%s"\r\n' "${name%.ttf}" "$name"
    done
} >"$entries"
wine reg import 'C:\windows\temp\fonts.reg' >/dev/null 2>&1
rm -f "$listing" "$entries"
