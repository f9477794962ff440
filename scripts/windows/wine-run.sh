#!/usr/bin/env bash
# Runs a cross-built test program under Wine: CMake's emulator for the Windows build. The Qt
# and MinGW DLLs are found through WINEPATH and Qt's plugins through QT_PLUGIN_PATH, so the
# build tree needs no copies of them. WINEPREFIX comes from the caller (windows.sh), which
# also starts the wineserver.
# Environment: WYRMTALLY_QT_PREFIX (the cross Qt), WYRMTALLY_MINGW_DLLS (folders, ';'-separated).
set -euo pipefail
windows_path() { local p; p="$(cd "$1" && pwd)"; printf 'Z:%s' "${p//\//\\}"; }
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
winepath="$(windows_path "$WYRMTALLY_QT_PREFIX/bin")"
IFS=';' read -r -a mingw <<<"${WYRMTALLY_MINGW_DLLS:-}"
for dir in "${mingw[@]}"; do winepath+=";$(windows_path "$dir")"; done
export WINEPATH="$winepath"
export QT_PLUGIN_PATH="$(windows_path "$WYRMTALLY_QT_PREFIX/plugins")"
# Qt's logging and Qt Test write to the debugger channel when no console window is attached;
# the output belongs to the caller.
export QT_FORCE_STDERR_LOGGING=1
# Wine keeps the host's QT_* variables from Windows programs, which would otherwise pick up a
# Linux Qt's settings; it passes WINEQT_* on under the name without WINE.
while IFS='=' read -r name _; do
    export "WINE$name=${!name}"
done < <(env | grep -E '^QT_[A-Za-z0-9_]*=')
exec wine "$@"
