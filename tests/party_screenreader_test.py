#!/usr/bin/python3
"""The party sheet's program as a blind user hears it: Orca, with its default settings,
speaking through speech-dispatcher into a file.

Usage: party_screenreader_test.py PARTY [CHECK...] [-k PATTERN], or
       party_screenreader_test.py --list

In a private session (Xvfb, a D-Bus session bus, the accessibility bus, Orca and its own
speech-dispatcher), starts PARTY, drives it with real X key and mouse events and checks what
Orca says after each step: a field's name as the focus lands on it, and a character's new
result once after the typing pauses, not at each key.
"""

import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from party_accessibility_test import RESULT_WAIT, Sheet  # noqa: E402
from screenreader_test import (QUIET, SPIN, TEXT, control, orca_major, quiet_after,  # noqa: E402
                               versions)
from xsession import Check, Failure, Group, Session, run  # noqa: E402


# What Orca says, step by step, after a click into the first name.
def orca_steps(orca):
    return [
        ("Tab to Level of character 1", ("Tab",), [control(orca, "Level of character 1", SPIN,
                                                          "1")]),
        ("type 5: its result, once", ("5",), ["Character 1: share 70, new XP 10070"]),
        ("type 2: the new result, once", ("2",), ["Character 1: share 0, new XP 1326000"]),
        ("Tab to XP of character 1", ("Tab",), [control(orca, "XP of character 1", TEXT)]),
    ]


@contextlib.contextmanager
def listening(party_path):
    with Session("wyrmtally-party-orca-test-", accessibility=True,
                 screen_reader=True) as session:
        session.adopt()
        try:
            with Sheet(session, party_path) as sheet:
                time.sleep(QUIET)
                sheet.click(sheet.node("Name of character 1"))
                quiet_after(session.speech, 0, ["Name of character 1"], 10)
                yield session, sheet, orca_major()
        finally:
            print(f"Orca said ({versions()}):", *session.speech.spoken(), sep="\n  ", flush=True)


def check_orca_step(_party, heard, number):
    session, sheet, orca = heard
    _, keys, expected = orca_steps(orca)[number]
    speech = session.speech
    started = len(speech.spoken())
    sheet.x.keys(*keys)
    spoken = quiet_after(speech, started, expected, RESULT_WAIT)
    for phrase in expected:
        times = sum(phrase in said for said in spoken)
        if times != 1:
            raise Failure(f"Orca said {phrase!r} {times} times: {spoken}")


CHECKS = [Group(listening, [Check(f"step {number + 1}: {name}", check_orca_step, number)
                           for number, (name, *_) in enumerate(orca_steps(0))], sequential=True)]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="PARTY"))
