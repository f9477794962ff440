#!/usr/bin/env python3
"""The party sheet's program on its own X server, driven only with real X events.

Usage: party_app_test.py PROGRAM [CHECK...] [-k PATTERN], or party_app_test.py --list

In a private session (Xvfb, the session's own D-Bus bus, a data folder of the session's own),
runs each check against a fresh copy of PROGRAM: the window it maps, with its title and class,
and the exit that a window manager's close request causes, also when it is given arguments it
must ignore; a second start while the window is open, which brings that window to the front
and ends, also under a window manager that had it minimised, and also where a copy that
crashed left its lock and its socket behind; an error box where the first copy does not
answer; and with no display at all. Every wait is
bounded; every process is stopped whatever happens.
"""

import contextlib
import hashlib
import os
import re
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_test import IGNORED_ARGUMENTS, NO_DISPLAY, close_and_check_exit  # noqa: E402
from xsession import (WAIT, Check, Failure, Group, Session, die_with_parent,  # noqa: E402
                      program_command, run, wait_until)

# The application's name is the window's title, and names the data folder.
CAPTION = "Wyrmtally party sheet"
WM_CLASS = ["wyrmtally-party", CAPTION]


def data_folder(session):
    return os.path.join(session.env["XDG_DATA_HOME"], CAPTION)


def sheet_window(x, program):
    windows = wait_until(f"window captioned {CAPTION!r}", lambda: x.visible_windows(CAPTION),
                         program)
    if len(windows) != 1:
        raise Failure(f"{len(windows)} windows captioned {CAPTION!r}, expected one")
    return windows[0]


def icon_sizes(x, window):
    text = x.run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                 "_NET_WM_ICON").stdout
    numbers = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])]
    sizes = set()
    while len(numbers) >= 2:
        width, height = numbers[:2]
        sizes.add((width, height))
        numbers = numbers[2 + width * height:]
    return sizes


def check_start_and_close(session, program):
    x = session.x
    window = sheet_window(x, program)
    names = x.properties(window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS")
    for name in ("WM_NAME", "_NET_WM_NAME"):
        if names[name] != [CAPTION]:
            raise Failure(f"{name} is {names[name]}, expected {CAPTION!r}")
    # The desktop entry's StartupWMClass, by which a dock joins the window to its entry.
    if names["WM_CLASS"] != WM_CLASS:
        raise Failure(f"WM_CLASS is {names['WM_CLASS']}, expected {WM_CLASS}")
    # The sheet's own icon, at the theme's sizes, for the title bar and an X11 taskbar.
    sizes = icon_sizes(x, window)
    if not {(16, 16), (32, 32), (48, 48)} <= sizes:
        raise Failure(f"the window's icon (_NET_WM_ICON) has the sizes {sorted(sizes)}")
    close_and_check_exit(x, program, window)


def second_start(session, first, window):
    """Starts the program again: it must end at once with 0, the first window still the only
    one, and in front with the keyboard focus."""
    x = session.x
    second = session.start(first.path)
    code = second.wait_exit("a second start")
    if code != 0:
        raise Failure(f"the second start exited with {code}\n{second.output()}")
    wait_until("the first window to have the keyboard focus", lambda: x.focus() == window,
               first.program)
    shown = x.visible_windows(CAPTION)
    if shown != [window]:
        raise Failure(f"after the second start the windows captioned {CAPTION!r} are {shown}")
    if first.program.exited():
        raise Failure(f"the first copy ended on the second start\n{first.program.output()}")


def check_second_start_brings_it_to_front(session, program, manager):
    x = session.x
    window = sheet_window(x, program.program)
    if manager:
        # Minimised, as a user leaves it while working in another program.
        x.run("xdotool", "windowminimize", "--sync", str(window))
        wait_until("the window to be minimised", lambda: not x.visible_windows(CAPTION),
                   program.program)
    elif x.focus() == window:
        raise Failure("the window had the keyboard focus before the second start")
    second_start(session, program, window)
    close_and_check_exit(x, program.program, window)


def check_crashed_copy_left_behind(program_path, session):
    """A copy killed outright leaves its lock file and, on Unix, its socket; the next start
    must take both over and open the window, and a start after that must find it."""
    folder = data_folder(session)
    # The socket's name is the folder's digest, in the temporary folder.
    digest = hashlib.sha256(os.path.abspath(folder).encode()).hexdigest()[:24]
    stale = os.path.join(session.env.get("TMPDIR", "/tmp"), "wyrmtally-party-" + digest)
    crashed = session.start(program_path)
    try:
        sheet_window(session.x, crashed)
        if not os.path.exists(stale):
            raise Failure(f"the running copy listens on no socket {stale}")
    finally:
        crashed.process.kill()
        crashed.process.wait()
    if not os.path.exists(os.path.join(folder, "instance.lock")):
        raise Failure(f"no lock file in {folder}: {os.listdir(folder)}")
    # A socket bound and closed without being removed is what a crash leaves, whether or not
    # the killed copy's file is still there.
    with contextlib.suppress(FileNotFoundError):
        os.unlink(stale)
    left = socket.socket(socket.AF_UNIX)
    left.bind(stale)
    left.close()
    try:
        with Started(session, program_path) as again:
            window = sheet_window(session.x, again.program)
            second_start(session, again, window)
            close_and_check_exit(session.x, again.program, window)
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(stale)


def check_a_copy_that_does_not_answer(program_path, session):
    """A first copy that holds the lock and does not answer (stopped, here) gets no second
    window: the second start shows one error box, captioned with the title, and ends with 0
    once it is closed."""
    x = session.x
    with Started(session, program_path) as first:
        window = sheet_window(x, first.program)
        os.kill(first.program.pid, signal.SIGSTOP)
        try:
            second = session.start(program_path)
            try:
                boxes = wait_until("the second start's error box", lambda: [
                    shown for shown in x.visible_windows(CAPTION) if shown != window],
                    second, timeout=WAIT + 10)
                x.run("xdotool", "windowfocus", "--sync", str(boxes[0]))
                x.keys("Return")
                code = second.wait_exit("its error box closed")
            finally:
                second.stop()
            if code != 0:
                raise Failure(f"the second start exited with {code}\n{second.output()}")
        finally:
            os.kill(first.program.pid, signal.SIGCONT)
        close_and_check_exit(x, first.program, window)


class Started:
    """A running copy of the program, stopped on leaving."""

    def __init__(self, session, path, arguments=()):
        self.path = path
        self.program = session.start(path, arguments)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.program.stop()


def in_program(program_path, session, check, arguments=()):
    with Started(session, program_path, arguments) as started:
        check(session, started.program)


def brought_to_front(program_path, session, manager):
    with window_manager(session, manager), Started(session, program_path) as started:
        check_second_start_brings_it_to_front(session, started, manager)


@contextlib.contextmanager
def window_manager(session, name):
    if name is None:
        yield
        return
    manager = subprocess.Popen([name, "--sm-disable"], env=session.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    try:
        wait_until(f"{name} managing the screen", lambda: session.x.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout.count("window id"))
        yield
    finally:
        manager.kill()
        manager.wait()


def without_display(program_path, session, change):
    env = dict(session.env)
    for variable, value in change.items():
        if value is None:
            env.pop(variable, None)
        else:
            env[variable] = value
    try:
        done = subprocess.run(program_command(program_path), env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program was still running {WAIT:g} s after start") from None
    lines = done.stderr.splitlines()
    if done.returncode != 1 or len(lines) != 1 or not lines[0].startswith("wyrmtally-party: "):
        raise Failure(f"exit status {done.returncode}, expected 1 with one line that begins "
                      f"with the program's name:\n{done.stderr}")


def in_session(_program_path):
    return Session("wyrmtally-party-test-")


CHECKS = [
    Group(in_session, [
        *[Check(f"start-up and close with {name}", in_program, check_start_and_close,
                arguments) for name, arguments in IGNORED_ARGUMENTS[:4]],
        Check("a second start brings the window to the front", brought_to_front, None),
        Check("a crashed copy's lock and socket are taken over", check_crashed_copy_left_behind),
        Check("a copy that does not answer: an error box, no second window",
              check_a_copy_that_does_not_answer),
        # Last: a window manager once run leaves its properties on the root window.
        Check("a second start restores the window openbox minimised", brought_to_front,
              "openbox"),
        *[Check(f"no display, {name}: one line and a clean exit", without_display, change)
          for name, change in NO_DISPLAY]], anew=True),
]


if __name__ == "__main__":
    sys.exit(run(CHECKS))
