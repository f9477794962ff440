#!/usr/bin/python3
"""The built program as a screen reader sees it: its accessibility tree over AT-SPI.

Usage: accessibility_test.py PROGRAM

In a private session (Xvfb, a D-Bus session bus and the accessibility bus on it), starts
PROGRAM with accessibility on, drives it with real X key events, and reads names, roles, values, label
relations and texts from the tree. Needs Debian's python3-pyatspi (hence the system Python).
"""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import main_window  # noqa: E402
from xsession import Failure, Session, wait_until  # noqa: E402

# Roles go by pyatspi's constants: AT-SPI renames roles between versions ("push button" is
# "button" from 2.56 on), while their values stay.
INPUTS = [("Party size", "ROLE_SPIN_BUTTON"), ("Party level", "ROLE_SPIN_BUTTON"),
          ("Monster count", "ROLE_SPIN_BUTTON"), ("Challenge rating", "ROLE_TEXT")]
PANELS = [("Total XP:", "300"), ("For each:", "150")]
# What the captions read as: the block captions are hidden, each field's short caption stands
# for the field's name.
CAPTIONS = sorted([name for name, _ in INPUTS] + [label for label, _ in PANELS] +
                  ["1/8=0.125 1/6=0.166 ", "1/4=0.25 1/3=0.33 1/2=0.5"])
FIRST_FIELD = (36, 35)


def application(pyatspi, name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def labelled_by(pyatspi, node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def showing(pyatspi, node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def check_inputs(pyatspi, tree):
    for name, role in INPUTS:
        found = [node for node in tree
                 if node.name == name and node.getRole() == getattr(pyatspi, role)]
        if len(found) != 1:
            raise Failure(f"no single {role} named {name!r}: "
                          f"{[(n.name, n.getRoleName()) for n in tree if n.name == name]}")
        if labelled_by(pyatspi, found[0]) != name:
            raise Failure(f"{name} is labelled by {labelled_by(pyatspi, found[0])!r}, "
                          "not by its caption standing for its name")
        if role == "ROLE_SPIN_BUTTON":
            value = found[0].queryValue()
            if (value.currentValue, value.minimumValue, value.maximumValue) != (1, 1, 99):
                raise Failure(f"{name} reads {value.currentValue} in "
                              f"{value.minimumValue}..{value.maximumValue}, expected 1 in 1..99")


def panels(pyatspi, tree):
    """The result panels by the label that names them, with their texts."""
    return {labelled_by(pyatspi, node): text_of(node) for node in tree
            if node.getRole() == pyatspi.ROLE_LABEL and labelled_by(pyatspi, node)}


def run(pyatspi, session, program_path):
    x = session.x
    program = session.start(program_path)
    try:
        window = main_window(x, program)
        app = wait_until("the program on the accessibility bus",
                         lambda: application(pyatspi, "Wyrmtally"), program)
        check_inputs(pyatspi, list(walk(app)))
        captions = sorted(node.name for node in walk(app) if showing(pyatspi, node) and
                          node.getRole() == pyatspi.ROLE_LABEL and not labelled_by(pyatspi, node))
        if captions != CAPTIONS:
            raise Failure(f"the captions read {captions}, expected {CAPTIONS}")
        if panels(pyatspi, list(walk(app))) != {label: "" for label, _ in PANELS}:
            raise Failure(f"the panels are not empty and named by their labels at start: "
                          f"{panels(pyatspi, list(walk(app)))}")
        # A party of 2 at level 1 against one monster of CR 1, typed and pressed by key.
        x.click(window, *FIRST_FIELD)
        wait_until("keyboard focus on the main window", lambda: x.focus() == window, program)
        x.keys("Up", "Tab", "Tab", "Tab", "Tab", "space")
        expected = dict(PANELS)
        wait_until(f"the panels reading {expected}",
                   lambda: panels(pyatspi, list(walk(app))) == expected, program)
        party = next(node for node in walk(app)
                     if node.name == "Party size" and node.getRole() == pyatspi.ROLE_SPIN_BUTTON)
        if party.queryValue().currentValue != 2:
            raise Failure(f"Party size reads {party.queryValue().currentValue} after Up, not 2")
    finally:
        program.stop()


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        with Session("wyrmtally-a11y-test-", accessibility=True) as session:
            session.adopt()
            import pyatspi

            run(pyatspi, session, sys.argv[1])
    except Failure as failure:
        print(f"FAIL {failure}", flush=True)
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
