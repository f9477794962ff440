#!/usr/bin/env bash
# Runs the UI Automation test under Wine 10, in a Debian 13 root made by
# scripts/debian-root.sh, on a Windows build made on the host (./windows.sh) and bound in:
#   scripts/windows/uia-test.sh BUILD_DIR [CHECK...] [-k PATTERN]
# BUILD_DIR holds uiaclient.exe, probe.exe, eventsource_test.exe and package/ with the
# portable zip.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../prologue.sh"
[ $# -ge 1 ] || {
    echo "usage: $0 BUILD_DIR [CHECK...] [-k PATTERN]" >&2
    exit 2
}
build="$1"
shift
# shellcheck disable=SC2086
ensure_packages $WINE10_TEST_PACKAGES
echo "Wine: $(wine --version)"
timeout 600 python3 tests/windows/uia_test.py --packages "$build/package" \
    --probe "$build/probe.exe" --client "$build/uiaclient.exe" \
    --source-test "$build/eventsource_test.exe" "$@"
