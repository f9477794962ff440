#!/usr/bin/python3
"""The page as a blind user hears it: Orca, with its default settings, on Debian's Chromium,
headed, in a private session, speaking through speech-dispatcher into a file.

Usage: orca_test.py SITE_FOLDER [CHECK...] [-k PATTERN], or orca_test.py --list

In a session of tests/xsession.py (Xvfb, a D-Bus session bus, the accessibility bus, Orca and
its own speech-dispatcher), opens the site served from 127.0.0.1 in Chromium with its
accessibility on, waits for Orca's reading of the page, then presses real X keys and checks
what Orca says after each: each field's name and value on Tab, the results on Space, the error
box's message. Orca's "Focus mode" and "Browse mode" announcements are left out of account.
"""

import contextlib
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
from browser import Server  # noqa: E402
from page_test import held_to_the_table  # noqa: E402
from windowtexts import TEXTS, results_said  # noqa: E402
from xsession import (WAIT, Check, Failure, Group, Session, phrases_in_order, run,  # noqa: E402
                      wait_until)

# Orca is done with a step once it has said what was expected and then nothing for this long.
QUIET = 0.8
MODES = ("focus mode", "browse mode")


def said(speech, start):
    return [line for line in speech.spoken()[start:]
            if line.strip().lower() not in MODES]


def quiet_after(speech, start, phrases, timeout=WAIT):
    """What Orca said from utterance `start` on, once it has said each phrase in order and then
    nothing for QUIET."""
    def heard():
        return phrases_in_order(said(speech, start), phrases)

    try:
        wait_until(f"Orca saying {phrases}", heard, timeout=timeout)
    except Failure:
        raise Failure(f"expected {phrases}, Orca said {said(speech, start)}") from None
    last, count = time.monotonic(), len(speech.spoken())
    while time.monotonic() - last < QUIET and time.monotonic() < last + WAIT:
        time.sleep(0.05)
        if len(speech.spoken()) != count:
            last, count = time.monotonic(), len(speech.spoken())
    return said(speech, start)


# (what the user does, the phrases Orca says, in that order).
STEPS = [
    ("Tab to Party size", ("Tab",), ["Party size", "1"]),
    ("Tab to Party level", ("Tab",), ["Party level", "1"]),
    ("Tab to Monster count", ("Tab",), ["Monster count", "1"]),
    ("Tab to Challenge rating", ("Tab",), ["Challenge rating", "1"]),
    ("Tab to Generate", ("Tab",), [TEXTS["Button1"]]),
    ("Space on Generate speaks the results", ("space",), [results_said(300, 300)]),
    ("Space again: heard again", ("space",), [results_said(300, 300)]),
    # Orca takes the field into focus mode once it has read it: a key before then would be
    # its browse mode's (x: the next check box).
    ("back to Challenge rating", ("shift+Tab",), ["Challenge rating"]),
    ("type x", ("x",), ["x"]),
    ("the error box reads its message", ("Tab", "space"),
     [TEXTS["Application"], "'x' is not a valid floating point value.", "OK"]),
]


@contextlib.contextmanager
def listening(site, page="", title=None):
    """A session with Orca listening to the page at `page` (the calculator's by default),
    once Orca has read the page's `title`."""
    if not page:
        try:
            held_to_the_table(site)
        except AssertionError as wrong:
            raise Failure(f"{wrong}\nOrca's checks hear the table's words, so none ran") from None
    with Session("wyrmtally-page-orca-", accessibility=True, screen_reader=True,
                 screen="1280x900x24") as session:
        server = Server(site)
        profile = tempfile.mkdtemp(prefix="wyrmtally-chromium-")
        flags = ["--force-renderer-accessibility", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 f"--user-data-dir={profile}", "--window-position=0,0",
                 "--window-size=1280,900", "--lang=en-US", f"--app={server.url}{page}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        browser = session.start("/usr/bin/chromium", flags, host=True)
        speech = session.speech
        # Set by a step that fails: Orca's whole transcript is printed then, and only then.
        session.orca_misheard = False
        try:
            # The page is read at load; then the user starts.
            quiet_after(speech, 0, [title or TEXTS["Form1"]], timeout=3 * WAIT)
            time.sleep(1)
            yield session
        except BaseException:
            session.orca_misheard = True
            raise
        finally:
            browser.stop()
            server.stop()
            shutil.rmtree(profile, ignore_errors=True)
            if session.orca_misheard:
                print("Orca said:", *speech.spoken(), sep="\n  ", flush=True)


def check_step(_site, session, number):
    _, keys, phrases = STEPS[number]
    start = len(session.speech.spoken())
    session.x.keys(*keys)
    try:
        quiet_after(session.speech, start, phrases)
    except BaseException:
        session.orca_misheard = True
        raise


CHECKS = [Group(listening, [Check(f"step {number + 1}: {name}", check_step, number)
                            for number, (name, *_) in enumerate(STEPS)], sequential=True)]


if __name__ == "__main__":
    sys.exit(run(CHECKS, usage="SITE"))
