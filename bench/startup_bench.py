#!/usr/bin/env python3
"""Start-up benchmark: how long a program takes to map its window, and its memory then.

Usage: startup_bench.py [-n RUNS] WYRMTALLY BARE_WINDOW

On its own Xvfb, starts each program RUNS times (alternating, after one uncounted warm-up
run each, so caches and drift treat both alike), takes the time from starting the process to
the X server's MapNotify for its top-level window, reads the process's CPU time and its PSS
(/proc/<pid>/smaps_rollup) at that moment and kills it. Prints the medians side by side.
"""

import argparse
import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WAIT = 10.0

# Xlib constants.
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def load_xlib():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                ctypes.POINTER(ctypes.c_char_p)]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
         # Without -noreset the server resets whenever the measured program's connection
         # closes, and the next run would pay for it.
         "-noreset"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    os.close(write_end)
    data = b""
    deadline = time.monotonic() + WAIT
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            xvfb.kill()
            sys.exit("Xvfb did not start")
        data += chunk
    os.close(read_end)
    return xvfb, ":" + data.decode().strip()


class MapWatcher:
    """Receives MapNotify for every top-level window on the server."""

    def __init__(self, xlib, display_name):
        self.xlib = xlib
        self.display = xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            sys.exit(f"cannot open display {display_name}")
        xlib.XSelectInput(self.display, xlib.XDefaultRootWindow(self.display),
                          SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XSync(self.display, False)
        self.fd = xlib.XConnectionNumber(self.display)

    def drain(self):
        self.xlib.XSync(self.display, False)
        event = XEvent()
        while self.xlib.XPending(self.display):
            self.xlib.XNextEvent(self.display, ctypes.byref(event))

    def wait_map(self, process):
        """The time the first managed top-level window maps, and that window."""
        event = XEvent()
        deadline = time.monotonic() + WAIT
        while True:
            while self.xlib.XPending(self.display):
                self.xlib.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.perf_counter(), event.xmap.window
            if process.poll() is not None:
                sys.exit(f"{process.args[0]} exited ({process.returncode}) before mapping")
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                sys.exit(f"{process.args[0]} mapped no window within {WAIT:g} s")
            select.select([self.fd], [], [], min(remaining, 0.5))

    def name(self, window):
        name = ctypes.c_char_p()
        if self.xlib.XFetchName(self.display, window, ctypes.byref(name)) and name.value:
            return name.value.decode(errors="replace")
        return "(no name)"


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


def measure(watcher, program, env):
    """One start: (ms to map, PSS in KiB then, CPU ms until then, the window's caption)."""
    watcher.drain()
    started = time.perf_counter()
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=die_with_parent)
    try:
        mapped, window = watcher.wait_map(process)
        pss = pss_kib(process.pid)
        cpu = cpu_ms(process.pid)
        caption = watcher.name(window)
    finally:
        process.kill()
        process.wait()
    return (mapped - started) * 1000, pss, cpu, caption


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=20)
    parser.add_argument("wyrmtally")
    parser.add_argument("bare_window")
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")

    programs = {"wyrmtally": options.wyrmtally, "bare window": options.bare_window}
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="wyrmtally-bench-") as runtime:
            env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
            for inherited in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
                env.pop(inherited, None)
            watcher = MapWatcher(load_xlib(), display)
            results = {label: [] for label in programs}
            for label, path in programs.items():
                caption = measure(watcher, path, env)[-1]
                print(f"{label}: {path} maps {caption!r}")
            for _ in range(options.runs):
                for label, path in programs.items():
                    results[label].append(measure(watcher, path, env)[:-1])
    finally:
        xvfb.kill()
        xvfb.wait()

    def column(label, index):
        return [run[index] for run in results[label]]

    print(f"\n{options.runs} runs each, medians (min-max)")
    print(f"{'':24}{'wyrmtally':>22}{'bare window':>22}{'ratio':>8}")
    rows = (("start to map", 0, 1, "ms"), ("CPU to map", 2, 1, "ms"), ("PSS at map", 1, 1024, "MiB"))
    for title, index, scale, unit in rows:
        cells = []
        for label in programs:
            values = [v / scale for v in column(label, index)]
            cells.append((statistics.median(values), min(values), max(values)))
        text = [f"{m:.1f} ({lo:.1f}-{hi:.1f})" for m, lo, hi in cells]
        print(f"{title + ' (' + unit + ')':24}{text[0]:>22}{text[1]:>22}"
              f"{cells[0][0] / cells[1][0]:>8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
