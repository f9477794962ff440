"""A private Wayland session for the app-level tests: weston on its headless backend.

Like xsession.Session, nothing is taken from the machine's own session: its own runtime
folder and socket, its own D-Bus session bus with the accessibility bus on it. Weston's
headless backend has no seat, so nothing types or clicks: the program is driven through
AT-SPI, and closewindows.so (tests/wayland/closewindows.c), loaded into weston, closes a
window on request as a click on its close button would.
"""

import os
import re
import subprocess

from xsession import WAIT, Failure, PrivateSession, Server

SOCKET = "wyrmtally-test"


class Weston(Server):
    def __init__(self, workdir, env, close_module, screen, debug=False):
        self.weston_log = os.path.join(workdir, "weston.log")
        self.close_fifo = os.path.join(workdir, "close-windows")
        os.mkfifo(self.close_fifo, 0o600)
        width, height = screen
        command = ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}",
                   "--no-config", "--idle-time=0", f"--width={width}", f"--height={height}",
                   f"--modules={os.path.abspath(close_module)}", f"--log={self.weston_log}"]
        # The screenshot protocol is only offered with weston's debug protocol on, and the
        # headless backend draws nothing unless given a renderer that does.
        if debug:
            command += ["--debug", "--use-pixman"]
        self._launch("weston", command, os.path.join(workdir, "weston-output.log"),
                     dict(env, WYRMTALLY_CLOSE_FIFO=self.close_fifo))
        socket = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET)
        # The module is loaded last, once the backend and the shell are up.
        self._wait_ready("weston ready", lambda: os.path.exists(socket) and
                         "closewindows: listening" in self.log())

    def log(self):
        try:
            with open(self.weston_log, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return "(weston logged nothing)"

    def close(self, title):
        """What the user's click on the close button of each window titled `title` does."""
        with open(self.close_fifo, "w") as fifo:
            fifo.write(title + "\n")


class WaylandSession(PrivateSession):
    """weston (headless, `screen` = (width, height)), a runtime folder, the session bus and
    the accessibility bus on it; programs started here see only WAYLAND_DISPLAY."""

    def __init__(self, prefix, close_module, screen=(1024, 768), debug=False):
        self._options = close_module, screen, debug
        super().__init__(prefix)

    def _set_up(self):
        close_module, screen, debug = self._options
        self.weston = self._serve(Weston(self.workdir, self.env, close_module, screen, debug))
        self.env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        self._start_bus()
        self._start_accessibility()

    def screenshot(self, path):
        """The whole output as a PNG (the session must have been started with debug=True)."""
        done = subprocess.run(["weston-screenshooter"], env=self.env, cwd=self.workdir,
                              capture_output=True, text=True, timeout=WAIT)
        shots = sorted(name for name in os.listdir(self.workdir)
                       if re.match(r"wayland-screenshot-.*\.png$", name))
        if done.returncode != 0 or not shots:
            raise Failure(f"weston-screenshooter failed ({done.returncode}): {done.stderr}")
        os.replace(os.path.join(self.workdir, shots[-1]), path)
