#!/usr/bin/env bash
# Inside a root from scripts/cross/root.sh: adds the target architecture to this root's dpkg,
# installs the cross compiler and the target's Qt, and runs the command in the tree with
# WYRMTALLY_CROSS naming the target. Files the command made are given back to the tree's
# owner, since the root runs as root.
# Usage: prepare.sh arm64|armhf COMMAND [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
target=$1
shift
. scripts/packages.sh
dpkg --add-architecture "$target"
# shellcheck disable=SC2046
ensure_packages $(cross_packages "$target")
export WYRMTALLY_CROSS="$target"
status=0
"$@" || status=$?
owner="$(stat -c %u:%g .)"
[ "$owner" = 0:0 ] || find . -xdev -user 0 -exec chown -h "$owner" {} +
exit "$status"
