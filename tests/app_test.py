#!/usr/bin/env python3
"""The built program on its own X server, driven only with real X events.

Usage: app_test.py PROGRAM [CHECK...] [-k PATTERN], or app_test.py --list

In a private session (Xvfb with no window manager, the session's own D-Bus bus), runs each
check against a fresh copy of PROGRAM: the window it maps, the error box that a refused
challenge rating opens, and the exit that a window manager's close request causes, also when
the program is given arguments it must ignore. Then the same with no bus to be reached, and
with no display at all. Every wait is bounded; every process is stopped whatever happens.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mainwindow import (BOX_CAPTION, CAPTION, FIRST_FIELD, PLACE, SIZE, WM_CLASS,  # noqa: E402
                        main_window)
from xsession import (WAIT, Check, Failure, Group, Session, program_command,  # noqa: E402
                      run, wait_until)

# The program takes no options: none of these, Qt's own included, may change what it does.
IGNORED_ARGUMENTS = [
    ("no arguments", []),
    ("--help", ["--help"]),
    ("-platform nonexistent", ["-platform", "nonexistent"]),
    ("-style nothing", ["-style", "nothing"]),
    ("-geometry 10x10+0+0", ["-geometry", "10x10+0+0"]),
    ("-name other", ["-name", "other"]),
    ("an empty string", [""]),
    ("2000 arguments of 'x'", ["x"] * 2000),
]

# Where no display can be opened: the environment changes from the session's.
NO_DISPLAY = [
    ("DISPLAY unset", {"DISPLAY": None}),
    ("a DISPLAY with no server", {"DISPLAY": ":64999"}),
    ("Wayland with no compositor", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "none"}),
]


def check_window(x, window):
    names = x.properties(window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS")
    for name in ("WM_NAME", "_NET_WM_NAME"):
        if names[name] != [CAPTION]:
            raise Failure(f"{name} is {names[name]}, expected {CAPTION!r}")
    if names["WM_CLASS"] != WM_CLASS:
        raise Failure(f"WM_CLASS is {names['WM_CLASS']}, expected {WM_CLASS}")
    geometry = x.geometry(window)
    if geometry["place"] != PLACE or geometry["size"] != SIZE:
        raise Failure(f"the window is {geometry['size']} at {geometry['place']}, "
                      f"expected {SIZE} at {PLACE}")


def close_and_check_exit(x, program, window):
    protocols = x.properties(window, "WM_PROTOCOLS")["WM_PROTOCOLS"] or []
    if "WM_DELETE_WINDOW" not in protocols:
        raise Failure(f"the window does not take WM_DELETE_WINDOW (WM_PROTOCOLS: {protocols}); "
                      "a window manager would kill the client instead")
    x.send_delete_window(window)
    code = program.wait_exit("WM_DELETE_WINDOW")
    if code != 0:
        raise Failure(f"the program exited with {code} after WM_DELETE_WINDOW, "
                      f"expected 0\n{program.output()}")


def check_start_and_close(x, program):
    window = main_window(x, program)
    check_window(x, window)
    close_and_check_exit(x, program, window)


def check_refused_rating_opens_error_box(x, program):
    window = main_window(x, program)
    # Without a window manager nothing gives the window keyboard focus; a click does.
    x.click(window, *FIRST_FIELD)
    wait_until("keyboard focus on the main window after a click",
               lambda: x.focus() == window, program)
    # Tabbing into the challenge rating selects its text, so typing replaces it.
    x.keys("Tab", "Tab", "Tab")
    x.type("x")
    x.keys("Tab", "space")
    try:
        boxes = wait_until(f"error box captioned {BOX_CAPTION!r} after Generate",
                           lambda: x.visible_windows(BOX_CAPTION), program)
    except Failure as failure:
        # The box's caption is the application's title: name what it reads instead.
        shown = x.run("xdotool", "search", "--onlyvisible", "--name", "", check=False).stdout
        names = [x.properties(other, "WM_NAME")["WM_NAME"] for other in map(int, shown.split())
                 if other != window]
        captions = [name[0] for name in names if name]
        raise Failure(f"{failure}; the other windows shown are captioned {captions}") from None
    if len(boxes) != 1:
        raise Failure(f"{len(boxes)} windows captioned {BOX_CAPTION!r}, expected one")
    box = boxes[0]
    owner = x.properties(box, "WM_TRANSIENT_FOR")["WM_TRANSIENT_FOR"]
    if owner is None or int(owner[-1], 16) != window:
        raise Failure(f"the error box is not transient for the main window ({owner})")
    wait_until("keyboard focus on the error box", lambda: x.focus() == box, program)
    x.keys("Return")
    wait_until("error box closing after Return",
               lambda: not x.visible_windows(BOX_CAPTION), program)
    if program.exited():
        raise Failure(f"the program exited when the error box closed\n{program.output()}")
    if x.visible_windows(CAPTION) != [window]:
        raise Failure("the main window is gone after the error box closed")
    close_and_check_exit(x, program, window)


def check_no_display(program_path, env):
    """One clear line on stderr and exit status 1, as the developer's guide says, never a
    crash."""
    try:
        done = subprocess.run(program_command(program_path), env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program was still running {WAIT:g} s after start") from None
    lines = done.stderr.splitlines()
    if done.returncode != 1:
        raise Failure(f"exit status {done.returncode}, expected 1\n{done.stderr}")
    if len(lines) != 1 or "DISPLAY" not in lines[0] or "WAYLAND_DISPLAY" not in lines[0]:
        raise Failure(f"expected one line naming DISPLAY and WAYLAND_DISPLAY, got:\n{done.stderr}")


def in_program(program_path, session, check, arguments=()):
    """Runs check(x, program) on a fresh copy of the program in the session."""
    program = session.start(program_path, arguments)
    try:
        check(session.x, program)
    finally:
        program.stop()


def without_display(program_path, session, change):
    env = dict(session.env)
    for variable, value in change.items():
        if value is None:
            env.pop(variable, None)
        else:
            env[variable] = value
    check_no_display(program_path, env)


def in_session(bus="private"):
    return lambda _program_path: Session("wyrmtally-app-test-", bus=bus)


CHECKS = [
    # As a desktop session runs it: its own session bus.
    Group(in_session(), [
        Check("session bus: a refused challenge rating opens the error box", in_program,
              check_refused_rating_opens_error_box),
        *[Check(f"session bus: start-up and close with {name}", in_program,
                check_start_and_close, arguments)
          for name, arguments in IGNORED_ARGUMENTS],
        *[Check(f"no display, {name}: one line and a clean exit", without_display, change)
          for name, change in NO_DISPLAY]]),
    # As over ssh -X: a display but no bus to be reached, with an address that leads nowhere
    # and with none at all.
    *[Group(in_session(bus), [
        Check(f"{bus} bus: start-up and close", in_program, check_start_and_close),
        Check(f"{bus} bus: the error box", in_program, check_refused_rating_opens_error_box)])
      for bus in ("unreachable", "unset")],
]


if __name__ == "__main__":
    sys.exit(run(CHECKS))
