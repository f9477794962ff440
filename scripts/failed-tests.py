#!/usr/bin/env python3
"""After a ctest run that failed: each failed test again, with its command and its output, so
that the end of the run says what failed and why, not only which. Reads the run's own records
(Testing/Temporary/LastTestsFailed.log and LastTest.log); runs nothing again.

Usage: failed-tests.py BUILD_DIR"""

import pathlib
import re
import sys

# A failure's output longer than this is shown by its head and its tail.
HEAD, TAIL = 40, 120
# The line that opens a test's record: "12/267 Test: NAME".
TEST = re.compile(r"^\d+/\d+ Test: (.*)$")


def records(log):
    """Each test's record in LastTest.log, by name: its command, its output lines and how it
    ended."""
    found, name, record, within = {}, None, None, False
    for line in log.splitlines():
        if within:
            if line == "<end of output>":
                within = False
            else:
                record["output"].append(line)
        elif TEST.match(line):
            name = TEST.match(line).group(1)
            record = found[name] = {"command": "", "output": [], "end": "", "time": ""}
        elif record is None:
            continue
        elif within is None:
            within = True  # the rule under "Output:"
        elif line.startswith("Command: "):
            record["command"] = line[len("Command: "):]
        elif line == "Output:":
            within = None
        elif line.startswith("Test time = "):
            record["time"] = line.split("=", 1)[1].strip()
        elif line.startswith("Test ") and not record["end"]:
            record["end"] = line
    return found


def main():
    build = pathlib.Path(sys.argv[1])
    temporary = build / "Testing" / "Temporary"
    failed_log, last_log = temporary / "LastTestsFailed.log", temporary / "LastTest.log"
    try:
        failed = [line.split(":", 1)[1] for line in
                  failed_log.read_text(encoding="utf-8", errors="replace").splitlines()
                  if ":" in line]
        found = records(last_log.read_text(encoding="utf-8", errors="replace"))
    except OSError as error:
        print(f"(no record of the failed tests to repeat: {error})")
        return 0
    print(f"\n== What failed, test by test (the whole run: {last_log}) ==")
    # ctest records a test it did not start (one it needs failed) with an empty command.
    not_run = [name for name in failed if not found.get(name, {}).get("command", '""').strip('"')]
    for name in failed:
        if name in not_run:
            continue
        record = found[name]
        # How it failed (a timeout, a crash) is in ctest's list above; the time hints at it.
        print(f"\n-- {name}: {record['end'] or 'no result'} ({record['time'] or 'no time'})")
        print(f"   ran: {record['command']}")
        output = record["output"]
        if len(output) > HEAD + TAIL:
            left_out = len(output) - HEAD - TAIL
            output = output[:HEAD] + [f"[... {left_out} lines; all of them in {last_log}]"] + \
                output[-TAIL:]
        for line in output or ["(no output)"]:
            print(line)
    if not_run:
        shown = ", ".join(not_run[:8]) + (f" and {len(not_run) - 8} more" if len(not_run) > 8
                                          else "")
        print(f"\n-- not run, since a test they need failed: {shown}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
