#!/usr/bin/python3
"""The built program as a blind user hears it: Orca, with its default settings, speaking
through speech-dispatcher into a file.

Usage: screenreader_test.py PROGRAM BARE_MAIN_WINDOW [CHECK...] [-k PATTERN], or
       screenreader_test.py --list

In a private session (Xvfb, a D-Bus session bus, the accessibility bus, Orca and its own
speech-dispatcher), starts PROGRAM, drives it with real X key events and checks what Orca
says after each step; then switches between it and BARE_MAIN_WINDOW, a stock Qt main window,
and checks that Orca presents both windows alike. If Orca cannot run here, the test says so
and fails.
"""

import contextlib
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mainwindow import (BOX_CAPTION, CAPTION, FIRST_FIELD, GENERATE_NAME, TEXTS,  # noqa: E402
                        main_window)
from xsession import (WAIT, Check, Failure, Group, Session, phrases_in_order, run,  # noqa: E402
                      wait_until)

# Orca is done with a step once it has said what was expected and then nothing for this long.
QUIET = 0.6
# A blind user hears the results of Generate within this time of pressing it.
RESULT_WAIT = 3.0


def orca_major():
    done = subprocess.run(["orca", "--version"], capture_output=True, text=True, timeout=WAIT,
                          env=dict(os.environ, DISPLAY=""))
    found = re.search(r"(\d+)\.\d+", done.stdout)
    if not found:
        raise Failure(f"no version in orca --version: {done.stdout!r}")
    return int(found.group(1))


# How Orca names a control it presents. Up to Orca 43 (Debian 12): name, value, role, with
# AT-SPI's role names ("push button", "label"). Orca 48 (Debian 13): name, role, value, a push
# button as "button", and a label without its role. What else differs between the two, such
# as Orca 43's "notification" before the results, the steps below do not ask for.
SPIN, TEXT, BUTTON, LABEL = "spin button", "text", "push button", "label"


def control(orca, name, role, value=""):
    """What Orca of major version `orca` says of a control the focus or the review lands on."""
    if orca >= 48:
        words = (name, {BUTTON: "button", LABEL: ""}.get(role, role), value)
    else:
        words = (name, value, role)
    return " ".join(word for word in words if word)


# (what the user does, keys or ("type", text), what Orca says in that order, what it must not
# say). An utterance matches a phrase when it contains it; a forbidden phrase is an
# utterance of exactly that (stripped). Orca echoes each key, as "4 " or "tab "; a typed
# character must be heard once, not echoed and then read back.
TYPE = "type"


def steps(orca):
    def c(*arguments):
        return control(orca, *arguments)

    party, total, each = TEXTS["Label1"], TEXTS["Label7"], TEXTS["Label8"]
    generate = GENERATE_NAME
    return [
        ("Party size: type 4", (TYPE, "4"), ["4"], []),
        ("Tab to Party level", ("Tab",), [c("Party level", SPIN, "1")], []),
        ("Party level: type 5", (TYPE, "5"), ["5"], []),
        ("Tab to Monster count", ("Tab",), [c("Monster count", SPIN, "1")], []),
        ("Monster count: type 2", (TYPE, "2"), ["2"], []),
        ("Tab to Challenge rating", ("Tab",), [c("Challenge rating", TEXT)], []),
        ("Challenge rating: type 5", (TYPE, "5"), ["5"], []),
        ("Tab to Generate", ("Tab",), [c(generate, BUTTON)], []),
        ("Space on Generate", ("space",), [f"{total} 3000", f"{each} 750"], []),
        ("Space again: heard again", ("space",), [f"{total} 3000", f"{each} 750"], []),
        ("review the first line", ("Insert+KP_Home",), [total], [f"{party} {total}"]),
        ("review the next line", ("KP_Page_Up",), ["Party size 4 Party level 5 3000"], []),
        ("review its last item", ("Insert+KP_End",), ["0"], []),
        ("review that object", ("Insert+KP_Begin",), [c(f"{total} 3000", LABEL)], []),
        ("review the next line", ("KP_Page_Up",), [each], []),
        ("review the next line", ("KP_Page_Up",),
         ["Monster count 2 Challenge rating 5 750"], []),
        ("review its last item", ("Insert+KP_End",), ["0"], []),
        ("review that object", ("Insert+KP_Begin",), [c(f"{each} 750", LABEL)], []),
        ("back to Party size", ("shift+Tab",) * 4, [c("Party size", SPIN, "4")], []),
        ("BackSpace empties it", ("BackSpace",), ["backspace"], ["1"]),
        ("type 1", (TYPE, "1"), ["1"], []),
        ("type 5", (TYPE, "5"), ["5"], ["15"]),
        ("type 0", (TYPE, "0"), ["0"], ["150"]),
        ("Tab away from 150", ("Tab",), [c("Party level", SPIN, "5")], ["99", "150"]),
        ("review the line", ("KP_Up",), ["Party size 99 Party level 5 3000"], []),
        ("Up steps the level", ("Up",), ["6"], []),
        ("Tab to Challenge rating", ("Tab", "Tab"), [c("Challenge rating", TEXT)], []),
        ("type x", (TYPE, "x"), ["x"], []),
        ("Tab to Generate", ("Tab",), [c(generate, BUTTON)], []),
        ("Space opens the error box", ("space",),
         [BOX_CAPTION, "'x' is not a valid floating point value", c("OK", BUTTON)], []),
        ("Return closes it", ("Return",), [c(generate, BUTTON)], []),
    ]




def quiet_after(speech, start, phrases, timeout):
    """What Orca said from utterance `start` on, once it has said the phrases and then
    nothing for QUIET."""
    wait_until(f"Orca saying {phrases}",
               lambda: phrases_in_order(speech.spoken()[start:], phrases), timeout=timeout)
    last, count = time.monotonic(), len(speech.spoken())
    deadline = last + WAIT
    while time.monotonic() - last < QUIET and time.monotonic() < deadline:
        time.sleep(0.05)
        if len(speech.spoken()) != count:
            last, count = time.monotonic(), len(speech.spoken())
    return speech.spoken()[start:]


def act(x, action):
    if action[0] == TYPE:
        x.type(action[1])
    else:
        x.keys(*action)


def check_step(x, speech, action, expected, forbidden):
    started = len(speech.spoken())
    act(x, action)
    timeout = RESULT_WAIT if f"{TEXTS['Label7']} 3000" in expected else WAIT
    try:
        spoken = quiet_after(speech, started, expected, timeout)
    except Failure:
        raise Failure(f"expected {expected}, Orca said {speech.spoken()[started:]}") from None
    wrong = [s for s in spoken if s.strip() in forbidden]
    if action[0] == TYPE and [s.strip() for s in spoken].count(action[1]) != 1:
        wrong.append(f"{action[1]!r} not once")
    if wrong:
        raise Failure(f"Orca said {wrong} (all: {spoken})")


BARE_CAPTION = "Bare main window"


def switched_to(x, speech, window):
    """What Orca says on the keyboard focus moving to `window`: its first utterance names the
    window."""
    started = len(speech.spoken())
    x.run("xdotool", "windowfocus", "--sync", str(window))
    wait_until("Orca presenting the window", lambda: len(speech.spoken()) > started)
    return quiet_after(speech, started, [], WAIT)


def check_window_switch(x, speech, window, bare_path, session):
    """Catches a main window that Orca does not present as a window (a bare name, as for a
    pane): switched to, it is spoken as a stock Qt main window is, with its own caption."""
    bare = session.start(bare_path)
    try:
        bare_window = wait_until(f"the window captioned {BARE_CAPTION!r}",
                                 lambda: x.visible_windows(BARE_CAPTION), bare)[0]
        heard_bare = switched_to(x, speech, bare_window)[0]
        heard = switched_to(x, speech, window)[0]
    finally:
        bare.stop()
    if BARE_CAPTION not in heard_bare:
        raise Failure(f"Orca did not name the stock window first: {heard_bare!r}")
    expected = heard_bare.replace(BARE_CAPTION, CAPTION)
    if heard != expected:
        raise Failure(f"switching to the window, Orca said {heard!r}; for a stock main window "
                      f"{heard_bare!r}, so expected {expected!r}")


def versions():
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n", "orca",
                           "speech-dispatcher"], capture_output=True, text=True, timeout=WAIT)
    return done.stdout.strip().replace("\n", ", ")


class Listening:
    """Orca in a session of its own, and the program it has heard start, the focus in its
    first field."""

    def __init__(self, session, orca, program, window):
        self.session, self.orca, self.program, self.window = session, orca, program, window
        self.x, self.speech = session.x, session.speech


@contextlib.contextmanager
def listening(program_path, _bare_path):
    with Session("wyrmtally-orca-test-", accessibility=True, screen_reader=True) as session:
        try:
            speech, x = session.speech, session.x
            orca = orca_major()
            program = session.start(program_path)
            try:
                window = main_window(x, program)
                # Nothing is announced before the user does anything, results least of all.
                time.sleep(QUIET)
                said = speech.spoken()
                if said != [session.screen_reader.READY]:
                    raise Failure(f"Orca said {said[1:]} at start-up, before any key")
                x.click(window, *FIRST_FIELD)
                first = [control(orca, "Party size", SPIN, "1")]
                try:
                    quiet_after(speech, len(said), first, WAIT)
                except Failure:
                    # On a loaded machine Orca can take the click's focus before the window's
                    # activation and speak the value alone ("1 selected"); moved away and back,
                    # the field is presented whole, and the steps start from there.
                    again = len(speech.spoken())
                    x.keys("shift+Tab", "Tab")
                    quiet_after(speech, again, first, WAIT)
                yield Listening(session, orca, program, window)
            finally:
                program.stop()
        finally:
            print(f"Orca said ({versions()}):", *session.speech.spoken(), sep="\n  ", flush=True)


def check_nth_step(_program_path, _bare_path, heard, number):
    _, action, expected, forbidden = steps(heard.orca)[number]
    check_step(heard.x, heard.speech, action, expected, forbidden)


def check_switch(_program_path, bare_path, heard):
    check_window_switch(heard.x, heard.speech, heard.window, bare_path, heard.session)


# Each step after the one before it in one program, then the window switch. The steps' names
# are the same for every Orca; several say the same, so each carries its number.
CHECKS = [Group(listening, [
    *[Check(f"step {number + 1}: {name}", check_nth_step, number)
      for number, (name, *_) in enumerate(steps(orca=0))],
    Check("switching to the window, as to a stock main window", check_switch),
], sequential=True)]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="PROGRAM BARE_MAIN_WINDOW"))
