#!/usr/bin/env bash
# Builds the package a second time as Debian's reproducible-builds checks do, from a fresh
# clone at another path, later, under another umask, time zone and locale, and compares the
# two .debs byte for byte. On a difference it says where: which archive member, which file's
# entry or contents, and, for the program, the build id and the ELF sections that differ.
# Usage: check_reproducible.sh DEB [ARCH] (built by ./package.sh [ARCH] from this checkout)
# For another architecture, ./package.sh builds in a Debian root of its own with an
# environment of its own: there the time zone and locale given here stay outside.
set -euo pipefail
deb=$(realpath "$1")
target=${2:-}
root=$(realpath "$(dirname "$0")/../..")

# In this checkout's own file system: cpack counts the folders' sizes, as the file system
# gives them, into the package's Installed-Size (ext4 gives 4096, tmpfs far less).
work=$(mktemp -d "$root/build-reproducible.XXXXXX")
clone="$work/second-clone/at-another-path"
git clone -q "$root" "$clone"
# Changes not yet committed are built too, so that the two builds hold the same sources.
changes=$(git -C "$root" diff --binary HEAD)
[ -z "$changes" ] || git -C "$clone" apply --binary <<<"$changes"

log="$work/package.log"
if ! (cd "$clone" && umask 002 && TZ=Pacific/Kiritimati LC_ALL=C ./package.sh ${target:+"$target"}) >"$log" 2>&1; then
    cat "$log"
    echo "the second build failed; its clone is kept in $work"
    exit 1
fi
second="$clone/$(tail -n 1 "$log")"
if cmp -s "$deb" "$second"; then
    echo "$deb: a second build from $clone is identical"
    rm -rf "$work"
    exit 0
fi

echo "$deb and $second differ:"
unpack() { # DEB SIDE
    local side="$work/$2"
    mkdir -p "$side/data"
    (cd "$side" && ar x "$1" && ar tv "$1" >members)
    tar -xf "$side"/data.tar.* -C "$side/data"
    tar -tv --full-time -f "$side"/data.tar.* >"$side/listing"
    tar -tv --full-time -f "$side"/control.tar.* >>"$side/listing"
}
unpack "$deb" first
unpack "$second" second
diff "$work/first/members" "$work/second/members" || true
diff "$work/first/listing" "$work/second/listing" || true
(cd "$work/first/data" && find . -type f | sort) | while read -r file; do
    a="$work/first/data/$file" b="$work/second/data/$file"
    cmp -s "$a" "$b" && continue
    echo "$file: $(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ"
    if file -b "$a" | grep -q ELF; then
        readelf -n "$a" | grep 'Build ID' | sed 's/^ */  first:  /'
        readelf -n "$b" | grep 'Build ID' | sed 's/^ */  second: /'
        # The sections whose bytes differ, by the file offsets cmp reports.
        cmp -l "$a" "$b" | awk -v sections="$(readelf -S -W "$a")" '
            function hex(text,    value, i) {
                value = 0
                for (i = 1; i <= length(text); i++)
                    value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
                return value
            }
            BEGIN {
                n = split(sections, lines, "\n")
                for (i = 1; i <= n; i++)
                    if (match(lines[i], /^ *\[ *[0-9]+\] +[^ ]+ +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+/)) {
                        split(substr(lines[i], index(lines[i], "]") + 1), f, " +")
                        name[++count] = f[2]
                        start[count] = hex(f[5])
                        end[count] = start[count] + hex(f[6])
                    }
            }
            {
                for (i = 1; i <= count; i++)
                    if ($1 - 1 >= start[i] && $1 - 1 < end[i]) { hits[name[i]]++; next }
                hits["(outside any section)"]++
            }
            END { for (s in hits) printf "  %d in %s\n", hits[s], s }'
    fi
done
echo "both builds are kept in $work"
exit 1
