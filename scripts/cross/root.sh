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
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../prologue.sh"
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
# The root has no view of the repository's history (a work tree's .git points outside it), so
# the package's time stamps come from here.
source_date_epoch
exec scripts/debian-root.sh bookworm --bind "$PWD:/wyrmtally" -- \
    env SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" /wyrmtally/scripts/cross/prepare.sh "$@"
