#!/usr/bin/env bash
# Inside a root from scripts/cross/root.sh: adds the target architectures to this root's dpkg,
# installs the cross compilers and the targets' Qt, and runs the command in the tree with
# WYRMTALLY_CROSS naming the targets. Files the command made are given back to the tree's
# owner, since the root runs as root.
# Usage: prepare.sh ARCH[,ARCH...] COMMAND [ARGS...]
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/../prologue.sh"
targets=$1
shift
# The root is thrown away afterwards: dpkg need not sync each file it writes, nor apt rebuild
# the manual pages' index after each install.
echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/unsafe-io
echo "man-db man-db/auto-update boolean false" | debconf-set-selections
packages=()
IFS=, read -r -a target_list <<<"$targets"
for target in "${target_list[@]}"; do
    dpkg --add-architecture "$target"
    # shellcheck disable=SC2207
    packages+=($(cross_packages "$target"))
done
ensure_packages "${packages[@]}"
export WYRMTALLY_CROSS="$targets"
status=0
"$@" || status=$?
owner="$(stat -c %u:%g .)"
[ "$owner" = 0:0 ] || find . -xdev -user 0 -exec chown -h "$owner" {} +
exit "$status"
