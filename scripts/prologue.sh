# Sourced first by the project's scripts (the top-level ones, .ci/run and the set-up scripts
# under scripts/): strict mode, the tree's root as the working folder, the cache folder, the
# number of parallel jobs, the Debian packages (scripts/packages.sh) and the one time stamp
# that builds write.
set -euo pipefail
# The script as it was started, for its usage and its messages: the working folder changes.
script="$0"
script_file="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# An entry script's answer to arguments it does not take, before it installs or builds
# anything: to -h or --help, its usage (SYNOPSIS, then the script's opening comment) with
# status 0; to anything else, a line naming the script, with status 2.
#   usage_or_refuse SYNOPSIS "$@"
usage_or_refuse() {
    local synopsis="$1" argument
    shift
    for argument in "$@"; do
        case "$argument" in
        -h | --help)
            echo "usage: $script${synopsis:+ $synopsis}"
            sed -n '2,/^[^#]/{/^# shellcheck/d;s/^# \{0,1\}//p}' "$script_file"
            exit 0
            ;;
        esac
    done
    echo "$script: unknown argument \"$*\"; usage: $script${synopsis:+ $synopsis} (--help says more)" >&2
    exit 2
}

# Kept between runs, outside the tree, so that every clone on the machine shares it: the
# cross-built Qt, the Debian roots and the packages downloaded for them.
cache="${WYRMTALLY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wyrmtally}"

# How many jobs a build or a test run starts at once: JOBS, else one per core this process may
# use (nproc follows taskset).
jobs="${JOBS:-$(nproc)}"
# The builds that run long beside others on a shared machine take at most N jobs unless JOBS
# was given; what they start (the Qt builds, the build in a Debian root) reads JOBS.
jobs_at_most() {
    [ -n "${JOBS:-}" ] || [ "$jobs" -le "$1" ] || jobs="$1"
    export JOBS="$jobs"
}

. scripts/packages.sh

# The folder of one of the builds in CMakePresets.json: BUILD_DIR when set, else the preset's
# own, build/ for the plain build, build-NAME for the others. The program alone (./run.sh) has
# build-app/: in build/ it would turn the tests off, and ctest would run the old test programs.
build_dir() {
    case "$1" in
    plain) echo "${BUILD_DIR:-build}" ;;
    *) echo "${BUILD_DIR:-build-$1}" ;;
    esac
}

# The time every build writes where a time is asked for (rcc's resource times, the files and
# members of the packages, the zip's entries): SOURCE_DATE_EPOCH when the caller sets it, else
# the last commit's, else, in a tree outside git (an unpacked source archive), the changelog's
# date. Never 0, which is before the first date a zip can hold. Git is asked only when this
# tree is the top of its repository, so that a tree unpacked inside another repository does
# not take that repository's time.
source_date_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
            SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
        else
            local date
            date="$(sed -n 's/^ -- .*>  //p' app/debian/changelog.in)"
            [ -n "$date" ] || {
                echo "no date in app/debian/changelog.in to take the time stamps from" >&2
                return 1
            }
            SOURCE_DATE_EPOCH="$(date -d "$date" +%s)"
        fi
    fi
    export SOURCE_DATE_EPOCH
}

# The unpacked source of Debian's source package PACKAGE at VERSION, fetched once into the
# cache; prints its folder. A private apt configuration with deb-src entries for the mirrors
# the machine already uses, so nothing system-wide changes and the source comes from where the
# binaries come from. One fetch at a time: a second caller waits, then finds it fetched.
debian_source() {
    local package="$1" version="$2" codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    local apt_dir="$cache/apt-$codename" src="$cache/src/$package-$version"
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/archives/partial" \
        "$cache/src"
    local apt_opts=(
        -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::Archives="$apt_dir/archives"
        -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1
    )
    (
        flock 9
        if [ ! -f "$src/.complete" ]; then
            scripts/windows/deb-src.sh >"$apt_dir/sources/deb-src.sources"
            rm -rf "$src"
            mkdir -p "$src"
            # apt's lines and dpkg-source's (its notices and warnings are Debian's, about
            # Debian's packaging) go to a log.
            local log="$cache/logs/source-$package-$version.log"
            echo "Fetching Debian's source of $package $version (the log: $log)" >&2
            logged "$log" apt-get "${apt_opts[@]}" -q update
            logged -a "$log" env -C "$src" apt-get "${apt_opts[@]}" -q source "$package=$version"
            touch "$src/.complete"
        fi
    ) 9>"$cache/src/.lock-$package-$version"
    find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
}
