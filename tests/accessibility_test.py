#!/usr/bin/python3
"""The built program as a screen reader sees it: its accessibility tree over AT-SPI.

Usage: accessibility_test.py PROGRAM

Starts Xvfb and a private D-Bus session with the accessibility bus, starts PROGRAM with
accessibility on, drives it with real X key events, and reads names, roles, values, label
relations and texts from the tree. Needs Debian's python3-pyatspi (hence the system Python).
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import WAIT, Failure, Program, X, Xvfb, main_window, wait_until  # noqa: E402

INPUTS = [("Party size", "spin button"), ("Party level", "spin button"),
          ("Monster count", "spin button"), ("Challenge rating", "text")]
PANELS = [("Total XP:", "300"), ("For each:", "150")]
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


def check_inputs(tree):
    for name, role in INPUTS:
        found = [node for node in tree if node.name == name]
        if len(found) != 1 or found[0].getRoleName() != role:
            raise Failure(f"no single {role} named {name!r}: "
                          f"{[(n.name, n.getRoleName()) for n in found]}")
        if role == "spin button":
            value = found[0].queryValue()
            if (value.currentValue, value.minimumValue, value.maximumValue) != (1, 1, 99):
                raise Failure(f"{name} reads {value.currentValue} in "
                              f"{value.minimumValue}..{value.maximumValue}, expected 1 in 1..99")


def panels(pyatspi, tree):
    """The result panels by the label that names them, with their texts."""
    return {labelled_by(pyatspi, node): text_of(node) for node in tree
            if node.getRoleName() == "label" and labelled_by(pyatspi, node)}


def run(pyatspi, program_path, workdir):
    xvfb = Xvfb(workdir)
    program = None
    try:
        env = dict(os.environ, DISPLAY=xvfb.display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        x = X(xvfb.display, env)
        program = Program(program_path, [], env, workdir)
        window = main_window(x, program)
        app = wait_until("the program on the accessibility bus",
                         lambda: application(pyatspi, "Wyrmtally"), program)
        check_inputs(list(walk(app)))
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
        party = next(node for node in walk(app) if node.name == "Party size")
        if party.queryValue().currentValue != 2:
            raise Failure(f"Party size reads {party.queryValue().currentValue} after Up, not 2")
    finally:
        if program:
            program.stop()
        xvfb.stop()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside-session":
        # Run by dbus-run-session below, with the session bus ready.
        import pyatspi

        with tempfile.TemporaryDirectory(prefix="wyrmtally-a11y-test-") as workdir:
            bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(0.5)
                run(pyatspi, sys.argv[2], workdir)
            except Failure as failure:
                print(f"FAIL {failure}", flush=True)
                return 1
            finally:
                bus.terminate()
                bus.wait(WAIT)
        print("1 passed, 0 failed")
        return 0
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    try:
        return subprocess.run(["dbus-run-session", "--", sys.executable, __file__,
                               "--inside-session", sys.argv[1]], timeout=6 * WAIT).returncode
    except subprocess.TimeoutExpired:
        print("FAIL the accessibility check took too long", flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
