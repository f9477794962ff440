#!/usr/bin/env bash
# Runs a command as root in a fresh Debian root, in a fresh clone of this checkout's HEAD:
#
#   scripts/debian-root.sh SUITE [--bind HOSTDIR:GUESTDIR]... -- COMMAND [ARGS...]
#
# SUITE is bookworm or trixie. The root is unpacked from a pristine minbase tarball kept in the
# cache folder (made with debootstrap from the mirror in this machine's apt sources on the first
# run), and it is removed again afterwards, whatever happened. Each --bind shows a host folder
# inside the root. The command's status is the script's status.
#
# Everything runs in a private mount and PID namespace: nothing it mounts is seen outside, and
# when it ends, every process started in the root ends with it, so no daemon a test spawned
# can hold the root open.
set -euo pipefail

usage() {
    echo "usage: $0 bookworm|trixie [--bind HOSTDIR:GUESTDIR]... -- COMMAND [ARGS...]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
suite="$1"
shift
case "$suite" in
bookworm | trixie) ;;
*) usage ;;
esac
binds=()
while [ $# -gt 0 ]; do
    case "$1" in
    --bind)
        [ $# -ge 2 ] || usage
        binds+=("$2")
        shift 2
        ;;
    --bind=*)
        binds+=("${1#--bind=}")
        shift
        ;;
    --)
        shift
        break
        ;;
    *) usage ;;
    esac
done
[ $# -ge 1 ] || usage
for bind in "${binds[@]}"; do
    host_dir="${bind%%:*}"
    guest_dir="${bind#*:}"
    if [ "$bind" = "$host_dir" ] || [ ! -d "$host_dir" ] ||
        [ "${guest_dir#/}" = "$guest_dir" ]; then
        echo "--bind $bind: want an existing host folder and an absolute guest path" >&2
        exit 2
    fi
done

# The prologue moves to the tree's root: the binds' folders and this script are taken as
# absolute paths first.
for i in "${!binds[@]}"; do
    binds[i]="$(cd "${binds[i]%%:*}" && pwd):${binds[i]#*:}"
done
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
# shellcheck source=scripts/prologue.sh
. "$(dirname "$self")/prologue.sh"
repo="$PWD"

# Mounting and chroot need root; the cache folder stays the caller's, as the cross Qt in it.
mkdir -p "$cache"
if [ "$(id -u)" -ne 0 ]; then
    exec sudo WYRMTALLY_CACHE="$cache" CI="${CI:-}" JOBS="${JOBS:-}" \
        CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" "$self" "$suite" \
        "${binds[@]/#/--bind=}" -- "$@"
fi
if [ -z "${WYRMTALLY_ROOT_NAMESPACE:-}" ]; then
    # unshare ignores SIGINT and SIGTERM while it waits, so a signal that reaches this shell is
    # passed on to the namespace's first process, which cleans up; --kill-child does the same
    # when unshare itself is killed.
    # In a chroot, such as one of these roots when CI runs in it, / is no mount point and its
    # propagation cannot change; the mounts there are those of the namespace around it.
    propagation=private
    mountpoint -q / || propagation=unchanged
    WYRMTALLY_ROOT_NAMESPACE=1 WYRMTALLY_CACHE="$cache" \
        unshare --mount --pid --fork --propagation "$propagation" --kill-child=SIGTERM \
        "$self" "$suite" "${binds[@]/#/--bind=}" -- "$@" &
    unshare_pid=$!
    trap 'pkill -TERM -P "$unshare_pid"' INT TERM HUP
    status=0
    while :; do
        wait "$unshare_pid" && status=0 || status=$?
        kill -0 "$unshare_pid" 2>/dev/null || break
    done
    exit "$status"
fi
# From here on this shell is the first process of its own PID namespace.
[ "$$" -eq 1 ] || {
    echo "$0: not the first process of a new PID namespace" >&2
    exit 1
}

# The mirror this machine installs from: the first non-security entry of its apt sources.
debian_mirror() {
    local sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sources=$(awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' \
            /etc/apt/sources.list.d/debian.sources)
    else
        sources=$(awk '$1 == "deb" {
                for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; break } }' \
            /etc/apt/sources.list)
    fi
    grep -v -- '-security' <<<"$sources" | head -n 1
}

tarball="$cache/roots/$suite-minbase.tar"
mkdir -p "$cache/roots"
(
    # One maker at a time; a second run waits, then finds the tarball made.
    flock 9
    [ -f "$tarball" ] && exit 0
    ensure_packages debootstrap
    mirror="$(debian_mirror)"
    [ -n "$mirror" ] || {
        echo "no Debian mirror found in this machine's apt sources" >&2
        exit 1
    }
    staging="$(mktemp -d "$cache/roots/$suite.XXXXXX")"
    trap 'umount "$staging/root" 2>/dev/null; rm -rf --one-file-system "$staging"' EXIT
    # Made in memory, as the roots made from it are; only the tarball goes to disk.
    mkdir "$staging/root"
    mount -t tmpfs -o mode=0755 staging "$staging/root"
    echo "Making a pristine $suite root (debootstrap, once)"
    debootstrap --variant=minbase --include=git,ca-certificates,sudo "$suite" \
        "$staging/root" "$mirror" >"$staging/debootstrap.log" 2>&1 ||
        {
            tail -n 30 "$staging/debootstrap.log" >&2
            exit 1
        }
    tar -C "$staging/root" --numeric-owner -cf "$staging/root.tar" .
    mv "$staging/root.tar" "$tarball"
) 9>"$cache/roots/$suite.lock"

root="$(mktemp -d "${TMPDIR:-/var/tmp}/wyrmtally-$suite.XXXXXX")"
debs=""
archives=""
# Links (or copies, across file systems) each package file of FROM that TO lacks; a file's
# name holds its package's version.
link_debs() {
    local deb
    for deb in "$1"/*.deb; do
        [ -e "$deb" ] && [ ! -e "$2/${deb##*/}" ] &&
            { ln "$deb" "$2/" 2>/dev/null || cp "$deb" "$2/"; }
    done
    return 0
}
mounts_in_root() {
    awk -v root="$root" 'index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo
}
cleanup() {
    set +e
    trap - EXIT INT TERM HUP
    # As the namespace's first process, kill -1 reaches every process in the root and no other.
    [ "$$" -eq 1 ] && kill -KILL -1 2>/dev/null
    wait 2>/dev/null
    [ -n "$debs" ] && [ -n "$archives" ] && link_debs "$archives" "$debs"
    # Newest first. A killed process may take a moment to let go of its files; in this private
    # namespace a lazy unmount is the last resort, and it too takes a mount out of the tree.
    local mount_point
    while read -r mount_point; do
        mount_point="$(printf '%b' "$mount_point")"
        for _ in 1 2 3 4 5; do
            umount "$mount_point" 2>/dev/null && break
            sleep 0.2
        done
        mountpoint -q "$mount_point" && umount -l "$mount_point"
    done < <(mounts_in_root | tac)
    if [ -n "$(mounts_in_root)" ]; then
        # Never remove a folder with a host folder still mounted in it.
        echo "$0: $root is still mounted, left in place" >&2
        return
    fi
    if mountpoint -q "$root"; then
        umount "$root" 2>/dev/null || umount -l "$root"
    fi
    rm -rf --one-file-system "$root"
    [ -z "$archives" ] || rm -rf --one-file-system "$archives"
}
on_signal() {
    cleanup
    exit 130
}
trap cleanup EXIT
trap on_signal INT TERM HUP

# In memory: a root with a few toolchains in it holds gigabytes, and on a disk that discards
# each freed block, removing them took minutes.
mount -t tmpfs -o mode=0755 root "$root"
tar -C "$root" --numeric-owner -xpf "$tarball"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys" 2>/dev/null || mount --rbind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" ||
    mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"
# The root reaches the network as this machine does, so it trusts what this machine trusts: the
# authorities its administrator added (a proxy's, say) join the root's bundle.
if [ -n "$(ls -A /usr/local/share/ca-certificates 2>/dev/null)" ]; then
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1 ||
        echo "$0: the authorities this machine added are not in the root" >&2
fi
# Downloaded packages are kept between roots, as apt keeps them on a machine; the root itself
# stays fresh. They are linked in and out rather than shared, since apt locks its folder and
# roots may run side by side: the root's package folder is one on disk beside it, so that
# linking costs no copy.
debs="$cache/apt-$suite"
mkdir -p "$debs"
archives="$root.debs"
mkdir -p "$archives/partial"
link_debs "$debs" "$archives"
mount --bind "$archives" "$root/var/cache/apt/archives"
for bind in "${binds[@]}"; do
    mkdir -p "$root${bind#*:}"
    mount --bind "${bind%%:*}" "$root${bind#*:}"
done

# The clone comes from a bundle of HEAD, so the root needs no view of this checkout; what is
# not committed is not in it.
echo "A fresh $suite root, with a clone of $(git -C "$repo" log -1 --format='%h %s')"
git -C "$repo" bundle create -q "$root/root/head.bundle" HEAD
chroot "$root" git -c init.defaultBranch=main -c advice.detachedHead=false \
    clone -q /root/head.bundle /root/wyrmtally
rm -f "$root/root/head.bundle"

# A clean environment; of the caller's, only whether this is CI and how many jobs to run.
# Node reads only its own list of authorities unless pointed at the system's.
guest_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    LANG=C.UTF-8 CI="${CI:-}" NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
for name in TERM JOBS CMAKE_BUILD_PARALLEL_LEVEL; do
    [ -n "${!name:-}" ] && guest_env+=("$name=${!name}")
done
# In the background so that a signal reaches the trap at once.
chroot "$root" /usr/bin/env -i "${guest_env[@]}" /bin/sh -c 'cd /root/wyrmtally && exec "$@"' \
    sh "$@" &
child=$!
status=0
wait "$child" || status=$?
exit "$status"
