#!/usr/bin/python3
"""The party sheet as a blind user hears it: Orca, with its default settings, on Debian's
Chromium, headed, in a private session, speaking through speech-dispatcher into a file.

Usage: party_orca_test.py SITE_FOLDER [CHECK...] [-k PATTERN], or party_orca_test.py --list

As orca_test.py does for the calculator: the sheet opened in a fresh profile, real X keys, and
what Orca says after each. The party is cut to one character with the rows' Remove buttons; a
CR typed then is followed, once the typing pauses, by that character's result, heard once.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import orca_test  # noqa: E402
from orca_test import quiet_after, said  # noqa: E402
from xsession import Check, Failure, Group, run  # noqa: E402

# L1 against one monster of CR 3: 900, all of it to the one character present.
RESULT = "Character 1: share 900, new XP 900"

# (what the user does, the phrases Orca says, in that order).
STEPS = [
    ("Tab to the first name", ("Tab",), ["Name of character 1"]),
    ("Tab to its Remove", ("Tab", "Tab", "Tab", "Tab"), ["Remove character 1"]),
    ("Space removes it; the next row's Remove has the focus", ("space",),
     ["Removed character 1."]),
    ("two more removed", ("space",), ["Remove character 1"]),
    # The focus then goes to the last row's first field (party_test checks it); Orca reads
    # that move only at times, so this step waits for quiet alone, and the next checks where
    # the focus is.
    ("the last row stays", ("space",), []),
    ("Tab to the CR", ("Tab",) * 6, ["CR of group 1"]),
]


def check_step(_site, session, number):
    _, keys, phrases = STEPS[number]
    start = len(session.speech.spoken())
    session.x.keys(*keys)
    try:
        quiet_after(session.speech, start, phrases)
    except BaseException:
        session.orca_misheard = True
        raise


def check_result_once(_site, session):
    start = len(session.speech.spoken())
    session.x.keys("3")
    try:
        quiet_after(session.speech, start, [RESULT])
        time.sleep(2)  # a second reading would come within the pause
        heard = "\n".join(said(session.speech, start)).count(RESULT)
        if heard != 1:
            raise Failure(f"heard {heard} times: {said(session.speech, start)}")
    except BaseException:
        session.orca_misheard = True
        raise


def listening(site):
    return orca_test.listening(site, page="party.html", title="Party sheet")


CHECKS = [Group(listening, [Check(f"step {number + 1}: {name}", check_step, number)
                            for number, (name, *_) in enumerate(STEPS)] +
                [Check(f"step {len(STEPS) + 1}: a CR typed: the result heard once",
                       check_result_once)], sequential=True)]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="SITE"))
