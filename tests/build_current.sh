#!/bin/sh
# Fails when the build folder has work left: ctest runs the programs as they were last built,
# and a change not yet built would pass or fail on the old ones. Every test depends on it.
# Usage: build_current.sh NINJA BUILD_DIR NAME (NAME: the folder as the message shows it)
plan="$("$1" -C "$2" -n 2>&1)" || {
    echo "$plan"
    exit 1
}
case "$plan" in
*"no work to do"*) ;;
*)
    echo "$3 is not up to date with the sources; run cmake --build $3, then ctest again."
    echo "What the build would do:"
    echo "$plan" | sed -n '2,11p'
    exit 1
    ;;
esac
