#!/usr/bin/env bash
# Gives the Wine prefix in WINEPREFIX Wine's own faces (fonts-wine), as a Windows machine has
# its own; a prefix made by wineboot has an empty Fonts folder.
#
# Which MS Sans Serif the program then finds depends on the Wine release. Wine 8 loads every
# file in the folder, Wine's scalable ms_sans_serif.ttf among them, and the program takes it.
# Wine 10, as Windows, loads only the faces the registry's Fonts key names, where wineboot
# has entered the bitmap sserife.fon; the program then falls back to Liberation Sans, which
# Wine takes from the system's faces (fonts-liberation), as it falls back to Arial on Windows.
# The scalable file is not entered there: through DirectWrite (Qt 6.8's default) Wine 10
# measures its characters as zero wide.
set -euo pipefail
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
