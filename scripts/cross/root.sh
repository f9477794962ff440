#!/usr/bin/env bash
# Runs a command on this work tree in a fresh Debian 12 root made ready to build for other
# Debian architectures:
#
#   scripts/cross/root.sh ARCH[,ARCH...] COMMAND [ARGS...]     (ARCH: arm64 or armhf)
#
# The tree is bound in at /wyrmtally, so what is not yet committed builds too, and what the
# command writes there (build-arm64/, build-package-arm64/, ...) lands here. Inside, the
# architectures are added to the root's dpkg, never the host's (scripts/cross/prepare.sh).
# `./test.sh ARCH` and `./package.sh ARCH` come through here.
set -euo pipefail
usage() {
    echo "usage: $0 ARCH[,ARCH...] COMMAND [ARGS...]   (ARCH: arm64 or armhf)" >&2
    exit 2
}
[ $# -ge 2 ] || usage
IFS=, read -r -a targets <<<"$1"
[ ${#targets[@]} -gt 0 ] || usage
for target in "${targets[@]}"; do
    case "$target" in
    arm64 | armhf) ;;
    *) usage ;;
    esac
done
repo="$(cd "$(dirname "$0")/../.." && pwd)"
# The root has no view of the repository's history (a work tree's .git points outside it), so
# the package's time stamps come from here.
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || true)}"
exec "$repo/scripts/debian-root.sh" bookworm --bind "$repo:/wyrmtally" -- \
    env ${epoch:+SOURCE_DATE_EPOCH="$epoch"} /wyrmtally/scripts/cross/prepare.sh "$@"
