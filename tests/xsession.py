"""A private desktop session for the app-level tests and the benchmarks.

One Xvfb with no window manager, optionally a private D-Bus session bus with the
accessibility bus on it, the program started inside them, and the X tools and the few Xlib
calls that drive it. Nothing is taken from the machine's own session: a test that runs here
behaves the same whether or not the machine has a bus, a display or a window manager.

Every wait is bounded by WAIT seconds, and every process started here dies with its parent.
"""

import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Sanitizer builds start several times more slowly; no wait here is expected to take long.
WAIT = 10.0
POLL = 0.05

# What a session of the machine might otherwise lend the program.
INHERITED = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "AT_SPI_BUS_ADDRESS",
             "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")


class Failure(Exception):
    pass


def die_with_parent():
    # A killed test leaves nothing behind (1 is PR_SET_PDEATHSIG).
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)


def wait_until(what, condition, process=None, timeout=WAIT):
    """Polls condition() until it returns something true, for at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if process is not None and process.exited():
            raise Failure(f"the program exited ({process.returncode()}) while waiting for "
                          f"{what}\n{process.output()}")
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {timeout:g} s")
        time.sleep(POLL)


def _read_line(read_end, what, log):
    data = b""
    deadline = time.monotonic() + WAIT
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            raise Failure(f"{what} gave no answer within {WAIT:g} s\n{log()}")
        chunk = os.read(read_end, 4096)
        if not chunk:
            raise Failure(f"{what} exited before answering\n{log()}")
        data += chunk
    return data.decode().strip()


class _Daemon:
    """A background server that writes one line (its address) to a pipe when it is ready."""

    def __init__(self, name, command, workdir, env=None):
        self.log_path = os.path.join(workdir, f"{name}.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [part.replace("{fd}", str(write_end)) for part in command],
                pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        os.close(write_end)
        try:
            self.answer = _read_line(read_end, name, self.log)
        except Failure:
            self.stop()
            raise
        finally:
            os.close(read_end)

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


class Xvfb(_Daemon):
    def __init__(self, workdir, screen="1024x768x24"):
        # -displayfd makes Xvfb pick a free display itself, so parallel tests cannot collide;
        # without -noreset the server resets whenever a client's connection closes.
        super().__init__("Xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"], workdir)
        self.display = ":" + self.answer


class SessionBus(_Daemon):
    """A private D-Bus session bus, as a desktop session starts one."""

    def __init__(self, workdir):
        super().__init__("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}",
            f"--address=unix:path={os.path.join(workdir, 'session-bus')}"], workdir)
        self.address = self.answer


class AccessibilityBus:
    """The accessibility bus on a session bus, ready when org.a11y.Bus answers.

    Its socket goes into the session's runtime folder: without one the launcher uses a fixed
    path under the home folder, which parallel sessions would take from each other.
    """

    def __init__(self, env, workdir):
        self.log_path = os.path.join(workdir, "at-spi-bus.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=die_with_parent)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        try:
            wait_until("accessibility bus", lambda: subprocess.run(
                ask, env=env, capture_output=True, timeout=WAIT).returncode == 0)
        except Failure:
            self.stop()
            raise

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Session:
    """Xvfb, a runtime folder and, unless bus is False, a private session bus.

    With bus=False the program has no bus at all: the address names a socket that does not
    exist, so the D-Bus library neither finds the machine's bus nor starts one of its own,
    as over `ssh -X`. With accessibility=True the accessibility bus runs on the session bus
    and Qt exposes the program to it.
    """

    def __init__(self, prefix, bus=True, accessibility=False, screen="1024x768x24"):
        self._stack = contextlib.ExitStack()
        self.workdir = self._stack.enter_context(tempfile.TemporaryDirectory(prefix=prefix))
        try:
            self.xvfb = Xvfb(self.workdir, screen)
            self._stack.callback(self.xvfb.stop)
            runtime = os.path.join(self.workdir, "runtime")
            os.mkdir(runtime, 0o700)
            self.env = {name: value for name, value in os.environ.items()
                        if name not in INHERITED}
            self.env.update(DISPLAY=self.xvfb.display, XDG_RUNTIME_DIR=runtime)
            self.bus = None
            if bus:
                self.bus = SessionBus(self.workdir)
                self._stack.callback(self.bus.stop)
                self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
            else:
                missing = os.path.join(self.workdir, "no-bus")
                self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={missing}"
            if accessibility:
                if not self.bus:
                    raise Failure("the accessibility bus needs a session bus")
                self._stack.callback(AccessibilityBus(self.env, self.workdir).stop)
                self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        except BaseException:
            self._stack.close()
            raise
        self.display = self.xvfb.display
        self.x = X(self.display, self.env)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._stack.close()

    def start(self, program_path, arguments=(), env=None):
        return Program(program_path, list(arguments), env or self.env, self.workdir)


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

    @property
    def pid(self):
        return self.process.pid

    def exited(self):
        return self.process.poll() is not None

    def returncode(self):
        return self.process.returncode

    def text(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def output(self):
        text = self.text()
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
    """The X tools, run against the session's own server."""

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

    def screen_size(self):
        width, height = self.run("xdotool", "getdisplaygeometry").stdout.split()
        return int(width), int(height)

    def focus(self):
        done = self.run("xdotool", "getwindowfocus", check=False)
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None

    def pointer(self):
        fields = dict(re.findall(r"^(\w+)=(\d+)$", self.run("xdotool", "getmouselocation",
                                                              "--shell").stdout, re.M))
        return int(fields["X"]), int(fields["Y"])

    def move(self, window, x, y):
        """Moves the pointer to (x, y) in `window` and waits until it is there."""
        place = self.geometry(window)["place"]
        # xdotool's --sync waits for a motion that never comes when the pointer is there already.
        if self.pointer() != (place[0] + x, place[1] + y):
            self.run("xdotool", "mousemove", "--sync", "--window", str(window), str(x), str(y))

    def click(self, window, x, y):
        self.move(window, x, y)
        self.run("xdotool", "click", "1")

    def keys(self, *names):
        self.run("xdotool", "key", "--delay", "50", *names)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "50", text)

    @contextlib.contextmanager
    def clipboard(self, text):
        """Holds `text` on the clipboard while the block runs, as the program it was copied from."""
        # -quiet keeps xclip in the foreground, so it is stopped with the block.
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-in"],
                                 env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        try:
            owner.stdin.write(text.encode())
            owner.stdin.close()
            wait_until("the text on the clipboard", lambda: self.run(
                "xclip", "-out", "-selection", "clipboard", "-target", "TARGETS",
                check=False).returncode == 0)
            yield
        finally:
            owner.kill()
            owner.wait()

    def send_delete_window(self, window):
        """What a window manager sends when the user closes a window."""
        with Xlib(self.display) as xlib:
            xlib.send_delete_window(window)

    def screenshot(self, path):
        """The whole screen as a PNG, for a person to look at (needs imagemagick)."""
        if not shutil.which("import"):
            raise Failure("taking a screenshot needs imagemagick's import")
        self.run("import", "-window", "root", path)


# Xlib by hand through ctypes: nothing beyond the standard library and the libX11 that
# every X client here already loads, where python3-xlib would be one more package.
MAP_NOTIFY = 19
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessageEvent),
                ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


@_X_ERROR_HANDLER
def _record_x_error(_display, _event):
    # Xlib's default handler would end the test without its clean-up.
    _x_errors.append(True)
    return 0


def _load_libx11():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XSetErrorHandler(_record_x_error)
    return lib


class Xlib:
    """One connection to the X server, for what the command-line tools cannot do."""

    def __init__(self, display_name):
        self.lib = _load_libx11()
        self.connection = self.lib.XOpenDisplay(display_name.encode())
        if not self.connection:
            raise Failure(f"could not open display {display_name}")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.connection:
            self.lib.XCloseDisplay(self.connection)
            self.connection = None

    @contextlib.contextmanager
    def clipboard(self, text):
        """Holds `text` on the clipboard while the block runs, as the program it was copied from."""
        # -quiet keeps xclip in the foreground, so it is stopped with the block.
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-in"],
                                 env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        try:
            owner.stdin.write(text.encode())
            owner.stdin.close()
            wait_until("the text on the clipboard", lambda: self.run(
                "xclip", "-out", "-selection", "clipboard", "-target", "TARGETS",
                check=False).returncode == 0)
            yield
        finally:
            owner.kill()
            owner.wait()

    def send_delete_window(self, window):
        _x_errors.clear()
        event = _XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.lib.XInternAtom(self.connection, b"WM_PROTOCOLS", False)
        event.xclient.format = 32
        event.xclient.data[0] = self.lib.XInternAtom(self.connection, b"WM_DELETE_WINDOW", False)
        event.xclient.data[1] = 0  # CurrentTime
        if not self.lib.XSendEvent(self.connection, window, False, 0, ctypes.byref(event)):
            raise Failure("XSendEvent could not send WM_DELETE_WINDOW")
        self.lib.XSync(self.connection, False)
        if _x_errors:
            raise Failure(f"the X server refused WM_DELETE_WINDOW for window {window:#x}")

    def watch_maps(self):
        """Asks for MapNotify of every top-level window from now on."""
        self.lib.XSelectInput(self.connection, self.lib.XDefaultRootWindow(self.connection),
                              SUBSTRUCTURE_NOTIFY_MASK)
        self.lib.XSync(self.connection, False)

    def drain(self):
        self.lib.XSync(self.connection, False)
        event = _XEvent()
        while self.lib.XPending(self.connection):
            self.lib.XNextEvent(self.connection, ctypes.byref(event))

    def next_map(self, timeout):
        """(the time it came, the window) of the next managed MapNotify, or None on time-out."""
        event = _XEvent()
        deadline = time.monotonic() + timeout
        fd = self.lib.XConnectionNumber(self.connection)
        while True:
            while self.lib.XPending(self.connection):
                self.lib.XNextEvent(self.connection, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.perf_counter(), event.xmap.window
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([fd], [], [], min(remaining, 0.05))

    def name(self, window):
        name = ctypes.c_char_p()
        if not self.lib.XFetchName(self.connection, window, ctypes.byref(name)) or not name.value:
            return None
        text = name.value.decode(errors="replace")
        self.lib.XFree(name)
        return text
