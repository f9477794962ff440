#!/usr/bin/env python3
"""The built program on its own X server, driven only with real X events.

Usage: app_test.py PROGRAM

Starts Xvfb (no window manager), then runs each check against a fresh copy of PROGRAM: the
window it maps, the error box that a refused challenge rating opens, and the exit that a
window manager's close request causes, also when the program is given arguments it must
ignore. Every wait is bounded; Xvfb and the program are stopped whatever happens.
"""

import ctypes
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

# Sanitizer builds start several times more slowly; no wait here is expected to take long.
WAIT = 10.0
POLL = 0.05

CAPTION = "Wyrmtally for D&D"
BOX_CAPTION = "Wyrmtally"
PLACE = (388, 336)
SIZE = (284, 147)
WM_CLASS = ["wyrmtally", "Wyrmtally"]
# Inside the party-size field's text, relative to the window.
FIRST_FIELD = (36, 35)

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


class Failure(Exception):
    pass


def die_with_parent():
    # A killed test leaves no Xvfb or program behind (1 is PR_SET_PDEATHSIG).
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)


def wait_until(what, condition, process=None):
    """Polls condition() until it returns something true, for at most WAIT seconds."""
    deadline = time.monotonic() + WAIT
    while True:
        result = condition()
        if result:
            return result
        if process is not None and process.exited():
            raise Failure(f"the program exited ({process.returncode()}) while waiting for "
                          f"{what}\n{process.output()}")
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {WAIT:g} s")
        time.sleep(POLL)


class Xvfb:
    def __init__(self, workdir):
        self.log_path = os.path.join(workdir, "xvfb.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            # -displayfd makes Xvfb pick a free display itself, so parallel tests cannot collide.
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        os.close(write_end)
        try:
            self.display = ":" + self._read_display(read_end)
        finally:
            os.close(read_end)

    def _read_display(self, read_end):
        data = b""
        deadline = time.monotonic() + WAIT
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise Failure(f"Xvfb gave no display number within {WAIT:g} s\n{self.log()}")
            chunk = os.read(read_end, 64)
            if not chunk:
                raise Failure(f"Xvfb exited before giving a display number\n{self.log()}")
            data += chunk
        return data.decode().strip()

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Program:
    def __init__(self, path, arguments, env, workdir):
        fd, self.log_path = tempfile.mkstemp(prefix="program-", suffix=".log", dir=workdir)
        with os.fdopen(fd, "wb") as log:
            try:
                self.process = subprocess.Popen([path, *arguments], env=env,
                                                stdin=subprocess.DEVNULL, stdout=log,
                                                stderr=subprocess.STDOUT,
                                                preexec_fn=die_with_parent)
            except OSError as error:
                raise Failure(f"could not start {path}: {error}") from None

    def exited(self):
        return self.process.poll() is not None

    def returncode(self):
        return self.process.returncode

    def output(self):
        with open(self.log_path, errors="replace") as log:
            text = log.read()
        return f"program output:\n{text}" if text else "(the program printed nothing)"

    def wait_exit(self, what):
        try:
            return self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {WAIT:g} s after {what}") from None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class X:
    """The X tools, run against the test's own server."""

    def __init__(self, display, env):
        self.display = display
        self.env = env

    def run(self, *arguments, check=True):
        try:
            done = subprocess.run(arguments, env=self.env, capture_output=True, text=True,
                                  timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(arguments)} took more than {WAIT:g} s") from None
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(arguments)} failed ({done.returncode}): {done.stderr}")
        return done

    def visible_windows(self, caption):
        """The mapped windows whose caption is exactly `caption`."""
        pattern = "^" + re.sub(r"([][.(){}*+?|^$\\])", r"\\\1", caption) + "$"
        done = self.run("xdotool", "search", "--onlyvisible", "--name", pattern, check=False)
        return [int(line) for line in done.stdout.split()]

    def geometry(self, window):
        text = self.run("xwininfo", "-id", str(window)).stdout
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(.*?)\s*$", text, re.M))
        return {
            "place": (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])),
            "size": (int(fields["Width"]), int(fields["Height"])),
            "map state": fields["Map State"],
        }

    def properties(self, window, *names):
        """Each property's value as a list of its strings, or else of its words; None when unset."""
        text = self.run("xprop", "-notype", "-id", str(window), *names).stdout
        found = {}
        for line in text.splitlines():
            # "NAME = values", or "NAME: described values" for atoms and windows.
            match = re.match(r"^(\w+)\s*[:=]\s*(.*?)\s*$", line)
            if match and match.group(2) != "not found.":
                value = match.group(2)
                strings = re.findall(r'"((?:[^"\\]|\\.)*)"', value)
                found[match.group(1)] = strings if strings else re.split(r"[,\s]+", value)
        return {name: found.get(name) for name in names}

    def focus(self):
        done = self.run("xdotool", "getwindowfocus", check=False)
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--sync", "--window", str(window), str(x), str(y))
        self.run("xdotool", "click", "1")

    def keys(self, *names):
        self.run("xdotool", "key", "--delay", "50", *names)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "50", text)

    def send_delete_window(self, window):
        """What a window manager sends when the user closes a window."""
        send_wm_delete_window(self.display, window)


# ClientMessage by hand through libX11: nothing beyond the standard library and the libX11
# that every X client here already loads, where python3-xlib would be one more package.
class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


@_X_ERROR_HANDLER
def _record_x_error(_display, _event):
    # Xlib's default handler would end the test without its clean-up.
    _x_errors.append(True)
    return 0


def send_wm_delete_window(display_name, window):
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XSetErrorHandler(_record_x_error)
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure(f"could not open display {display_name}")
    try:
        _x_errors.clear()
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, window, False, 0, ctypes.byref(event)):
            raise Failure("XSendEvent could not send WM_DELETE_WINDOW")
        xlib.XSync(display, False)
        if _x_errors:
            raise Failure(f"the X server refused WM_DELETE_WINDOW for window {window:#x}")
    finally:
        xlib.XCloseDisplay(display)


def main_window(x, program):
    windows = wait_until(f"window captioned {CAPTION!r}", lambda: x.visible_windows(CAPTION),
                         program)
    if len(windows) != 1:
        raise Failure(f"{len(windows)} windows captioned {CAPTION!r}, expected one")
    return windows[0]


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
    boxes = wait_until(f"error box captioned {BOX_CAPTION!r} after Generate",
                       lambda: x.visible_windows(BOX_CAPTION), program)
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


def run_check(name, check, program_path, arguments, x, env, workdir):
    program = None
    try:
        program = Program(program_path, arguments, env, workdir)
        check(x, program)
    except Failure as failure:
        print(f"FAIL {name}: {failure}", flush=True)
        return False
    finally:
        if program:
            program.stop()
    print(f"ok   {name}", flush=True)
    return True


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    program_path = sys.argv[1]
    # ctest ends a test that runs too long with SIGTERM: clean up as on any failure.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    with tempfile.TemporaryDirectory(prefix="wyrmtally-app-test-") as workdir:
        xvfb = None
        try:
            xvfb = Xvfb(workdir)
            runtime = os.path.join(workdir, "runtime")
            os.mkdir(runtime, 0o700)
            env = dict(os.environ, DISPLAY=xvfb.display, XDG_RUNTIME_DIR=runtime)
            for inherited in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY"):
                env.pop(inherited, None)
            x = X(xvfb.display, env)
            checks = [("a refused challenge rating opens the error box",
                       check_refused_rating_opens_error_box, [])]
            checks += [(f"start-up and close with {name}", check_start_and_close, arguments)
                       for name, arguments in IGNORED_ARGUMENTS]
            results = [run_check(name, check, program_path, arguments, x, env, workdir)
                       for name, check, arguments in checks]
        except Failure as failure:
            print(f"FAIL {failure}", flush=True)
            return 1
        finally:
            if xvfb:
                xvfb.stop()
    failed = results.count(False)
    print(f"{len(results) - failed} of {len(results)} checks passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
