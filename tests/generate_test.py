#!/usr/bin/python3
"""Generate on the built program, pressed every way a user can, with real X events and AT-SPI.

Usage: generate_test.py PROGRAM

In a private session (Xvfb, a D-Bus session bus and the accessibility bus on it), starts
PROGRAM once for each way of pressing, once for the held arrow and once for the long
messages, and reads the fields and panels from its accessibility tree:
- each way of pressing Generate (mouse, Tab and Space, the accessibility action, a click while
  another program has the focus) with a few texts typed into "Party size" and the focus left
  there gives what the mouse click gives;
- an up arrow held while Generate opens the error box steps no more once the box has closed;
- on a 1280 x 1024 screen, the error box over a long challenge rating lies on the screen and
  a mouse click on its OK button closes it.
Needs Debian's python3-pyatspi (hence the system Python).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspitree import application_of, control, panels, press, pyatspi, walk  # noqa: E402
from mainwindow import (BOX_CAPTION, FIRST_FIELD, GENERATE, GENERATE_NAME,  # noqa: E402
                        LEVEL_UP_ARROW, main_window)
from xsession import Failure, Session, die_with_parent, run, run_check, wait_until  # noqa: E402

WAYS = ("mouse", "Tab and Space", "accessibility action", "click into an inactive window")
# Typed into Party size: what the panels show then, and what the field is left holding. One
# program takes every row of a way, so each row's panels differ from the row's before it,
# and from the empty panels at start.
TYPED = [("0", {"Total XP:": "300", "For each:": "300"}, 1),
         ("150", {"Total XP:": "300", "For each:": "3"}, 99),
         ("abc", {"Total XP:": "300", "For each:": "300"}, 1)]
# Challenge ratings whose error message is longer than a screen holds unwrapped.
LONG_TEXTS = [("1,000 words", "word " * 1000), ("one word of 5,000 letters", "y" * 5000)]


class Running:
    """One copy of the program, its window and its accessibility tree."""

    def __init__(self, session, program_path):
        self.x = session.x
        self.program = session.start(program_path)
        try:
            self.window = main_window(self.x, self.program)
            self.app = wait_until("the program on the accessibility bus",
                                  lambda: application_of(self.program), self.program)
            self.focus_first_field()
        except BaseException:
            self.program.stop()
            raise

    def focus_first_field(self):
        self.x.click(self.window, *FIRST_FIELD)
        wait_until("keyboard focus on the main window", lambda: self.x.focus() == self.window,
                   self.program)

    def node(self, name):
        return control(self.app, name)

    def value(self, name):
        return self.node(name).queryValue().currentValue

    def active(self):
        frame = self.app.getChildAtIndex(0)
        return frame.getState().contains(pyatspi.STATE_ACTIVE)

    def panels(self):
        return panels(list(walk(self.app)))

    def boxes(self):
        return self.x.visible_windows(BOX_CAPTION)


def in_one_program(session, program_path, checks):
    """Runs each (name, check, arguments) on one copy of the program, started anew only after
    a check that failed, so that one fault does not spoil the checks after it."""
    running, results = None, []

    def run(check, arguments):
        nonlocal running
        if running is None:
            running = Running(session, program_path)
        else:
            running.focus_first_field()
        try:
            check(running, *arguments)
        except Failure:
            running.program.stop()
            running = None
            raise

    try:
        for name, check, arguments in checks:
            results.append(run_check(name, run, check, arguments))
    finally:
        if running is not None:
            running.program.stop()
    return results


def press_generate(running, way, session):
    x = running.x
    if way == "mouse":
        x.click(running.window, *GENERATE)
    elif way == "Tab and Space":
        x.keys("Tab", "Tab", "Tab", "Tab", "space")
    elif way == "accessibility action":
        press(running.node(GENERATE_NAME))
    else:
        other = subprocess.Popen(["xev", "-name", "other program"], env=session.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        try:
            window = wait_until("the other program's window",
                                lambda: x.visible_windows("other program"))[0]
            x.run("xdotool", "windowfocus", "--sync", str(window))
            wait_until("the focus on the other program", lambda: x.focus() == window)
            # Qt takes a moment to see its window inactive; a click before then is a plain one.
            wait_until("the main window inactive", lambda: not running.active(), running.program)
            x.click(running.window, *GENERATE)
        finally:
            other.kill()
            other.wait()


def check_way(running, session, way, typed, expected, left):
    running.x.keys("ctrl+a", "BackSpace")
    running.x.type(typed)
    press_generate(running, way, session)
    try:
        wait_until(f"the panels reading {expected}", lambda: running.panels() == expected,
                   running.program, timeout=3)
    except Failure:
        raise Failure(f"the panels read {running.panels()}, expected {expected}"
                      f"{'; an error box is open' if running.boxes() else ''}") from None
    if running.boxes():
        raise Failure("an error box is open")
    if running.value("Party size") != left:
        raise Failure(f"Party size is left at {running.value('Party size')}, not {left}")


def check_held_arrow(running):
    x = running.x
    x.keys("Tab", "Tab", "Tab")
    x.type("x")
    x.move(running.window, *LEVEL_UP_ARROW)
    x.run("xdotool", "mousedown", "1")
    try:
        # From the arrow's field, Tab three times reaches Generate.
        x.keys("Tab", "Tab", "Tab", "space")
        wait_until("the error box", running.boxes, running.program)
    finally:
        x.run("xdotool", "mouseup", "1")
    x.keys("Return")
    wait_until("the error box closing", lambda: not running.boxes(), running.program)
    closed = running.value("Party level")
    time.sleep(2.5)  # the repeat steps every 100 ms
    if running.value("Party level") != closed:
        raise Failure(f"Party level went on from {closed} to {running.value('Party level')} "
                      "after the error box closed")


def check_long_message(running, text):
    x = running.x
    x.keys("Tab", "Tab", "Tab", "ctrl+a")
    with x.clipboard(text):
        x.keys("ctrl+v")
    x.keys("Tab", "space")
    box = wait_until("the error box", running.boxes, running.program)[0]
    place, size = x.geometry(box)["place"], x.geometry(box)["size"]
    screen = x.screen_size()
    if place[0] < 0 or place[1] < 0 or place[0] + size[0] > screen[0] or \
            place[1] + size[1] > screen[1]:
        raise Failure(f"the error box, {size} at {place}, leaves the {screen} screen")
    ok = [node for node in walk(running.app)
          if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "OK"]
    if len(ok) != 1:
        raise Failure(f"{len(ok)} OK buttons in the program")
    extents = ok[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    centre = (extents.x + extents.width // 2, extents.y + extents.height // 2)
    if not (place[0] <= centre[0] < place[0] + size[0] and
            place[1] <= centre[1] < place[1] + size[1]):
        raise Failure(f"OK at {centre} lies outside the error box, {size} at {place}")
    x.click(box, centre[0] - place[0], centre[1] - place[1])
    wait_until("the error box closing after a click on OK", lambda: not running.boxes(),
               running.program)


def checks(program_path):
    with Session("wyrmtally-generate-test-", accessibility=True,
                 screen="1280x1024x24") as session:
        session.adopt()
        # One program for each way of pressing, one for the held arrow (it leaves the level
        # stepped) and one for the long messages.
        results = []
        for way in WAYS:
            results += in_one_program(session, program_path, [
                (f"{way}, {typed!r} typed", check_way, (session, way, typed, expected, left))
                for typed, expected, left in TYPED])
        results += in_one_program(session, program_path, [
            ("a held arrow stops at the error box", check_held_arrow, ())])
        results += in_one_program(session, program_path, [
            (f"an error box over {name} fits the screen", check_long_message, (text,))
            for name, text in LONG_TEXTS])
    return results


if __name__ == "__main__":
    sys.exit(run(checks))
