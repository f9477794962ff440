"""A private Wayland session for the app-level tests: weston on its headless backend.

Like xsession.Session, nothing is taken from the machine's own session: its own runtime
folder and socket, its own D-Bus session bus with the accessibility bus on it. Weston's
headless backend has no seat, so nothing types or clicks: the program is driven through
AT-SPI, and closewindows.so (tests/wayland/closewindows.c), loaded into weston, closes a
window on request as a click on its close button would.
"""

import contextlib
import os
import re
import subprocess
import tempfile

from xsession import (INHERITED, WAIT, AccessibilityBus, Failure, Program, SessionBus, _stop,
                      die_with_parent, wait_until)

SOCKET = "wyrmtally-test"


class Weston:
    def __init__(self, workdir, env, close_module, screen, debug=False):
        self.log_path = os.path.join(workdir, "weston.log")
        self.close_fifo = os.path.join(workdir, "close-windows")
        os.mkfifo(self.close_fifo, 0o600)
        width, height = screen
        command = ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}",
                   "--no-config", "--idle-time=0", f"--width={width}", f"--height={height}",
                   f"--modules={os.path.abspath(close_module)}", f"--log={self.log_path}"]
        # The screenshot protocol is only offered with weston's debug protocol on, and the
        # headless backend draws nothing unless given a renderer that does.
        if debug:
            command += ["--debug", "--use-pixman"]
        try:
            self.process = subprocess.Popen(
                command, env=dict(env, WYRMTALLY_CLOSE_FIFO=self.close_fifo),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=die_with_parent)
        except OSError as error:
            raise Failure(f"could not start weston: {error}") from None
        socket = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET)
        try:
            # The module is loaded last, once the backend and the shell are up.
            wait_until("weston ready", lambda: self._running() and os.path.exists(socket) and
                       "closewindows: listening" in self.log())
        except Failure as failure:
            self.stop()
            raise Failure(f"{failure}\n{self.log()}") from None

    def _running(self):
        if self.process.poll() is not None:
            raise Failure(f"weston exited ({self.process.returncode})")
        return True

    def log(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return "(weston logged nothing)"

    def close(self, title):
        """What the user's click on the close button of each window titled `title` does."""
        with open(self.close_fifo, "w") as fifo:
            fifo.write(title + "\n")

    def stop(self):
        _stop(self.process)


class WaylandSession:
    """weston (headless, `screen` = (width, height)), a runtime folder, the session bus and
    the accessibility bus on it; programs started here see only WAYLAND_DISPLAY."""

    def __init__(self, prefix, close_module, screen=(1024, 768), debug=False):
        self._stack = contextlib.ExitStack()
        self.workdir = self._stack.enter_context(tempfile.TemporaryDirectory(prefix=prefix))
        try:
            runtime = os.path.join(self.workdir, "runtime")
            os.mkdir(runtime, 0o700)
            self.env = {name: value for name, value in os.environ.items()
                        if name not in INHERITED}
            self.env.update(XDG_RUNTIME_DIR=runtime)
            self.weston = Weston(self.workdir, self.env, close_module, screen, debug)
            self._stack.callback(self.weston.stop)
            self.env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
            self.bus = SessionBus(self.workdir)
            self._stack.callback(self.bus.stop)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
            self.accessibility_bus = AccessibilityBus(self.bus, self.workdir, self.env)
            self._stack.callback(self.accessibility_bus.stop)
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        except BaseException:
            self._stack.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._stack.close()

    def adopt(self):
        """Makes this process a client of the session's accessibility bus."""
        for name in INHERITED:
            os.environ.pop(name, None)
        os.environ.update(self.env)

    def start(self, program_path, env=None):
        return Program(program_path, [], env or self.env, self.workdir)

    def screenshot(self, path):
        """The whole output as a PNG (the session must have been started with debug=True)."""
        done = subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.workdir,
                              capture_output=True, text=True, timeout=WAIT)
        shots = sorted(name for name in os.listdir(self.workdir)
                       if re.match(r"wayland-screenshot-.*\.png$", name))
        if done.returncode != 0 or not shots:
            raise Failure(f"weston-screenshooter failed ({done.returncode}): {done.stderr}")
        os.replace(os.path.join(self.workdir, shots[-1]), path)
