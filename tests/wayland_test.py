#!/usr/bin/python3
"""The built program native on Wayland: weston's headless backend and Qt's Wayland plugin.

Usage: wayland_test.py PROGRAM CLOSE_MODULE [CHECK...] [-k PATTERN], or wayland_test.py --list

In a private Wayland session (tests/wlsession.py), drives PROGRAM through AT-SPI, the only
input weston's headless backend has: a party of 4 at level 5 against 2 monsters of CR 5 gives
3000 and 750; a challenge rating of "x" opens the error box as a child of the main window (read
off the requests the program sends the compositor); closing the window ends the program with
status 0. Then, with the Wayland plugin hidden from Qt, the one line that names the missing
plugin.
CLOSE_MODULE is closewindows.so, loaded into weston. Needs Debian's python3-pyatspi.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspitree import application_of, control, panels, press, pyatspi, walk  # noqa: E402
from mainwindow import BOX_CAPTION, CAPTION, GENERATE_NAME, panels_reading  # noqa: E402
from wlsession import WaylandSession  # noqa: E402
from xsession import WAIT, Check, Failure, Group, run, wait_until  # noqa: E402

PLUGINS = "/usr/lib/x86_64-linux-gnu/qt6/plugins"
# The program's requests to the compositor, as WAYLAND_DEBUG prints them: objects are
# "xdg_toplevel@14" up to libwayland 1.22, "xdg_toplevel#14" after.
REQUEST = re.compile(r"-> (xdg_toplevel[@#]\d+)\.(set_title|set_parent)\((.*)\)$", re.M)


def alerts(app):
    return [n for n in walk(app) if n.getRole() == pyatspi.ROLE_ALERT and
            n.getState().contains(pyatspi.STATE_SHOWING)]


def toplevels(program):
    """Each xdg_toplevel the program made: its last title and the parent it was given."""
    found = {}
    for surface, request, argument in REQUEST.findall(program.text()):
        entry = found.setdefault(surface, {"title": None, "parent": None})
        if request == "set_title":
            entry["title"] = argument.strip('"')
        else:
            entry["parent"] = None if argument == "nil" else argument
    return found


def box_parent(program):
    """(the main window's toplevel, the parent the error box was given), once the box is up."""
    found = toplevels(program)
    mains = [surface for surface, entry in found.items() if entry["title"] == CAPTION]
    boxes = [entry for entry in found.values() if entry["title"] == BOX_CAPTION]
    return (mains[0], boxes[0]["parent"]) if len(mains) == 1 and len(boxes) == 1 else None


def check_session(program_path, _close_module, session):
    # WAYLAND_DEBUG prints every request the program sends the compositor.
    program = session.start(program_path, env=dict(session.env, WAYLAND_DEBUG="client"))
    try:
        app = wait_until("the program on the accessibility bus",
                         lambda: application_of(program), program)
        wait_until(f"the window {CAPTION!r} showing", lambda: any(
            n.name == CAPTION and n.getState().contains(pyatspi.STATE_SHOWING)
            for n in walk(app)), program)
        for name, value in (("Party size", 4), ("Party level", 5), ("Monster count", 2)):
            control(app, name).queryValue().currentValue = value
        rating = control(app, "Challenge rating")
        rating.queryEditableText().setTextContents("5")
        press(control(app, GENERATE_NAME))
        expected = panels_reading("3000", "750")
        try:
            wait_until(f"the panels to read {expected}", lambda: panels(list(walk(app))) ==
                       expected, program)
        except Failure:
            raise Failure(f"the panels read {panels(list(walk(app)))}, expected {expected}") \
                from None

        rating.queryEditableText().setTextContents("x")
        press(control(app, GENERATE_NAME))
        try:
            main, parent = wait_until("the error box's window", lambda: box_parent(program),
                                      program)
        except Failure as failure:
            raise Failure(f"{failure}; the program's windows: {toplevels(program)}") from None
        if parent != main:
            raise Failure(f"the error box's parent is {parent}, not the main window ({main})")
        alert = wait_until("the error box on the accessibility bus",
                           lambda: alerts(app), program)
        if len(alert) != 1 or not alert[0].description.endswith("."):
            raise Failure(f"expected one alert whose text ends in a full stop: "
                          f"{[(n.name, n.description) for n in alert]}")
        if not alert[0].getState().contains(pyatspi.STATE_MODAL):
            raise Failure("the error box does not read as modal")
        press(control(alert[0], "OK"))
        wait_until("the error box closing", lambda: not alerts(app), program)
        if panels(list(walk(app))) != expected:
            raise Failure(f"the panels changed under the error box: "
                          f"{panels(list(walk(app)))}")

        session.weston.close(CAPTION)
        code = program.wait_exit("the compositor closed the window")
        if code != 0:
            raise Failure(f"the program exited with {code} on close, expected 0\n"
                          f"{program.output()[-2000:]}")
    finally:
        program.stop()


def without_wayland_plugin(session, program_path):
    """A copy of the program whose Qt finds every plugin but the Wayland ones, as where
    qt6-wayland is not installed: qt.conf beside a program names its plugin folder."""
    folder = os.path.join(session.workdir, "no-wayland-plugin")
    copy = os.path.join(folder, "wyrmtally")
    if os.path.exists(copy):
        return copy
    platforms = os.path.join(folder, "plugins", "platforms")
    os.makedirs(platforms)
    for name in os.listdir(PLUGINS):
        if name != "platforms":
            os.symlink(os.path.join(PLUGINS, name), os.path.join(folder, "plugins", name))
    for name in os.listdir(os.path.join(PLUGINS, "platforms")):
        if "wayland" not in name:
            os.symlink(os.path.join(PLUGINS, "platforms", name), os.path.join(platforms, name))
    with open(os.path.join(folder, "qt.conf"), "w") as conf:
        conf.write(f"[Paths]\nPlugins={os.path.join(folder, 'plugins')}\n")
    shutil.copy2(program_path, copy)
    return copy


def check_start_up_line(program_path, env, expected):
    """One line holding each of `expected`, and a plain failure status, never a crash."""
    try:
        done = subprocess.run([program_path], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program was still running {WAIT:g} s after start") from None
    if done.returncode != 1:
        raise Failure(f"exit status {done.returncode}, expected 1\n{done.stderr}")
    first = done.stderr.splitlines()[0] if done.stderr else ""
    if not first.startswith("wyrmtally: ") or not all(word in first for word in expected):
        raise Failure(f"expected a first line naming {expected}, got:\n{done.stderr}")
    return done.stderr.splitlines()


def check_missing_plugin(program_path, _close_module, session, unset):
    env = {name: value for name, value in session.env.items() if name not in unset}
    lines = check_start_up_line(without_wayland_plugin(session, program_path), env,
                                ["Wayland display", "qt6-wayland", "not installed"])
    if len(lines) != 1:
        raise Failure("expected one line, got:\n" + "\n".join(lines))


CHECKS = [Group(lambda _program_path, close_module: WaylandSession(
    "wyrmtally-wayland-test-", close_module).adopt(), [
        Check("Wayland: Generate, the error box over its window, close", check_session),
        # As Qt picks its plugin: asked for Wayland, or left to choose with no X display.
        *[Check(f"no Wayland plugin, {name}: one line naming it", check_missing_plugin, unset)
          for name, unset in (("asked for", ()), ("chosen", ("QT_QPA_PLATFORM",)))]])]


if __name__ == "__main__":
    sys.exit(run(CHECKS, "PROGRAM CLOSE_MODULE"))
