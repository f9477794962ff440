#!/usr/bin/python3
"""Generate on the built program, pressed every way a user can, with real X events and AT-SPI.

Usage: generate_test.py PROGRAM [CHECK...] [-k PATTERN], or generate_test.py --list

In a private session (Xvfb, a D-Bus session bus and the accessibility bus on it), starts
PROGRAM once for each way of pressing, once for the held arrow and once for the long
messages, and reads the fields and panels from its accessibility tree:
- each way of pressing Generate (mouse, Tab and Space, the accessibility action, a click while
  another program has the focus) with a few texts typed into "Party size" and the focus left
  there gives what the mouse click gives;
- an up arrow held while Generate opens the error box steps no more once the box has closed;
- on a 1280 x 1024 screen, the error box over a long challenge rating lies on the screen and
  a mouse click on its OK button closes it;
- text dropped from another program (a GTK window) onto a field the user is not in, and a
  screen reader's edit of such a field, clamp it at once, so Generate never reads a value
  outside 1 to 99.
Needs Debian's python3-pyatspi (hence the system Python).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspitree import application_of, control, panels, press, pyatspi, walk  # noqa: E402
from mainwindow import (BOX_CAPTION, FIRST_FIELD, GENERATE, GENERATE_NAME,  # noqa: E402
                        LEVEL_UP_ARROW, MONSTERS, PARTY, RATING, main_window, panels_reading)
from xsession import (Check, Failure, Group, Session, die_with_parent, run,  # noqa: E402
                      wait_until)

WAYS = ("mouse", "Tab and Space", "accessibility action", "click into an inactive window")
# Typed into Party size: what the panels show then, and what the field is left holding. One
# program takes every row of a way, so each row's panels differ from the row's before it,
# and from the empty panels at start.
TYPED = [("0", panels_reading("300", "300"), 1),
         ("150", panels_reading("300", "3"), 99),
         ("abc", panels_reading("300", "300"), 1)]
# Edits from outside the program into a field the user is not in (the focus is in Challenge
# rating), each followed by Generate through its Press action: (how, field, text, where a
# drop lands in the field, the challenge rating set first, what the field then holds, the
# panels). The fields start each row at 1; each row's own rating keeps its panels apart from
# the row's before. Each row says what it caught before fields clamped such edits.
AFTER_ONE = 0
BEFORE_ONE = -1  # the pointer's offset from the field's text point, left of its "1"
DROP, SCREEN_READER = "dropped from another program", "set by a screen reader"
OUTSIDE = [
    # a negative share: 300 / -300
    (DROP, "Party size", "-", BEFORE_ONE, "1", 1, ("300", "300")),
    # a negative total: -600 / -600
    (DROP, "Monster count", "-", BEFORE_ONE, "2", 1, ("600", "600")),
    # 100 monsters: 90000
    (DROP, "Monster count", "00", AFTER_ONE, "3", 99, ("89100", "89100")),
    # the "Division by zero." box
    (SCREEN_READER, "Party size", "0", None, "4", 1, ("1362", "1362")),
    # a share of -378
    (SCREEN_READER, "Party size", "-7", None, "5", 1, ("2652", "2652")),
    # -12150 / -12150
    (SCREEN_READER, "Monster count", "-3", None, "6", 1, ("4050", "4050")),
    # level 150: an award of 1
    (SCREEN_READER, "Party level", "150", None, "95", 99, ("28482", "28482")),
]
# Where a drop lands: the text point of each field the rows drop on.
DROP_POINTS = {"Party size": PARTY, "Monster count": MONSTERS}
# Where the drag source stands: clear of the main window.
DRAG_SOURCE = (40, 40)
# Challenge ratings whose error message is longer than a screen holds unwrapped.
LONG_TEXTS = [("1,000 words", "word " * 1000), ("one word of 5,000 letters", "y" * 5000)]


class Running:
    """One copy of the program, its window and its accessibility tree."""

    def __init__(self, session, program_path):
        self.session, self.x = session, session.x
        self.program = session.start(program_path)
        try:
            self.window = main_window(self.x, self.program)
            self.app = wait_until("the program on the accessibility bus",
                                  lambda: application_of(self.program), self.program)
        except BaseException:
            self.program.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.program.stop()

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

    def wait_panels(self, expected):
        """Waits for the panels to read `expected`, as soon after a press as a user looks."""
        try:
            wait_until(f"the panels reading {expected}", lambda: self.panels() == expected,
                       self.program, timeout=3)
        except Failure:
            raise Failure(f"the panels read {self.panels()}, expected {expected}"
                          f"{'; an error box is open' if self.boxes() else ''}") from None


def in_one_program(checks):
    """Runs each (name, check, arguments) on one copy of the program, started anew only after
    a check that failed, so that one fault does not spoil the checks after it. Each check
    starts with the focus in the first field, as the program starts."""
    def on_the_program(_program_path, _session, running, check, *arguments):
        running.focus_first_field()
        check(running, *arguments)

    return Group(lambda program_path, session: Running(session, program_path),
                 [Check(name, on_the_program, check, *arguments)
                  for name, check, arguments in checks], anew=True)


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


def check_way(running, way, typed, expected, left):
    running.x.keys("ctrl+a", "BackSpace")
    running.x.type(typed)
    press_generate(running, way, running.session)
    running.wait_panels(expected)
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


def drag_text(running, session, text, field, offset):
    """Drags `text` from another program's window and drops it into `field`, as a person
    does with the mouse: press, a few moves, release over the target."""
    x = running.x
    source = session.start("/usr/bin/python3", [
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "dragsource.py"), text,
        *map(str, DRAG_SOURCE)], host=True)
    try:
        window = wait_until("the drag source's window", lambda: x.visible_windows("drag source"),
                            source)[0]
        x.move(window, 30, 30)
        x.run("xdotool", "mousedown", "1")
        try:
            target = DROP_POINTS[field]
            target = (target[0] + (0 if offset == AFTER_ONE else -17), target[1])
            # Past the drag threshold first, then over the main window in steps, so that each
            # toolkit sees the drag move as a hand moves it.
            x.run("xdotool", "mousemove_relative", "--sync", "20", "20")
            for fraction in (0.5, 0.9, 1.0):
                place = x.geometry(running.window)["place"]
                here = x.pointer()
                goal = (place[0] + target[0], place[1] + target[1])
                step = (round(here[0] + (goal[0] - here[0]) * fraction),
                        round(here[1] + (goal[1] - here[1]) * fraction))
                x.run("xdotool", "mousemove", "--sync", *map(str, step))
                time.sleep(0.15)
        finally:
            x.run("xdotool", "mouseup", "1")
        time.sleep(0.3)
    finally:
        source.stop()


def check_outside_edit(running, how, field, text, offset, rating, holds, expected):
    # The fields at 1, the row's rating set, and the focus in Challenge rating.
    for name in ("Party size", "Party level", "Monster count"):
        running.node(name).queryValue().currentValue = 1
    running.node("Challenge rating").queryEditableText().setTextContents(rating)
    running.x.click(running.window, *RATING)
    if how == DROP:
        drag_text(running, running.session, text, field, offset)
    else:
        running.node(field).queryEditableText().setTextContents(text)
    wait_until(f"{field} holding {holds}", lambda: running.value(field) == holds,
               running.program, timeout=3)
    press(running.node(GENERATE_NAME))
    running.wait_panels(panels_reading(*expected))


# One program for each way of pressing, one for the held arrow (it leaves the level stepped)
# and one for the long messages.
CHECKS = [Group(lambda _program_path: Session("wyrmtally-generate-test-", accessibility=True,
                                              screen="1280x1024x24").adopt(), [
    *[in_one_program([(f"{way}, {typed!r} typed", check_way, (way, typed, expected, left))
                      for typed, expected, left in TYPED])
      for way in WAYS],
    in_one_program([("a held arrow stops at the error box", check_held_arrow, ())]),
    in_one_program([(f"an error box over {name} fits the screen", check_long_message, (text,))
                    for name, text in LONG_TEXTS]),
    in_one_program([(f"{text!r} {how} into {field}", check_outside_edit, (how, field, text, *row))
                    for how, field, text, *row in OUTSIDE]),
])]


if __name__ == "__main__":
    sys.exit(run(CHECKS))
