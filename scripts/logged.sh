# Sourced by scripts/packages.sh, and so by every script the prologue starts: a long step's
# output kept in a log instead of on the terminal, where a first run's thousands of lines
# (apt's, Qt's build with its own warnings) would bury the result.

# Runs COMMAND with its output into LOG (made anew, or added to with -a) and prints nothing
# when it succeeds. When it fails: the command, the part of the log that shows why (from
# Ninja's first FAILED line, else the log's last lines) and the log's path, on stderr; returns
# the command's status.
#   logged [-a] LOG COMMAND...
logged() {
    local append=0 status=0
    [ "$1" != -a ] || { append=1; shift; }
    local log="$1"
    shift
    mkdir -p "$(dirname "$log")"
    [ "$append" -eq 1 ] || : >"$log"
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    [ "$status" -ne 0 ] || return 0
    {
        echo "${script:-${0##*/}}: this failed (status $status): $*"
        if grep -q '^FAILED: ' "$log"; then
            sed -n '/^FAILED: /,$p' "$log" | head -n 80
        else
            tail -n 40 "$log"
        fi
        echo "(the whole log: $log)"
    } >&2
    return "$status"
}
