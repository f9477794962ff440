#!/usr/bin/env python3
"""Start-up benchmark: how long a program takes to map its window, and its memory then.

Usage: startup_bench.py [-n RUNS] [--party WYRMTALLY_PARTY] WYRMTALLY BARE_WINDOW

In its own session (Xvfb, a session bus and a data folder of its own), starts each program RUNS
times (alternating, after one uncounted warm-up run each, so caches and drift treat all alike),
takes the time from starting the process to the X server's MapNotify for its top-level window,
reads the process's CPU time and its PSS (/proc/<pid>/smaps_rollup) at that moment and kills it.
Prints the medians side by side, each program's ratio to the bare window after it. The party
sheet, given, is measured as a user meets it: killed, it leaves its lock, which the next start
takes over, and its sheet, which the next start reads.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xsession import WAIT, Session, Xlib, die_with_parent  # noqa: E402


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise RuntimeError(f"no Pss in /proc/{pid}/smaps_rollup")


def cpu_ms(pid):
    # The scheduler's run time of every thread, in ns: unlike the wall time it does not grow
    # when other work on the machine delays the program.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
            total += int(schedstat.read().split()[0])
    return total / 1e6


def wait_map(xlib, process):
    """The time the first managed top-level window maps, and that window."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        mapped = xlib.next_map(0.5)
        if mapped:
            return mapped
        if process.poll() is not None:
            sys.exit(f"{process.args[0]} exited ({process.returncode}) before mapping")
    sys.exit(f"{process.args[0]} mapped no window within {WAIT:g} s")


def measure(xlib, program, env):
    """One start: (ms to map, PSS in KiB then, CPU ms until then, the window's caption)."""
    xlib.drain()
    started = time.perf_counter()
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=die_with_parent)
    try:
        mapped, window = wait_map(xlib, process)
        pss = pss_kib(process.pid)
        cpu = cpu_ms(process.pid)
        caption = xlib.name(window) or "(no name)"
    finally:
        process.kill()
        process.wait()
    return (mapped - started) * 1000, pss, cpu, caption


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=20)
    parser.add_argument("--party", help="the party sheet's program, measured beside them")
    parser.add_argument("wyrmtally")
    parser.add_argument("bare_window")
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")

    programs = {"wyrmtally": options.wyrmtally}
    if options.party:
        programs["party sheet"] = options.party
    programs["bare window"] = options.bare_window
    # As a desktop session starts a program: its own display and session bus.
    with Session("wyrmtally-bench-") as session, Xlib(session.display) as xlib:
        xlib.watch_maps()
        results = {label: [] for label in programs}
        for label, path in programs.items():
            caption = measure(xlib, path, session.env)[-1]
            print(f"{label}: {path} maps {caption!r}")
        for _ in range(options.runs):
            for label, path in programs.items():
                results[label].append(measure(xlib, path, session.env)[:-1])

    def column(label, index):
        return [run[index] for run in results[label]]

    print(f"\n{options.runs} runs each, medians (min-max), and each one's ratio to the bare window")
    measured = [label for label in programs if label != "bare window"]
    short = {"wyrmtally": "calc/bare", "party sheet": "sheet/bare"}
    print(f"{'':24}" + "".join(f"{label:>22}" for label in programs)
          + "".join(f"{short[label]:>12}" for label in measured))
    rows = (("start to map", 0, 1, "ms"), ("CPU to map", 2, 1, "ms"), ("PSS at map", 1, 1024, "MiB"))
    for title, index, scale, unit in rows:
        cells = {}
        for label in programs:
            values = [v / scale for v in column(label, index)]
            cells[label] = (statistics.median(values), min(values), max(values))
        text = "".join(f"{f'{m:.1f} ({lo:.1f}-{hi:.1f})':>22}" for m, lo, hi in cells.values())
        ratios = "".join(f"{cells[label][0] / cells['bare window'][0]:>12.2f}"
                         for label in measured)
        print(f"{title + ' (' + unit + ')':24}{text}{ratios}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
