#!/usr/bin/python3
"""The party sheet's program as a screen reader sees it, and beside the calculator.

Usage: party_accessibility_test.py PARTY CALCULATOR [CHECK...] [-k PATTERN], or
       party_accessibility_test.py --list

In a private session (Xvfb, a D-Bus session bus and the accessibility bus on it), starts PARTY
with accessibility on, drives it with real X key and mouse events, and reads names, roles and
texts from its accessibility tree: each row's fields named by their row, and the sheet's
encounter and share for a uniform party against one group, which must be CALCULATOR's "Total
XP:" and "For each:" for the same party size, level, count and CR, its error box's message
included. Needs Debian's python3-pyatspi (hence the system Python).
"""

import contextlib
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspitree import application_of, pyatspi, showing, walk  # noqa: E402
from generate_test import Running  # noqa: E402
from mainwindow import PANEL_LABELS  # noqa: E402
from xsession import Check, Failure, Group, Session, run, wait_until  # noqa: E402

CAPTION = "Wyrmtally party sheet"
# How long the sheet waits for the typing to pause, with room for a loaded machine.
PAUSE = 0.7
RESULT_WAIT = 4.0

# (party size, level, monster count, CR) for the identity: the calculator's own edge cases,
# a refused text and the first total past 32 bits, then a few drawn at random.
FIXED = [(4, 5, 1, "5"), (7, 1, 2, "1"), (3, 1, 1, "0.33"), (2, 3, 4, "x"),
         (1, 1, 99, "108"), (5, 8, 3, "4.5")]
RATINGS = ["0.125", "0.7", "4.0000001", "1e1", "-2", ".5", "20", "2.5 "]


def type_text(x, text):
    """Types `text`, also one that xdotool would take for an option."""
    if text.startswith("-"):
        x.keys("minus")
        text = text[1:]
    if text:
        x.type(text)


class Sheet:
    """One copy of the party sheet's program, its window and its accessibility tree."""

    def __init__(self, session, program_path):
        self.session, self.x = session, session.x
        self.program = session.start(program_path)
        try:
            windows = wait_until(f"window captioned {CAPTION!r}",
                                 lambda: session.x.visible_windows(CAPTION), self.program)
            self.window = windows[0]
            self.app = wait_until("the program on the accessibility bus",
                                  lambda: application_of(self.program), self.program)
        except BaseException:
            self.program.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.program.stop()

    def nodes(self, name=None, description=None):
        return [node for node in walk(self.app) if showing(node) and
                (name is None or node.name == name) and
                (description is None or node.description == description)]

    def node(self, name):
        found = [node for node in self.nodes(name) if node.getRole() != pyatspi.ROLE_LABEL]
        if len(found) != 1:
            raise Failure(f"{len(found)} controls named {name!r}, expected one")
        return found[0]

    def click(self, node):
        """A click in the middle of the node, as a person clicks it."""
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        point = (extents.x + extents.width // 2, extents.y + extents.height // 2)
        self.x.run("xdotool", "mousemove", str(point[0]), str(point[1]))
        wait_until(f"the pointer on {node.name!r}", lambda: self.x.pointer() == point,
                   self.program)
        self.x.run("xdotool", "click", "1")

    def type_into(self, name, text):
        self.click(self.node(name))
        self.x.keys("ctrl+a", "BackSpace")
        type_text(self.x, text)

    def result(self, description):
        found = self.nodes(description=description)
        return found[0].name if found else None


def party_size(sheet):
    return len([n for n in walk(sheet.app) if showing(n) and n.getRole() == pyatspi.ROLE_SPIN_BUTTON
                and n.name.startswith("Level of ")])


def sheet_answer(sheet, party, level, monsters, rating):
    """What the sheet shows for a uniform party: (encounter, share), or its message."""
    while party_size(sheet) < party:
        sheet.click(sheet.node("Add a character"))
        wait_until("the new row", lambda: party_size(sheet) > 0, sheet.program)
    while party_size(sheet) > party:
        before = party_size(sheet)
        sheet.click(sheet.node(f"Remove character {before}"))
        wait_until("the row removed", lambda: party_size(sheet) < before, sheet.program)
    for n in range(1, party + 1):
        sheet.type_into(f"Level of character {n}", str(level))
    sheet.type_into("Count of group 1", str(monsters))
    sheet.type_into("CR of group 1", rating)
    sheet.x.keys("Tab")  # leaves the CR, as the calculator's Generate leaves its field
    time.sleep(PAUSE)

    def shown():
        encounter = sheet.result("Encounter of character 1")
        share = sheet.result("Share of character 1")
        if encounter and share:
            return encounter, share
        failed = [n.name for n in sheet.nodes() if n.getRole() == pyatspi.ROLE_LABEL and
                  n.name.endswith(".") and n.description == n.name]
        return failed[0] if failed else None

    return wait_until("the sheet's result", shown, sheet.program, timeout=RESULT_WAIT)


def calculator_answer(running, party, level, monsters, rating):
    """What the calculator shows: ("Total XP:", "For each:"), or its error box's message."""
    x = running.x
    running.focus_first_field()
    x.keys("ctrl+a", "BackSpace")
    x.type(str(party))
    for text in (str(level), str(monsters), rating):
        x.keys("Tab", "ctrl+a", "BackSpace")
        type_text(x, text)
    x.keys("Tab", "space")

    def shown():
        alerts = [n for n in walk(running.app) if n.getRole() == pyatspi.ROLE_ALERT and showing(n)]
        if alerts:
            return alerts[0].description
        panels = running.panels()
        if all(panels.get(label) for label in PANEL_LABELS):
            return tuple(panels[label] for label in PANEL_LABELS)
        return None

    answer = wait_until("the calculator's result", shown, running.program, timeout=RESULT_WAIT)
    if isinstance(answer, str):
        x.keys("Return")
        wait_until("the error box closing", lambda: not running.boxes(), running.program)
    return answer


@contextlib.contextmanager
def both_programs(party_path, calculator_path):
    session = Session("wyrmtally-party-a11y-test-", accessibility=True)
    with session:
        session.adopt()
        with Sheet(session, party_path) as sheet, Running(session, calculator_path) as calc:
            yield session, sheet, calc


def check_names(_party, _calculator, both):
    """Catches rows a screen reader cannot tell apart: each field is named by its row, by
    the character's name once it has one, and a level is a spin button."""
    _, sheet, _ = both
    sheet.type_into("Name of character 2", "Aria")
    wait_until("Level of Aria", lambda: sheet.nodes("Level of Aria"), sheet.program)
    for name, role in [("Level of character 1", pyatspi.ROLE_SPIN_BUTTON),
                       ("Level of Aria", pyatspi.ROLE_SPIN_BUTTON),
                       ("XP of Aria", pyatspi.ROLE_TEXT),
                       ("Count of group 1", pyatspi.ROLE_SPIN_BUTTON),
                       ("CR of group 1", pyatspi.ROLE_TEXT)]:
        node = sheet.node(name)
        if node.getRole() != role:
            raise Failure(f"{name} reads as {node.getRoleName()}")
    sheet.type_into("Name of character 2", "")


def check_identity(_party, _calculator, both):
    """Catches a sheet whose arithmetic or errors part from the calculator's: a uniform party
    against one group gives the calculator's total as each encounter and its share."""
    _, sheet, calc = both
    seed = random.randrange(1 << 30)
    draw = random.Random(seed)
    cases = FIXED + [(draw.randint(1, 6), draw.randint(1, 99), draw.randint(1, 99),
                      draw.choice(RATINGS)) for _ in range(4)]
    wrong = []
    for case in cases:
        expected = calculator_answer(calc, *case)
        got = sheet_answer(sheet, *case)
        if got != expected:
            wrong.append(f"{case}: the calculator {expected}, the sheet {got}")
    if wrong:
        raise Failure(f"(random cases' seed {seed}) " + "; ".join(wrong))


CHECKS = [
    Group(both_programs, [Check("each row's fields named by their row", check_names),
                          Check("a uniform sheet gives the calculator's results",
                                check_identity)], anew=True),
]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="PARTY CALCULATOR"))
