#!/usr/bin/env python3
"""Error box benchmark: how soon the box shows after Generate, and what boxes leave behind.

Usage: errorbox_bench.py [-n RUNS] WYRMTALLY ERRORBOX_SOAK

In its own session (Xvfb and a session bus):
1. For a challenge rating "x", and ones of 10^4 to 4*10^6 digits, pasted from the clipboard (the
   conversion reads every digit, then refuses the overflowing value), starts WYRMTALLY,
   pastes, tabs to Generate and waits until the program is idle, then presses Space and takes
   the time until the X server maps the error box. Prints the median and range of RUNS runs.
2. Runs ERRORBOX_SOAK, which opens and closes error boxes in one process and prints its
   in-use heap after each count of boxes.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from mainwindow import FIRST_FIELD, main_window  # noqa: E402
from xsession import WAIT, Session, Xlib, wait_steady, wait_until  # noqa: E402

LENGTHS = [1, 10**4, 10**5, 10**6, 4 * 10**6]


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def time_to_box(session, xlib, program_path, length):
    x = session.x
    program = session.start(program_path)
    try:
        window = main_window(x, program)
        x.click(window, *FIRST_FIELD)
        wait_until("the focus on the main window", lambda: x.focus() == window, program)
        x.keys("Tab", "Tab", "Tab", "ctrl+a")
        # One letter for reference; digits make the conversion read every one of them.
        with x.clipboard("x" if length == 1 else "7" * length):
            # A focused field with a few million characters is never idle: each blink of its
            # cursor lays the whole text out again. Leaving it ends that.
            x.keys("ctrl+v", "Tab")
            wait_steady("the program idle", lambda: cpu_ticks(program.pid), 0.3, program,
                        timeout=6 * WAIT)
        xlib.drain()
        pressed = time.perf_counter()
        x.run("xdotool", "key", "space")
        mapped = xlib.next_map(6 * WAIT)
        if not mapped:
            sys.exit(f"no error box within {6 * WAIT:g} s for {length} characters")
        return (mapped[0] - pressed) * 1000
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=3)
    parser.add_argument("wyrmtally")
    parser.add_argument("errorbox_soak")
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")

    with Session("wyrmtally-bench-", screen="1280x1024x24") as session, \
            Xlib(session.display) as xlib:
        xlib.watch_maps()
        print(f"Generate to the error box, {options.runs} runs, median (min-max):")
        for length in LENGTHS:
            times = [time_to_box(session, xlib, options.wyrmtally, length)
                     for _ in range(options.runs)]
            print(f"{length:>10,} characters: {statistics.median(times):7.1f} ms "
                  f"({min(times):.1f}-{max(times):.1f})", flush=True)
        print("\nError boxes in one process:", flush=True)
        done = subprocess.run([options.errorbox_soak], env=session.env, timeout=60 * WAIT)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
