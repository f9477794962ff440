#!/usr/bin/env python3
"""The Windows program as a Windows screen reader meets it: through UI Automation, under Wine.

Usage: uia_test.py --packages DIR --probe PROBE.exe --client UIACLIENT.exe --source-test EXE
                  [CHECK...] [-k PATTERN], or uia_test.py --list

The program runs from the portable zip in DIR. uiaclient.exe reads its window through UI
Automation's client API: the four fields by name and control type, then, after real key and
mouse events (xdotool) enter a party and press Generate, the panels' numbers; and a screen
reader's edit through the value pattern of a field the user is not in, then Generate (Wine
10's client sets no value: the test says so, and leaves those rows to a client that can). The
notification that tells a screen reader the results is seen in Wine's own report of
UiaRaiseNotificationEvent: Wine 10 takes the call and passes no event on, so no client can
listen for it there. That the provider the notification is raised on is the window's own
element to a client, eventsource_test.exe checks, run beside the program's DLLs.

The party sheet's program is read the same way, from the same zip: its window found by its
caption, each row's fields by the names the AT-SPI test reads on Debian ("Name of character
1", "Level of Aria" once the name is typed, "CR of group 1"), each row's results by their
descriptions, and a notification once after each pause in the typing, with the new result of
the character edited; then its close, with exit code 0. An edit of its level through the
value pattern is tried as the calculator's fields are.

Why Wine 10 sets and reads no value: its UiaGetPropertyValue has no type for the value
pattern's Value (30045) and returns none; its COM client's GetCurrentPattern and
GetCurrentPatternAs are stubs (E_NOTIMPL), and the flat UiaGetPatternProvider and
ValuePattern_SetValue are unimplemented exports, so no client reaches Qt's value provider.

It needs Wine 10 (Debian 13): Wine 8 has no notification event, and its client cannot walk
Qt's tree. Everything runs in a private Wine prefix on a private Xvfb; every wait is bounded.
"""

import argparse
import contextlib
import glob
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from mainwindow import (CAPTION, GENERATE, GENERATE_NAME, LEVEL, MONSTERS, PARTY,  # noqa: E402
                        RATING)
from windowtexts import results_said  # noqa: E402
from wine_app_test import (PARTY_CAPTION, Probe, Wine, WineProgram, close_party_sheet,  # noqa: E402
                           party_form, unpack_portable, wait, xdotool)
from xsession import Check, Failure, Group, Session, run  # noqa: E402

# UI Automation's control type ids.
SPINNER, EDIT, TEXT, BUTTON = 50016, 50004, 50020, 50000
FIELDS = [("Party size", SPINNER, PARTY), ("Party level", SPINNER, LEVEL),
          ("Monster count", SPINNER, MONSTERS), ("Challenge rating", EDIT, RATING)]
# What a run enters, and what the panels and the notification must then say.
RUNS = [
    (("4", "5", "2", "5"), "3000", "750"),
    # A second press raises a second notification, with the new share.
    (("2", "5", "2", "5"), "3000", "1500"),
]
NOTIFICATION = re.compile(r'UiaRaiseNotificationEvent \((\w+), (\d+), (\d+), L"(.*)", L"(.*)"\)')
# Kind, processing and whether an activity id is given, by who raises it: the program itself
# where Qt's bridge passes no announcement on (ActionCompleted, ImportantMostRecent), or Qt's
# own bridge from Qt 6.8 on, for an assertive announcement (Other, ImportantAll).
RAISED = {(2, 1, True), (4, 0, False)}
# A screen reader's edit through the value pattern into a field the user is not in (the focus
# is in Challenge rating), then Generate: (field, text, the challenge rating typed first, the
# panels). The other fields are at 1; each row's rating keeps its panels apart from the row's
# before. Each row says what it would show if the field took the text unclamped.
SET_VALUES = [
    # the "Division by zero." box
    ("Party size", "0", "4", ("1362", "1362")),
    # level 150: an award of 1
    ("Party level", "150", "95", ("28482", "28482")),
    # -12150 / -12150
    ("Monster count", "-3", "6", ("4050", "4050")),
]
# uiaclient's exit code when the system has the value pattern's functions only as stubs.
STUB = 3
# Wine reports the calls of its stubs on the fixme channel.
TRACE = "-all,fixme+uiautomation"


class Element:
    def __init__(self, line):
        (depth, kind, focused, pattern, self.name, value, bounds,
         self.description) = line.split("\t")
        self.depth, self.type, self.focused = int(depth), int(kind), focused == "1"
        self.writable = pattern == "0"
        self.value = None if value == "-" else value
        # Left, top, width and height on the screen, or None.
        self.bounds = None if bounds == "-" else tuple(int(n) for n in bounds.split(","))

    def __repr__(self):
        return f"<{self.type} {self.name!r} value={self.value!r} focused={self.focused}>"


def tree(wine, client, caption=CAPTION):
    done = wine.run(client, "tree", caption, check=False, timeout=60)
    if done.returncode != 0:
        raise Failure(f"uiaclient failed ({done.returncode}): "
                      f"{done.stderr.decode(errors='replace')}")
    return [Element(line) for line in done.stdout.decode("utf-8").splitlines()]


def check_fields(elements, entered=None):
    """Each field is one spinner or edit element named by its label, with a writable value, and
    the only element so named: a caption beside it that carried the name too would have a
    review of the window read it twice. Returns whether the values could be read (Wine 10's
    client reads no value pattern's value)."""
    values_read = False
    for index, (name, kind, _) in enumerate(FIELDS):
        found = [e for e in elements if e.name == name]
        if len(found) != 1 or found[0].type != kind or not found[0].writable:
            raise Failure(f"{name!r}: want one element so named, of type {kind} with a writable "
                          f"value, got {found}")
        if found[0].value is not None:
            values_read = True
            if entered and found[0].value != entered[index]:
                raise Failure(f"{name!r} reads {found[0].value!r}, not {entered[index]!r}")
    return values_read


def panels(elements):
    """The numbers of the text elements, in the window's order: the panels once written."""
    return [e.name for e in elements if e.type == TEXT and re.fullmatch(r"\d+", e.name)]


def panels_reading(wine, client, total, each):
    """A condition for wait(): the tree, once the panels read `total` and `each`."""
    def written():
        elements = tree(wine, client)
        return elements if panels(elements) == [total, each] else None
    return written


def notifications(log_path):
    with open(log_path, encoding="utf-8", errors="replace") as log:
        return NOTIFICATION.findall(log.read())


def check_app(wine, probe, client, program):
    wine.env["WINEDEBUG"] = TRACE
    running = WineProgram(wine, probe, wine.start(program))
    wine.env["WINEDEBUG"] = "-all"
    running.window()
    elements = tree(wine, client)
    if not elements or elements[0].name != CAPTION:
        raise Failure(f"the tree's root is not the window: {elements[:1]}")
    print("before Generate the client sees:",
          "; ".join(f"{e.type} {e.name!r}" for e in elements if e.name))
    values_read = check_fields(elements)
    if panels(elements):
        raise Failure(f"panels written before Generate: {panels(elements)}")
    if notifications(wine.log.name):
        raise Failure(f"a notification before Generate: {notifications(wine.log.name)}")

    for count, (entered, total, each) in enumerate(RUNS, start=1):
        for (_, _, place), text in zip(FIELDS, entered):
            running.type_into(place, text)
        running.click(GENERATE)
        try:
            elements = wait(f"panels {total} and {each}", panels_reading(wine, client, total, each))
        except Failure:
            raise Failure(f"after {entered}: {tree(wine, client)}") from None
        check_fields(elements, entered)
        # The notification leaves the focus on the button that was pressed.
        focused = [e for e in elements[1:] if e.focused]
        if [(e.type, e.name) for e in focused] != [(BUTTON, GENERATE_NAME)]:
            raise Failure(f"after Generate the focus is on {focused}")
        message = results_said(total, each)
        wait(f"notification {count}", lambda: len(notifications(wine.log.name)) >= count)
        seen = notifications(wine.log.name)
        if len(seen) != count:
            raise Failure(f"{len(seen)} notifications after {count} presses: {seen}")
        provider, kind, processing, display, activity = seen[-1]
        if (display != message or int(provider, 16) == 0
                or (int(kind), int(processing), bool(activity)) not in RAISED):
            raise Failure(f"notification {seen[-1]}, want {message!r} from a provider, "
                          f"(kind, processing, with an activity id) one of {sorted(RAISED)}")
        print(f"after {', '.join(entered)} and Generate: panels {panels(elements)}, "
              f"notification {display!r} (kind {kind}, processing {processing}, "
              f"activity {activity!r})")
    if not values_read:
        print("note: this UI Automation serves no value pattern's value; the fields' values "
              "were not read")
    if running.close() != 0:
        raise Failure("exit code not 0 on close")
    # One notification a press, also counting any that came late.
    if len(notifications(wine.log.name)) != len(RUNS):
        raise Failure(f"notifications by the end: {notifications(wine.log.name)}")


def check_set_values(wine, probe, client, program):
    running = WineProgram(wine, probe, wine.start(program))
    running.window()
    for field, text, rating, (total, each) in SET_VALUES:
        for (_, _, place), start in zip(FIELDS, ("1", "1", "1", rating)):
            running.type_into(place, start)
        done = wine.run(client, "setvalue", CAPTION, field, text, check=False, timeout=60)
        # The client's own lines; Wine's are said again there.
        error = "; ".join(line for line in done.stderr.decode(errors="replace").splitlines()
                          if line.strip() and not line.startswith("wine:"))
        if done.returncode == STUB:
            print(f"note: this UI Automation sets no value ({error}); the fields' values set "
                  f"from outside were not tried")
            break
        if done.returncode != 0:
            raise Failure(f"setting {field} to {text!r} ({done.returncode}): {error}")
        running.click(GENERATE)
        try:
            elements = wait(f"panels {total} and {each}", panels_reading(wine, client, total, each))
        except Failure:
            box = running.error_boxes()
            raise Failure(f"{field} set to {text!r}, then Generate: panels "
                          f"{panels(tree(wine, client))}, want {[total, each]}"
                          f"{f'; an error box says {box[0]}' if box else ''}") from None
        print(f"{field} set to {text!r} through the value pattern, then Generate: panels "
              f"{panels(elements)}")
    if running.close() != 0:
        raise Failure("exit code not 0 on close")


# The party sheet's window: each row's fields named by their row, and by the character's name
# once it has one, as the AT-SPI test reads them on Debian.
PARTY_FIELDS = [("Name of character 1", EDIT), ("Level of character 1", SPINNER),
                ("XP of character 1", EDIT), ("Count of group 1", SPINNER),
                ("CR of group 1", EDIT)]
NAMED_FIELDS = [("Name of character 1", EDIT), ("Level of Aria", SPINNER), ("XP of Aria", EDIT)]
# What is typed into which field of the first of a new sheet's four characters at level 1
# against its one group (one monster of CR 1), each text's keys within one pause, and that
# row's share and new XP then. The share of a level the typing passes on the way ("5": 70)
# is never said.
PARTY_STEPS = [("Name of character 1", "Aria", "75", "75"),
               ("Level of Aria", "52", "0", "1326000")]
# A screen reader's edit of the level through the value pattern, and the row then.
PARTY_SET = ("Level of Aria", "5", "70", "10070")
# Longer than the sheet's pause after the last key, with room for a loaded machine.
PARTY_QUIET = 2.0


def named(elements, name, kind=None):
    """The one element so named (of that control type), else a Failure."""
    found = [e for e in elements if e.name == name]
    if len(found) != 1 or (kind is not None and (found[0].type != kind or not found[0].writable)):
        raise Failure(f"{name!r}: want one element so named"
                      f"{f', of type {kind} with a writable value' if kind else ''}, got {found}")
    return found[0]


def row_result(elements, person):
    """(share, new XP) as Aria's row shows them, each found by its description."""
    def shown(description):
        found = [e.name for e in elements if e.type == TEXT and e.description == description]
        return found[0] if len(found) == 1 else None
    return shown(f"Share of {person}"), shown(f"New XP of {person}")


def sheet_when(wine, client, what, condition):
    """The sheet's tree once condition(tree) holds, waited for."""
    return wait(what, lambda: next((elements for elements in [tree(wine, client, PARTY_CAPTION)]
                                    if condition(elements)), None))


def heard_once(wine, heard, message, after):
    """Waits for the next notification and the sheet's pause beyond it: there must be one, saying
    `message`, from a provider. Returns the number heard by then."""
    wait(f"the notification after {after}", lambda: len(notifications(wine.log.name)) > heard)
    time.sleep(PARTY_QUIET)
    seen = notifications(wine.log.name)[heard:]
    provider, kind, processing, display, activity = seen[0]
    if (len(seen) != 1 or display != message or int(provider, 16) == 0
            or (int(kind), int(processing), bool(activity)) not in RAISED):
        raise Failure(f"after {after}, the notifications {seen}; want one, {message!r}, from a "
                      f"provider")
    return heard + 1


def check_party(wine, probe, client, party):
    wine.env["WINEDEBUG"] = TRACE
    process = wine.start(party)
    wine.env["WINEDEBUG"] = "-all"
    wait(f"the window captioned {PARTY_CAPTION!r}", lambda: party_form(probe))
    elements = sheet_when(wine, client, "the sheet's rows",
                          lambda found: any(e.name == PARTY_FIELDS[0][0] for e in found))
    if elements[0].name != PARTY_CAPTION:
        raise Failure(f"the tree's root is not the sheet's window: {elements[:1]}")
    for name, kind in PARTY_FIELDS:
        named(elements, name, kind)
    heard = len(notifications(wine.log.name))

    # A walk of the sheet takes seconds under Wine: each step clicks where the last one read.
    for field, text, share, after in PARTY_STEPS:
        place = named(elements, field).bounds
        if not place:
            raise Failure(f"{field!r} has no bounding rectangle")
        xdotool(wine.env, "mousemove", "--sync", str(place[0] + place[2] // 2),
                str(place[1] + place[3] // 2))
        xdotool(wine.env, "click", "1")
        xdotool(wine.env, "key", "ctrl+a")
        xdotool(wine.env, "type", "--delay", "30", text)
        try:
            elements = sheet_when(wine, client, f"Aria's share {share} and new XP {after}",
                                  lambda found: row_result(found, "Aria") == (share, after))
        except Failure:
            raise Failure(f"after {text!r} into {field!r}, Aria's row reads "
                          f"{row_result(tree(wine, client, PARTY_CAPTION), 'Aria')}") from None
        for name, kind in NAMED_FIELDS:
            named(elements, name, kind)
        message = f"Aria: share {share}, new XP {after}"
        heard = heard_once(wine, heard, message, f"{text!r} typed into {field!r}")
        print(f"{text!r} typed into {field!r}: Aria's row reads share {share}, new XP {after}; "
              f"notification {message!r}, once")

    field, text, share, after = PARTY_SET
    done = wine.run(client, "setvalue", PARTY_CAPTION, field, text, check=False, timeout=60)
    error = "; ".join(line for line in done.stderr.decode(errors="replace").splitlines()
                      if line.strip() and not line.startswith("wine:"))
    if done.returncode == STUB:
        print(f"note: this UI Automation sets no value ({error}); the sheet's cell set from "
              f"outside was not tried")
    elif done.returncode != 0:
        raise Failure(f"setting {field} to {text!r} ({done.returncode}): {error}")
    else:
        sheet_when(wine, client, f"Aria's share {share} and new XP {after} after the value "
                   f"pattern's edit", lambda found: row_result(found, "Aria") == (share, after))
        message = f"Aria: share {share}, new XP {after}"
        heard_once(wine, heard, message, f"{field} set to {text!r} through the value pattern")
        print(f"{field} set to {text!r} through the value pattern: share {share}, new XP "
              f"{after}, notification {message!r}")
    close_party_sheet(probe, process, "after UI Automation")


def check_source(wine, test, folder):
    # Qt's DLLs are found beside the program.
    shutil.copy(test, folder)
    done = wine.run(os.path.join(folder, os.path.basename(test)), check=False, timeout=120)
    output = done.stdout.decode(errors="replace")
    if done.returncode != 0 or "[  PASSED  ]" not in output:
        raise Failure(f"{os.path.basename(test)} ({done.returncode}):\n{output}"
                      f"{done.stderr.decode(errors='replace')}")


class Prefix:
    """The Wine prefix, booted, with the portable program and the tools in it."""

    def __init__(self, wine, probe, client, program):
        self.wine, self.probe, self.client, self.program = wine, probe, client, program


@contextlib.contextmanager
def booted(options):
    zips = glob.glob(os.path.join(options.packages, "*.zip"))
    if len(zips) != 1:
        raise Failure(f"want one zip in {options.packages}: run cpack first")
    with Session("uia-test-", bus="unreachable") as session:
        wine = Wine(session.workdir, session.env)
        try:
            program = unpack_portable(zips[0], session.workdir)
            for tool in (options.probe, options.client):
                shutil.copy(tool, session.workdir)
            probe = Probe(wine, os.path.join(session.workdir, os.path.basename(options.probe)))
            client = os.path.join(session.workdir, os.path.basename(options.client))
            wine.boot()
            wine.set_decimal(".")
            yield Prefix(wine, probe, client, program)
        finally:
            wine.stop()


CHECKS = [Group(booted, [
    Check("UI Automation",
          lambda _, w: check_app(w.wine, w.probe, w.client, w.program)),
    Check("values set from outside",
          lambda _, w: check_set_values(w.wine, w.probe, w.client, w.program)),
    Check("party sheet",
          lambda _, w: check_party(w.wine, w.probe, w.client,
                                   os.path.join(os.path.dirname(w.program),
                                                "wyrmtally-party.exe"))),
    Check("notification source",
          lambda options, w: check_source(w.wine, options.source_test,
                                          os.path.dirname(w.program))),
])]


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--packages", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--source-test", required=True)
    sys.exit(run(CHECKS, parser=parser))
