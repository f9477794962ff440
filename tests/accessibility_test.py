#!/usr/bin/python3
"""The built program as a screen reader sees it: its accessibility tree over AT-SPI.

Usage: accessibility_test.py PROGRAM [CHECK...] [-k PATTERN], or accessibility_test.py --list

In a private session (Xvfb, a D-Bus session bus and the accessibility bus on it), starts
PROGRAM with accessibility on, drives it with real X key events, and reads names, roles, values, label
relations and texts from the tree. Needs Debian's python3-pyatspi (hence the system Python).
"""

import contextlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspitree import (application, control, labelled_by, panels, pyatspi,  # noqa: E402
                       showing, text_of, walk)
from mainwindow import (APP_NAME, CAPTION, CAPTIONS, FIELDS, FIRST_FIELD,  # noqa: E402
                        PANEL_LABELS, RATING, main_window)
from xsession import Check, Failure, Group, Session, run, wait_until  # noqa: E402

# What the panels read after Up in Party size and Generate: a party of 2 at level 1 against
# one monster of CR 1.
PANELS = dict(zip(PANEL_LABELS, ["300", "150"]))
# A rating pasted with a NUL inside, and what AT-SPI reads of it: a visible stand-in of one code
# unit, since a D-Bus string would end at the NUL.
PASTED, READ = "1\x002", "1\u24002"
REFUSED = "'{}' is not a valid floating point value."


def check_inputs(tree):
    for name, role in FIELDS:
        found = [node for node in tree
                 if node.name == name and node.getRole() == getattr(pyatspi, role)]
        if len(found) != 1:
            raise Failure(f"no single {role} named {name!r}: "
                          f"{[(n.name, n.getRoleName()) for n in tree if n.name == name]}")
        if labelled_by(found[0]) != name:
            raise Failure(f"{name} is labelled by {labelled_by(found[0])!r}, "
                          "not by its caption standing for its name")
        if role == "ROLE_SPIN_BUTTON":
            value = found[0].queryValue()
            if (value.currentValue, value.minimumValue, value.maximumValue) != (1, 1, 99):
                raise Failure(f"{name} reads {value.currentValue} in "
                              f"{value.minimumValue}..{value.maximumValue}, expected 1 in 1..99")


@contextlib.contextmanager
def on_the_bus(program_path, session):
    """The program started, its main window and its application on the accessibility bus."""
    program = session.start(program_path)
    try:
        window = main_window(session.x, program)
        yield program, window, wait_until("the program on the accessibility bus",
                                          lambda: application(APP_NAME), program)
    finally:
        program.stop()


def check_tree(program_path, session):
    x = session.x
    with on_the_bus(program_path, session) as (program, window, app):
        # A window, as inspectors and screen readers expect the top of a program to be.
        frame = app.getChildAtIndex(0)
        if (frame.getRole(), frame.name) != (pyatspi.ROLE_FRAME, CAPTION):
            raise Failure(f"the program's window reads as {frame.getRoleName()} "
                          f"{frame.name!r}, expected a frame named {CAPTION!r}")
        check_inputs(list(walk(app)))
        captions = sorted(node.name for node in walk(app) if showing(node) and
                          node.getRole() == pyatspi.ROLE_LABEL and not labelled_by(node))
        if captions != CAPTIONS:
            raise Failure(f"the captions read {captions}, expected {CAPTIONS}")
        if panels(list(walk(app))) != {label: "" for label in PANEL_LABELS}:
            raise Failure(f"the panels are not empty and named by their labels at start: "
                          f"{panels(list(walk(app)))}")
        # A party of 2 at level 1 against one monster of CR 1, typed and pressed by key.
        x.click(window, *FIRST_FIELD)
        wait_until("keyboard focus on the main window", lambda: x.focus() == window, program)
        x.keys("Up", "Tab", "Tab", "Tab", "Tab", "space")
        wait_until(f"the panels reading {PANELS}",
                   lambda: panels(list(walk(app))) == PANELS, program)
        party = next(node for node in walk(app)
                     if node.name == "Party size" and node.getRole() == pyatspi.ROLE_SPIN_BUTTON)
        if party.queryValue().currentValue != 2:
            raise Failure(f"Party size reads {party.queryValue().currentValue} after Up, not 2")


def check_stand_ins(program_path, session):
    x = session.x
    with on_the_bus(program_path, session) as (program, window, app):
        x.click(window, *RATING)
        x.keys("ctrl+a")
        with x.clipboard(PASTED):
            x.keys("ctrl+v")
        rating = control(app, "Challenge rating")
        wait_until("the pasted rating", lambda: rating.queryText().characterCount == 3, program)
        if text_of(rating) != READ:
            raise Failure(f"Challenge rating reads {text_of(rating)!r}, not {READ!r}")
        x.keys("Tab", "space")
        box = wait_until("the error box", lambda: [
            n for n in walk(app) if n.getRole() == pyatspi.ROLE_ALERT and showing(n)], program)
        # As an alert, and in its text where the box is reviewed.
        read = [box[0].description] + [text_of(node) for node in walk(box[0])
                                       if node.getRole() == pyatspi.ROLE_TEXT]
        if read != [REFUSED.format(READ)] * 2:
            raise Failure(f"the error box reads {read!r}, not {REFUSED.format(READ)!r}")
        # The box itself, and what it copies, keep the text as it was.
        x.keys("ctrl+c")
        copied = wait_until("the copied message", lambda: x.run(
            "xclip", "-out", "-selection", "clipboard", check=False).stdout, program)
        if copied != REFUSED.format(PASTED):
            raise Failure(f"the box copies {copied!r}")
        x.keys("Return")


CHECKS = [Group(lambda _program_path: Session("wyrmtally-a11y-test-", accessibility=True).adopt(),
                [Check("the tree a screen reader reads", check_tree),
                 Check("a NUL pasted into the rating", check_stand_ins)])]


if __name__ == "__main__":
    sys.exit(run(CHECKS))
