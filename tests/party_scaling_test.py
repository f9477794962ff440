#!/usr/bin/env python3
"""The party sheet's window at 100%, 150% and 200%, on the screens the calculator's scaling
test tries.

Usage: party_scaling_test.py PARTY [CHECK...] [-k PATTERN], or party_scaling_test.py --list

For each row of tests/scaling_test.py, a private session with its own Xvfb of the row's size,
the scale asked for as a desktop asks for it, and a fresh PARTY: the window, as large as its
sheet asks but no larger than the screen, lies wholly on the screen, keeps its designed place
(scaled) wherever it fits, and elsewhere is moved just to the edge; under a window manager the
same holds for the window with its frame.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import close_and_check_exit  # noqa: E402
from scaling_test import CASES, framed, window_manager  # noqa: E402
from xsession import Check, Failure, Session, run, wait_until  # noqa: E402

CAPTION = "Wyrmtally party sheet"
PLACE = (120, 80)


def check_case(program_path, screen, by, scale, manager):
    with Session("wyrmtally-party-scaling-test-",
                 screen=f"{screen[0]}x{screen[1]}x24") as session, \
            window_manager(session, manager):
        env = dict(session.env)
        if by == "QT_SCALE_FACTOR":
            env["QT_SCALE_FACTOR"] = str(scale)
        elif by == "Xft.dpi":
            session.x.run("xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                          "RESOURCE_MANAGER", f"Xft.dpi:\t{round(96 * scale)}\n")
        program = session.start(program_path, env=env)
        try:
            window = wait_until(f"window captioned {CAPTION!r}",
                                lambda: session.x.visible_windows(CAPTION), program)[0]
            place, outer = framed(session.x, window, program, manager is not None)
            if place[0] < 0 or place[1] < 0 or place[0] + outer[0] > screen[0] or \
                    place[1] + outer[1] > screen[1]:
                raise Failure(f"the window, {outer} at {place}, leaves the {screen} screen")
            want = tuple(max(0, min(round(designed * scale), extent - side))
                         for designed, extent, side in zip(PLACE, screen, outer))
            if any(abs(got - wanted) > (0 if scale == 1 else 1)
                   for got, wanted in zip(place, want)):
                raise Failure(f"the window, {outer}, is at {place}, expected {want}")
            close_and_check_exit(session.x, program, window)
        finally:
            program.stop()


CHECKS = [Check(name, check_case, screen, by, scale, manager)
          for name, screen, by, scale, manager in CASES]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="PARTY"))
