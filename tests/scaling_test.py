#!/usr/bin/env python3
"""The built program's window at 100%, 150% and 200%, on screens it fits and screens it does not.

Usage: scaling_test.py PROGRAM [CHECK...] [-k PATTERN], or scaling_test.py --list

For each row, a private session (tests/xsession.py) with its own Xvfb of the row's size, the
scale asked for as a desktop asks for it (QT_SCALE_FACTOR, or Xft.dpi among the X resources),
and a fresh PROGRAM: the window is the designed size at that scale, lies wholly on the screen,
keeps its designed place (scaled) wherever it fits, and elsewhere is moved just to the edge;
under a window manager (openbox) the same holds for the window with its frame.
"""

import contextlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import close_and_check_exit  # noqa: E402
from mainwindow import PLACE, SIZE, main_window  # noqa: E402
from xsession import (Check, Failure, Session, die_with_parent, run,  # noqa: E402
                      wait_steady, wait_until)

# (what the row shows, screen, how the scale is asked for, the scale, the window manager)
CASES = [
    ("100% on 1024x768: the designed place exactly", (1024, 768), None, 1, None),
    ("100% on 640x480: moved to the right and bottom edges", (640, 480), None, 1, None),
    ("150% by QT_SCALE_FACTOR on 1366x768: it fits", (1366, 768), "QT_SCALE_FACTOR", 1.5, None),
    ("150% by Xft.dpi on 1366x768: it fits", (1366, 768), "Xft.dpi", 1.5, None),
    ("150% by QT_SCALE_FACTOR on 1280x720: moved up", (1280, 720), "QT_SCALE_FACTOR", 1.5, None),
    ("200% by Xft.dpi on 1366x768: moved up", (1366, 768), "Xft.dpi", 2, None),
    ("200% by QT_SCALE_FACTOR on 1366x768: moved up", (1366, 768), "QT_SCALE_FACTOR", 2, None),
    ("200% by Xft.dpi on 640x480: moved to the top left", (640, 480), "Xft.dpi", 2, None),
    ("200% by QT_SCALE_FACTOR on 1920x1200: it fits", (1920, 1200), "QT_SCALE_FACTOR", 2, None),
    # A window manager's frame is known only once the window is mapped.
    ("openbox, 100% on 1024x768: the frame at the designed place", (1024, 768), None, 1,
     "openbox"),
    ("openbox, 100% on 640x480: the frame moved to the edges", (640, 480), None, 1, "openbox"),
    ("openbox, 200% by Xft.dpi on 1366x768: the frame moved up", (1366, 768), "Xft.dpi", 2,
     "openbox"),
]


def expected_place(screen, size, scale):
    """The designed place at the scale, moved back just far enough to keep `size` on screen."""
    return tuple(max(0, min(round(designed * scale), extent - side))
                 for designed, extent, side in zip(PLACE, screen, size))


@contextlib.contextmanager
def window_manager(session, name):
    if name is None:
        yield
        return
    manager = subprocess.Popen([name, "--sm-disable"], env=session.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    try:
        # A window manager that follows the EWMH names itself on the root window once it runs.
        wait_until(f"{name} managing the screen", lambda: session.x.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout.count("window id"))
        yield
    finally:
        manager.kill()
        manager.wait()


def framed(x, window, program, managed):
    """(place, size) of the window with its frame, once a window manager has framed it."""
    if not managed:
        geometry = x.geometry(window)
        return geometry["place"], geometry["size"]

    def extents():
        found = x.properties(window, "_NET_FRAME_EXTENTS")["_NET_FRAME_EXTENTS"]
        return [int(word) for word in found] if found else None
    left, right, top, bottom = wait_until("the window's frame", extents, program)
    # The window may still be moving to where its frame fits.
    geometry = wait_steady("the window at rest in its frame", lambda: x.geometry(window), 0.3,
                           program)
    (client_x, client_y), (width, height) = geometry["place"], geometry["size"]
    return (client_x - left, client_y - top), (width + left + right, height + top + bottom)


def check_case(program_path, screen, by, scale, manager):
    with Session("wyrmtally-scaling-test-", screen=f"{screen[0]}x{screen[1]}x24") as session, \
            window_manager(session, manager):
        env = dict(session.env)
        if by == "QT_SCALE_FACTOR":
            env["QT_SCALE_FACTOR"] = str(scale)
        elif by == "Xft.dpi":
            session.x.run("xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                          "RESOURCE_MANAGER", f"Xft.dpi:\t{round(96 * scale)}\n")
        program = session.start(program_path, env=env)
        try:
            window = main_window(session.x, program)
            size = session.x.geometry(window)["size"]
            # Rounding at a fractional scale may take a pixel either way.
            designed = tuple(side * scale for side in SIZE)
            if any(abs(got - want) > 1 for got, want in zip(size, designed)):
                raise Failure(f"the window is {size}, expected {designed} at {scale:g}x")
            place, outer = framed(session.x, window, program, manager is not None)
            if place[0] < 0 or place[1] < 0 or place[0] + outer[0] > screen[0] or \
                    place[1] + outer[1] > screen[1]:
                raise Failure(f"the window, {outer} at {place}, leaves the {screen} screen")
            want = expected_place(screen, outer, scale)
            if any(abs(got - wanted) > (0 if scale == 1 else 1)
                   for got, wanted in zip(place, want)):
                raise Failure(f"the window is at {place}, expected {want}")
            close_and_check_exit(session.x, program, window)
        finally:
            program.stop()


CHECKS = [Check(name, check_case, screen, by, scale, manager)
          for name, screen, by, scale, manager in CASES]


if __name__ == "__main__":
    sys.exit(run(CHECKS))
