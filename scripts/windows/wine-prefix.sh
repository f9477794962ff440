#!/usr/bin/env bash
# Readies the fresh Wine prefix in WINEPREFIX for the tests; its wineserver must be up.
#
# Wine's own faces (fonts-wine), as a Windows machine has its own; a prefix made by wineboot
# has an empty Fonts folder. Which MS Sans Serif the program then finds depends on the Wine
# release. Wine 8 loads every file in the folder, Wine's scalable ms_sans_serif.ttf among
# them, and the program takes it. Wine 10, as Windows, loads only the faces the registry's
# Fonts key names, where wineboot has entered the bitmap sserife.fon; the program then falls
# back to Liberation Sans, which Wine takes from the system's faces (fonts-liberation), as it
# falls back to Arial on Windows. The scalable file is not entered there: through DirectWrite
# (Qt 6.8's default) Wine 10 measures its characters as zero wide.
#
# The tests' X server has no window manager. Wine leaves its top-level windows to one by
# default and, each time it hides one, waits two seconds for the window manager to take it
# off; told that none manages them, it maps and unmaps them itself.
set -euo pipefail
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
