#!/usr/bin/env python3
"""The built program's window at 100%, 150% and 200%, on screens it fits and screens it does not.

Usage: scaling_test.py PROGRAM

For each row, a private session (tests/xsession.py) with its own Xvfb of the row's size, the
scale asked for as a desktop asks for it (QT_SCALE_FACTOR, or Xft.dpi among the X resources),
and a fresh PROGRAM: the window is the designed size at that scale, lies wholly on the screen,
keeps its designed place (scaled) wherever it fits, and elsewhere is moved just to the edge.
"""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import PLACE, SIZE, close_and_check_exit, main_window  # noqa: E402
from xsession import Failure, Session, run_check  # noqa: E402

# (what the row shows, screen, how the scale is asked for, the scale)
CASES = [
    ("100% on 1024x768: the designed place exactly", (1024, 768), None, 1),
    ("100% on 640x480: moved to the right and bottom edges", (640, 480), None, 1),
    ("150% by QT_SCALE_FACTOR on 1366x768: it fits", (1366, 768), "QT_SCALE_FACTOR", 1.5),
    ("150% by Xft.dpi on 1366x768: it fits", (1366, 768), "Xft.dpi", 1.5),
    ("150% by QT_SCALE_FACTOR on 1280x720: moved up", (1280, 720), "QT_SCALE_FACTOR", 1.5),
    ("200% by Xft.dpi on 1366x768: moved up", (1366, 768), "Xft.dpi", 2),
    ("200% by QT_SCALE_FACTOR on 1366x768: moved up", (1366, 768), "QT_SCALE_FACTOR", 2),
    ("200% by Xft.dpi on 640x480: moved to the top left", (640, 480), "Xft.dpi", 2),
    ("200% by QT_SCALE_FACTOR on 1920x1200: it fits", (1920, 1200), "QT_SCALE_FACTOR", 2),
]


def expected_place(screen, size, scale):
    """The designed place at the scale, moved back just far enough to keep `size` on screen."""
    return tuple(max(0, min(round(designed * scale), extent - side))
                 for designed, extent, side in zip(PLACE, screen, size))


def check_case(program_path, screen, by, scale):
    with Session("wyrmtally-scaling-test-", screen=f"{screen[0]}x{screen[1]}x24") as session:
        env = dict(session.env)
        if by == "QT_SCALE_FACTOR":
            env["QT_SCALE_FACTOR"] = str(scale)
        elif by == "Xft.dpi":
            session.x.run("xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                          "RESOURCE_MANAGER", f"Xft.dpi:\t{round(96 * scale)}\n")
        program = session.start(program_path, env=env)
        try:
            window = main_window(session.x, program)
            geometry = session.x.geometry(window)
            place, size = geometry["place"], geometry["size"]
            # Rounding at a fractional scale may take a pixel either way.
            designed = tuple(side * scale for side in SIZE)
            if any(abs(got - want) > 1 for got, want in zip(size, designed)):
                raise Failure(f"the window is {size}, expected {designed} at {scale:g}x")
            if place[0] < 0 or place[1] < 0 or place[0] + size[0] > screen[0] or \
                    place[1] + size[1] > screen[1]:
                raise Failure(f"the window, {size} at {place}, leaves the {screen} screen")
            want = expected_place(screen, size, scale)
            if any(abs(got - wanted) > (0 if scale == 1 else 1)
                   for got, wanted in zip(place, want)):
                raise Failure(f"the window is at {place}, expected {want}")
            close_and_check_exit(session.x, program, window)
        finally:
            program.stop()


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    results = [run_check(name, check_case, sys.argv[1], screen, by, scale)
               for name, screen, by, scale in CASES]
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
