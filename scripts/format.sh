#!/usr/bin/env bash
# Checks that our own C and C++ sources are as clang-format writes them with the root
# .clang-format, printing the difference for each that is not; `scripts/format.sh -i` formats
# them in place instead. Our own sources are the tree's files (git's, new ones included):
# generated code lives in the build folders, and there is no third-party code in the tree.
# The reference is Debian 12's clang-format (14); Debian 13's (19) formats them alike.
# shellcheck source=scripts/prologue.sh
. "$(dirname "$0")/prologue.sh"
in_place=0
case "${1:-}" in
"") ;;
-i) in_place=1 ;;
*)
    echo "usage: $0 [-i]" >&2
    exit 2
    ;;
esac
# shellcheck disable=SC2086
ensure_packages $FORMAT_PACKAGES
patterns=('*.c' '*.cpp' '*.h')
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${patterns[@]}")
else
    mapfile -t files < <(find . -path './build*' -prune -o -type f \
        \( -name "${patterns[0]}" -o -name "${patterns[1]}" -o -name "${patterns[2]}" \) \
        -printf '%P\n' | sort)
fi
if [ "$in_place" -eq 1 ]; then
    clang-format -i -- "${files[@]}"
    exit 0
fi
echo "$(clang-format --version | sed 's/^Debian //'), ${#files[@]} files"
off=0
for file in "${files[@]}"; do
    if ! clang-format -- "$file" | diff -u --label "$file" --label "$file (formatted)" \
        "$file" -; then
        off=$((off + 1))
    fi
done
if [ "$off" -ne 0 ]; then
    echo "$off of ${#files[@]} files are off format; scripts/format.sh -i formats them" >&2
    exit 1
fi
