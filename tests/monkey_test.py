#!/usr/bin/env python3
"""A monkey run: the built program on its own X server, driven by a seeded stream of random
real X events, under the sanitizers where the build has them.

Usage: monkey_test.py PROGRAM [--events N] [--seconds S] [--seed N] [CHECK...], or
monkey_test.py --list

In a private session (Xvfb, the session's own D-Bus bus with the accessibility bus on it, a
home and data folder of the session's own), starts PROGRAM (the calculator or the party sheet)
and sends it N events (or as many as fit in S seconds, for a soak by hand), each drawn from
the seed: keys (digits, letters, punctuation, Tab and Shift+Tab, the arrows, Enter, Space,
Escape, Ctrl+A/C/V/X/Z/Y), texts of odd content put on the clipboard and pasted, clicks, holds
and drags at random points of the window or of a box it opened, the wheel and the context menu,
and resizes of the window. A box the program opens (the calculator's error box, the sheet's
Clear question) takes the events while it is open and is answered with Escape or Enter when
they leave it open; a file dialog is cancelled at once, so that no random name is written
anywhere. Every 100 events the program must answer a ping of its window. At the end it must
still run and answer, exit with 0 on a close request, leave no sanitizer report (the
sanitizers log to the session's folder) and, for the party sheet, leave its kept sheet as
JSON. The seed is printed first: a failure is replayed with --seed and the same count.
"""

import argparse
import contextlib
import ctypes
import glob
import json
import os
import random
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (WAIT, Check, Failure, Group, Session, _load_libx11,  # noqa: E402
                      _XEvent, die_with_parent, run, wait_until)

# A modal box is answered once this many events in a row have left it open.
BOX_PATIENCE = 40
# The file dialogs the party sheet opens: cancelled at once, whatever the stream holds.
FILE_DIALOGS = {"Export the sheet", "Import a sheet"}
PING_EVERY = 100
DEFAULT_EVENTS = 2000
# A sanitized program on a busy machine can take seconds over an event it has queued up.
ANSWER_WAIT = 4 * WAIT

# Texts for the clipboard, chosen for what a field's reading must survive.
ODD_TEXTS = [
    "7" * 5000,                                    # a long run of digits
    "0" * 300 + "1",
    "99999999999999999999999999999999",            # far past 64 bits
    "18446744073709551616", "-9223372036854775809", "2147483648",
    "1e309", "1e-400", "-0", "0x1F", "1,5", "0,125", "1/2", "NaN", "inf", "-1",
    "\t3\n", "1\r\n2\r\n3", "\x01\x02\x1b[2J\x7f", "\x08\x0c\x0b",  # control text, no U+0000
    "Ünïcödé ß", "٣٤٥", "１２３", "𝟗𝟗", "🐉🐉", "a\u0301\u0301\u0301", "\u202eevil\u202c",
    "\ufeff12", "\u00a012\u2009", "½", "Ⅻ", "\U0010ffff",
    "x" * 20000,
    "1.5" * 1000,
    " 3 ", "",
]
ODD_BYTES = [b"\xff\xfe\x31", b"\xed\xa0\x80", b"1\xc3"]  # invalid UTF-8 on the wire

DIGITS = "0123456789"
LETTERS = "abcdefghijklmnopqrstuvwxyzAXZ"
PUNCTUATION = ".,-+/*=;:'\"!?()[]{}<>_\\|@#$%^&~`"
NAMED_KEYS = ["Tab", "ISO_Left_Tab", "Up", "Down", "Left", "Right", "Home", "End", "Prior",
              "Next", "BackSpace", "Delete", "Return", "KP_Enter", "space", "Escape"]
CONTROL_KEYS = ["a", "c", "v", "x", "z", "y"]
# The sizes a resize holds for a moment: slivers, tiny, past the screen.
SIZES = [(1, 1), (40, 30), (120, 90), (1, 700), (1000, 1), (1600, 1200), (3000, 200),
         (200, 3000), (8000, 8000)]


class XError(Exception):
    pass


KEY_PRESS, KEY_RELEASE = True, False
MAP_NOTIFY, UNMAP_NOTIFY, DESTROY_NOTIFY, CLIENT_MESSAGE = 19, 18, 17, 33
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK = 1 << 17, 1 << 19
REVERT_TO_PARENT = 2


class Input:
    """Real X events through the XTEST extension, as a keyboard and a mouse give them, and the
    few requests the monkey makes of the server (windows, focus, sizes, the ping)."""

    def __init__(self, display):
        self.lib = _load_libx11()
        lib = self.lib
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XStringToKeysym.restype = ctypes.c_ulong
        lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        lib.XKeycodeToKeysym.restype = ctypes.c_ulong
        lib.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        lib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint,
                                      ctypes.c_uint]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int)]
        lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.c_ulong),
                                     *[ctypes.POINTER(ctypes.c_int)] * 2,
                                     *[ctypes.POINTER(ctypes.c_uint)] * 4]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                              ctypes.c_int, ctypes.c_int,
                                              *[ctypes.POINTER(ctypes.c_int)] * 2,
                                              ctypes.POINTER(ctypes.c_ulong)]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                    ctypes.c_int, ctypes.c_ulong]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_ulong]
        self.connection = lib.XOpenDisplay(display.encode())
        if not self.connection:
            raise Failure(f"could not open display {display}")
        self.root = lib.XDefaultRootWindow(self.connection)
        self.atoms = {name: lib.XInternAtom(self.connection, name.encode(), False) for name in (
            "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "CLIPBOARD")}
        # Map and unmap of top-level windows; a window's answer to a ping comes to the root,
        # sent to those who ask for its structure's events (Qt's, as a window manager does).
        lib.XSelectInput(self.connection, self.root,
                         SUBSTRUCTURE_NOTIFY_MASK | STRUCTURE_NOTIFY_MASK)
        self.sync()
        self.shown = []     # the managed top-level windows mapped now, in the order they came
        self.pongs = set()

    def close(self):
        with contextlib.suppress(Exception):
            for name in ("Shift_L", "Control_L"):
                self.key(name, KEY_RELEASE)
            for button in (1, 2, 3):
                self.xtest.XTestFakeButtonEvent(self.connection, button, False, 0)
            self.sync()
        self.lib.XCloseDisplay(self.connection)

    def sync(self):
        self.lib.XSync(self.connection, False)

    def events(self):
        """Takes in what the server has sent: windows mapped and unmapped, answers to pings."""
        event = _XEvent()
        while self.lib.XPending(self.connection):
            self.lib.XNextEvent(self.connection, ctypes.byref(event))
            if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                if event.xmap.window not in self.shown:
                    self.shown.append(event.xmap.window)
            elif event.type in (UNMAP_NOTIFY, DESTROY_NOTIFY):
                if event.xmap.window in self.shown:
                    self.shown.remove(event.xmap.window)
            elif (event.type == CLIENT_MESSAGE
                  and event.xclient.message_type == self.atoms["WM_PROTOCOLS"]
                  and event.xclient.data[0] == self.atoms["_NET_WM_PING"]):
                self.pongs.add(event.xclient.data[1])

    def wait_events(self, timeout):
        fd = self.lib.XConnectionNumber(self.connection)
        select.select([fd], [], [], timeout)
        self.events()

    # Keys, by keysym name or character.
    def keycode(self, name):
        keysym = self.lib.XStringToKeysym(name.encode()) if len(name) > 1 else ord(name)
        code = self.lib.XKeysymToKeycode(self.connection, keysym)
        if not code:
            raise Failure(f"no key on the server's keyboard gives {name!r}")
        # The second level of the key, where the keysym is there and not on the first.
        shifted = (self.lib.XKeycodeToKeysym(self.connection, code, 0) != keysym
                   and self.lib.XKeycodeToKeysym(self.connection, code, 1) == keysym)
        return code, shifted

    def key(self, name, press):
        code, _ = self.keycode(name)
        self.xtest.XTestFakeKeyEvent(self.connection, code, press, 0)

    def stroke(self, name, *modifiers):
        """Presses and releases a key with the modifiers held (Shift also where the character
        needs it)."""
        code, shifted = self.keycode(name)
        held = list(modifiers) + (["Shift_L"] if shifted and "Shift_L" not in modifiers else [])
        for modifier in held:
            self.key(modifier, KEY_PRESS)
        self.xtest.XTestFakeKeyEvent(self.connection, code, True, 0)
        self.xtest.XTestFakeKeyEvent(self.connection, code, False, 0)
        for modifier in reversed(held):
            self.key(modifier, KEY_RELEASE)
        self.sync()

    # The mouse, in the root window's coordinates.
    def move(self, x, y):
        self.xtest.XTestFakeMotionEvent(self.connection, -1, int(x), int(y), 0)
        self.sync()

    def button(self, number, press):
        self.xtest.XTestFakeButtonEvent(self.connection, number, press, 0)
        self.sync()

    # Windows.
    def geometry(self, window):
        """(x, y, width, height) on the screen, or None where the window is gone."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not self.lib.XGetGeometry(self.connection, window, ctypes.byref(root), ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(width), ctypes.byref(height),
                                     ctypes.byref(border), ctypes.byref(depth)):
            return None
        child = ctypes.c_ulong()
        if not self.lib.XTranslateCoordinates(self.connection, window, self.root, 0, 0,
                                              ctypes.byref(x), ctypes.byref(y),
                                              ctypes.byref(child)):
            return None
        return x.value, y.value, width.value, height.value

    def resize(self, window, width, height):
        self.lib.XResizeWindow(self.connection, window, width, height)
        self.sync()

    def focus(self):
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.lib.XGetInputFocus(self.connection, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def set_focus(self, window):
        self.lib.XSetInputFocus(self.connection, window, REVERT_TO_PARENT, 0)
        self.sync()

    def clipboard_owner(self):
        return self.lib.XGetSelectionOwner(self.connection, self.atoms["CLIPBOARD"])

    def name(self, window):
        name = ctypes.c_char_p()
        if not self.lib.XFetchName(self.connection, window, ctypes.byref(name)) or not name.value:
            return None
        text = name.value.decode(errors="replace")
        self.lib.XFree(name)
        return text

    def _client_message(self, window, protocol, stamp=0):
        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atoms["WM_PROTOCOLS"]
        event.xclient.format = 32
        event.xclient.data[0] = self.atoms[protocol]
        event.xclient.data[1] = stamp
        event.xclient.data[2] = window
        self.lib.XSendEvent(self.connection, window, False, 0, ctypes.byref(event))
        self.sync()

    def ping(self, window, stamp):
        """_NET_WM_PING, as a window manager asks whether a client is still answering."""
        self._client_message(window, "_NET_WM_PING", stamp)

    def delete_window(self, window):
        self._client_message(window, "WM_DELETE_WINDOW")


class Clipboard:
    """Holds one text on the clipboard at a time, as the program it was copied from (xclip)."""

    def __init__(self, session, x):
        self.env, self.x, self.owner = session.env, x, None

    def hold(self, data):
        self.release()
        before = self.x.clipboard_owner()
        self.owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-in"], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        self.owner.stdin.write(data)
        self.owner.stdin.close()
        # Pasted before xclip owns the selection, the text would be the one before.
        deadline = time.monotonic() + WAIT
        while self.x.clipboard_owner() in (0, before) and time.monotonic() < deadline:
            time.sleep(0.005)

    def release(self):
        if self.owner:
            self.owner.kill()
            self.owner.wait()
            self.owner = None


class Monkey:
    """The stream of events, drawn from one seed, sent to the program's windows."""

    def __init__(self, session, program, x, seed):
        self.session, self.program, self.x = session, program, x
        self.random = random.Random(seed)
        self.clipboard = Clipboard(session, x)
        self.log = []         # the last events sent, said in words, for a failure's report
        self.box_events = 0   # events sent while the same box has stayed open
        self.stamp = 1
        self.sent = 0
        self.counts = {}
        self.boxes = {}       # the boxes met, by caption: how many times each opened
        self.seen_box = None

    # What the events land on.
    def main_window(self):
        return self.x.shown[0] if self.x.shown else None

    def target(self):
        """The window in front: the newest box the program has open, else its window."""
        return self.x.shown[-1] if self.x.shown else None

    def note(self, text):
        self.log.append(text)
        del self.log[:-30]

    def point(self, window):
        """A random point of `window`, in the screen's coordinates; the draw does not depend on
        the window, so a replay sends the same stream whatever is open."""
        fx, fy = self.random.random(), self.random.random()
        geometry = self.x.geometry(window) if window else None
        if not geometry:
            return None
        left, top, width, height = geometry
        return left + int(fx * max(width - 1, 0)), top + int(fy * max(height - 1, 0))

    def ensure_focus(self, window):
        """Keys go where the X focus is; with no window manager, a box or a closed popup can
        leave it on none of the program's windows."""
        if window and self.x.focus() not in self.x.shown:
            self.x.set_focus(window)

    # The events.
    def key_event(self):
        r = self.random
        kind = r.random()
        if kind < 0.25:
            name, modifiers = r.choice(DIGITS), ()
        elif kind < 0.40:
            name, modifiers = r.choice(LETTERS), ()
        elif kind < 0.50:
            name, modifiers = r.choice(PUNCTUATION), ()
        elif kind < 0.85:
            name, modifiers = r.choice(NAMED_KEYS), ()
        elif kind < 0.97:
            name, modifiers = r.choice(CONTROL_KEYS), ("Control_L",)
        else:
            name, modifiers = "z", ("Control_L", "Shift_L")
        self.ensure_focus(self.target())
        self.x.stroke(name, *modifiers)
        return "key " + "+".join([*modifiers, name])

    def typing(self):
        r = self.random
        text = "".join(r.choice(DIGITS + DIGITS + ".,-/" + LETTERS[:6])
                       for _ in range(r.randint(1, 8)))
        self.ensure_focus(self.target())
        for character in text:
            self.x.stroke(character)
        return f"type {text!r}"

    def paste(self):
        r = self.random
        data = (r.choice(ODD_BYTES) if r.random() < 0.1
                else r.choice(ODD_TEXTS).encode("utf-8", "surrogatepass"))
        self.clipboard.hold(data)
        self.ensure_focus(self.target())
        self.x.stroke("v", "Control_L")
        shown = data[:24] + (b"..." if len(data) > 24 else b"")
        return f"paste {shown!r} ({len(data)} bytes)"

    def click(self):
        r = self.random
        where = self.point(self.target())
        kind = r.random()
        if where is None:
            return "click (no window)"
        self.x.move(*where)
        if kind < 0.75:
            clicks, button = (2 if r.random() < 0.15 else 1), 1
        elif kind < 0.85:
            clicks, button = 1, 3            # a context menu
        else:
            clicks, button = r.randint(1, 4), r.choice((4, 5))  # the wheel
        for _ in range(clicks):
            self.x.button(button, True)
            self.x.button(button, False)
        return f"click {button}×{clicks} at {where}"

    def hold(self):
        where = self.point(self.target())
        seconds = self.random.uniform(0.05, 0.6)
        if where is None:
            return "hold (no window)"
        self.x.move(*where)
        self.x.button(1, True)
        time.sleep(seconds)
        self.x.button(1, False)
        return f"hold at {where} for {seconds:.2f} s"

    def drag(self):
        window = self.target()
        start, end = self.point(window), self.point(window)
        steps = self.random.randint(2, 12)
        if start is None or end is None:
            return "drag (no window)"
        self.x.move(*start)
        self.x.button(1, True)
        for step in range(1, steps + 1):
            self.x.move(start[0] + (end[0] - start[0]) * step // steps,
                        start[1] + (end[1] - start[1]) * step // steps)
            time.sleep(0.01)
        self.x.button(1, False)
        return f"drag {start} to {end}"

    def resize(self):
        """A new size for the window; a size too small or too large to work in is held for a
        moment only, so the events after it still land on the controls."""
        r = self.random
        extreme = r.choice(SIZES) if r.random() < 0.3 else None
        width, height = r.randint(300, 1200), r.randint(200, 900)
        window = self.main_window()
        if window and extreme:
            self.x.resize(window, *extreme)
            time.sleep(0.2)
        if window:
            self.x.resize(window, width, height)
        return (f"resize to {extreme[0]}×{extreme[1]}, then " if extreme else "resize to "
                ) + f"{width}×{height}"

    def pause(self):
        # Long enough for the timers that wait for a pause in typing, and for the sheet's write.
        seconds = self.random.uniform(0.1, 0.8)
        time.sleep(seconds)
        return f"pause {seconds:.2f} s"

    EVENTS = [(0.40, key_event), (0.10, typing), (0.05, paste), (0.28, click), (0.03, hold),
              (0.09, drag), (0.04, resize), (0.01, pause)]

    def one(self):
        pick, total = self.random.random(), 0.0
        for weight, event in self.EVENTS:
            total += weight
            if pick < total:
                break
        self.counts[event.__name__] = self.counts.get(event.__name__, 0) + 1
        self.note(event(self))

    # What the program opens in between.
    def tend_boxes(self):
        """Cancels a file dialog at once, and answers a box the stream has left open too long."""
        self.x.events()
        if len(self.x.shown) < 2:
            self.box_events = 0
            self.seen_box = None
            return
        box = self.x.shown[-1]
        name = self.x.name(box)
        self.box_events += 1
        if box != self.seen_box:
            self.seen_box = box
            self.boxes[name] = self.boxes.get(name, 0) + 1
        if name in FILE_DIALOGS:
            self.note(f"cancel the file dialog {name!r}")
            self.dismiss(box)
        elif self.box_events > BOX_PATIENCE:
            self.note(f"answer the box {name!r}")
            self.dismiss(box)

    def dismiss(self, box):
        """Escape, else Enter, else the close request a window manager sends."""
        for how in ("Escape", "Return", None):
            if how:
                self.x.set_focus(box)
                self.x.stroke(how)
            else:
                self.x.delete_window(box)
            deadline = time.monotonic() + 1.0
            while box in self.x.shown and time.monotonic() < deadline:
                self.x.wait_events(0.05)
            if box not in self.x.shown:
                break
        self.box_events = 0

    def answers(self, what):
        """The program runs and its window answers a ping."""
        window = self.main_window()
        if self.program.exited():
            raise self.failure(f"the program exited ({self.program.returncode()}) {what}")
        if window is None:
            raise self.failure(f"the program has no window {what}")
        self.stamp += 1
        self.x.ping(window, self.stamp)
        deadline = time.monotonic() + ANSWER_WAIT
        while self.stamp not in self.x.pongs:
            if self.program.exited():
                raise self.failure(f"the program exited ({self.program.returncode()}) {what}")
            if time.monotonic() > deadline:
                raise self.failure(f"the window did not answer a ping within "
                                   f"{ANSWER_WAIT:g} s {what}")
            self.x.wait_events(0.05)

    def failure(self, text):
        recent = "\n  ".join(self.log)
        return Failure(f"{text} (replay: --events {self.sent})\nthe last events:\n  {recent}\n"
                       f"{self.program.output()}")


def sanitizer_options(workdir):
    """The sanitize stage's options (or the environment's own), logging to the session's
    folder; the program's own output is checked too, in case a report is written there."""
    prefix = os.path.join(workdir, "sanitizer")
    asan = os.environ.get("ASAN_OPTIONS", "halt_on_error=1:abort_on_error=1:detect_leaks=1")
    ubsan = os.environ.get("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
    return {"ASAN_OPTIONS": f"{asan}:log_path={prefix}",
            "UBSAN_OPTIONS": f"{ubsan}:log_path={prefix}"}, prefix


REPORT_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer")


def sanitizer_reports(prefix, program):
    reports = []
    for path in sorted(glob.glob(prefix + "*")):
        with open(path, errors="replace") as log:
            reports.append(f"{path}:\n{log.read()}")
    text = program.text()
    if any(mark in text for mark in REPORT_MARKS):
        reports.append(f"in the program's output:\n{text}")
    return reports


def kept_sheet_is_json(session):
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Wyrmtally party sheet")
    for path in glob.glob(os.path.join(folder, "*.json")):
        with open(path, "rb") as kept:
            try:
                json.loads(kept.read())
            except ValueError as error:
                raise Failure(f"the kept sheet {path} is no JSON: {error}") from None


def monkey_run(options, session):
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**32)
    # Events alone, seconds alone, or both (whichever comes first).
    events = options.events if options.events is not None else (
        None if options.seconds is not None else DEFAULT_EVENTS)
    limit = " or ".join(([f"{events} events"] if events is not None else []) +
                        ([f"{options.seconds:g} s"] if options.seconds is not None else []))
    replay = f" --events {events}" if events is not None else ""
    print(f"seed {seed}: {limit} (replay: {sys.argv[0]} {options.program} --seed {seed}"
          f"{replay})", flush=True)
    env, prefix = sanitizer_options(session.workdir)
    env = dict(session.env, **env)
    x = Input(session.display)
    program = session.start(options.program, env=env)
    monkey = Monkey(session, program, x, seed)
    try:
        wait_until("the program's window", lambda: x.events() or x.shown, program,
                   timeout=ANSWER_WAIT)
        monkey.answers("at start")
        # Without a window manager nothing gives the window the keyboard focus.
        x.set_focus(monkey.main_window())
        started = time.monotonic()
        sent = 0
        while True:
            if events is not None and sent >= events:
                break
            if options.seconds is not None and time.monotonic() - started >= options.seconds:
                break
            monkey.one()
            sent = monkey.sent = sent + 1
            monkey.tend_boxes()
            if sent % PING_EVERY == 0:
                monkey.answers(f"after {sent} events")
        elapsed = time.monotonic() - started
        # The end: no box left open, still answering, then a close request as a window
        # manager sends one.
        monkey.clipboard.release()
        # A program behind on its events can open a box after the last one was answered (a
        # Generate still queued): it is answered too, until a ping finds the window alone, since
        # a close request to a window under a modal box is not taken.
        for _ in range(10):
            for _ in range(10):
                x.events()
                if len(x.shown) < 2:
                    break
                monkey.dismiss(x.shown[-1])
            monkey.answers(f"after all {sent} events")
            x.events()
            if len(x.shown) < 2:
                break
        x.delete_window(monkey.main_window())
        try:
            code = program.process.wait(ANSWER_WAIT)
        except subprocess.TimeoutExpired:
            x.events()
            raise monkey.failure(f"the program was still running {ANSWER_WAIT:g} s after the "
                                 f"close request (windows shown: {len(x.shown)})") from None
        counts = ", ".join(f"{name} {count}" for name, count in sorted(monkey.counts.items()))
        boxes = ", ".join(f"{name!r} {count}" for name, count in sorted(monkey.boxes.items()))
        print(f"seed {seed}: {sent} events in {elapsed:.1f} s ({counts}); the boxes met: "
              f"{boxes or 'none'}", flush=True)
        reports = sanitizer_reports(prefix, program)
        if reports:
            raise monkey.failure("the sanitizers reported:\n" + "\n".join(reports))
        if code != 0:
            raise monkey.failure(f"the program exited with {code} after the close request")
        if os.path.basename(options.program).startswith("wyrmtally-party"):
            kept_sheet_is_json(session)
    except Failure as failure:
        reports = sanitizer_reports(prefix, program)
        raise Failure(f"seed {seed}: {failure}" + "".join(f"\n{r}" for r in reports)) from None
    finally:
        monkey.clipboard.release()
        program.stop()
        x.close()


def in_session(options):
    session = Session("wyrmtally-monkey-", accessibility=True)
    # A home of the session's own: the file dialogs open there, and nothing is kept outside.
    home = os.path.join(session.workdir, "home")
    os.mkdir(home)
    session.env["HOME"] = home
    return session


CHECKS = [
    Group(in_session, [
        Check("random events: still answering, exit 0, no sanitizer report", monkey_run)]),
]


def parser():
    parse = argparse.ArgumentParser(usage="%(prog)s PROGRAM [--events N] [--seconds S] "
                                    "[--seed N] [CHECK...]")
    parse.add_argument("program", metavar="PROGRAM")
    parse.add_argument("--events", type=int, default=None,
                       help=f"how many events to send ({DEFAULT_EVENTS} by default)")
    parse.add_argument("--seconds", type=float, default=None,
                       help="send events for this long instead (with --events too: whichever "
                       "comes first), for a soak by hand")
    parse.add_argument("--seed", type=int, default=None,
                       help="the stream's seed (a fresh one when none is given)")
    return parse


if __name__ == "__main__":
    sys.exit(run(CHECKS, parser=parser()))
