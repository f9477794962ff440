"""A private desktop session for the app-level tests and the benchmarks.

One Xvfb with no window manager, optionally a private D-Bus session bus with the
accessibility bus on it, the program started inside them, and the X tools and the few Xlib
calls that drive it. Nothing is taken from the machine's own session: a test that runs here
behaves the same whether or not the machine has a bus, a display or a window manager.

Every wait is bounded by WAIT seconds, and every process started here dies with its parent.
"""

import argparse
import contextlib
import ctypes
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# A program built for another CPU runs through the emulator its build names
# (CMAKE_CROSSCOMPILING_EMULATOR), so no binfmt registration with the kernel is needed.
EMULATOR = shlex.split(os.environ.get("WYRMTALLY_EMULATOR", ""))

# Sanitizer builds start several times more slowly; no wait here is expected to take long.
# Emulated, every instruction costs several of the host's, on cores the next build may share.
WAIT = 30.0 if EMULATOR else 10.0
POLL = 0.05

# What a session of the machine might otherwise lend the program.
INHERITED = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM",
             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "AT_SPI_BUS_ADDRESS",
             "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")


def program_command(path, arguments=()):
    """The command line that starts the program under test at `path`."""
    return [*EMULATOR, path, *arguments]


class Failure(Exception):
    pass


def die_with_parent():
    # A killed test leaves nothing behind (1 is PR_SET_PDEATHSIG).
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)


def _still_waiting(what, process, deadline, timeout):
    if process is not None and process.exited():
        raise Failure(f"the program exited ({process.returncode()}) while waiting for "
                      f"{what}\n{process.output()}")
    if time.monotonic() > deadline:
        raise Failure(f"no {what} within {timeout:g} s")


def wait_until(what, condition, process=None, timeout=WAIT):
    """Polls condition() until it returns something true, for at most `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        _still_waiting(what, process, deadline, timeout)
        time.sleep(POLL)


def wait_steady(what, read, quiet, process=None, timeout=WAIT):
    """Polls read() until it has given the same value for `quiet` seconds; returns that value."""
    value = read()
    since = time.monotonic()
    deadline = since + timeout
    while time.monotonic() - since < quiet:
        _still_waiting(what, process, deadline, timeout)
        time.sleep(POLL)
        now = read()
        if now != value:
            value, since = now, time.monotonic()
    return value


def summary(results):
    """Prints the closing line of a run of checks; returns the process's exit status."""
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


class Check:
    """One named check. It is called with the command line's arguments, then what each group
    around it set up (outermost first), then its own `arguments`; a Failure fails it."""

    def __init__(self, name, function, *arguments):
        self.name, self.function, self.arguments = name, function, arguments

    def names(self):
        return [self.name]


class Group:
    """Checks that share a set-up: setup(*what is around it) gives a context manager, entered
    before the first of the checks that runs and left after the last, whose value each check
    gets (setup=None: nothing to share). A Failure while it is made ends the run.

    anew=True: after a check that failed the set-up is left and made again for the next, so
    that one fault does not spoil the checks after it; a Failure while it is made then fails
    only the check it was made for.
    sequential=True: each check builds on the ones before it, so a check chosen alone runs
    after all of those; they report only a failure, as a note, and count for nothing."""

    def __init__(self, setup, checks, anew=False, sequential=False):
        self.setup, self.checks = setup, checks
        self.anew, self.sequential = anew, sequential

    def names(self):
        return [name for check in self.checks for name in check.names()]


REPORT, QUIET = "report", "quiet"


def _failed(name, how, failure):
    """Reports a check that failed as `how` asks; returns the reported results."""
    if how[name] == REPORT:
        print(f"FAIL {name}: {failure}", flush=True)
        return [False]
    print(f"note: {name} (run before the checks chosen) failed: {failure}", flush=True)
    return []


def _run(item, context, how):
    """Runs what of `item` `how` asks for ({name: REPORT or QUIET}); returns the reported
    results."""
    if isinstance(item, Check):
        if item.name not in how:
            return []
        try:
            item.function(*context, *item.arguments)
        except Failure as failure:
            return _failed(item.name, how, failure)
        if how[item.name] == REPORT:
            print(f"ok   {item.name}", flush=True)
            return [True]
        return []
    names = item.names()
    if item.sequential and any(name in how for name in names):
        last = max(names.index(name) for name in names if name in how)
        how = dict(how, **{name: QUIET for name in names[:last] if name not in how})
    results = []
    with contextlib.ExitStack() as stack:
        made = None
        for check in item.checks:
            if not any(name in how for name in check.names()):
                continue
            if made is None:
                try:
                    made = (stack.enter_context(item.setup(*context)),) if item.setup else ()
                except Failure as failure:
                    if not item.anew or not isinstance(check, Check):
                        raise
                    results += _failed(check.name, how, failure)
                    continue
            ran = _run(check, context + made, how)
            results += ran
            if item.anew and False in ran:
                stack.close()
                made = None
    return results


def _choose(names, chosen, patterns):
    """{name: REPORT} for the checks named or matched; exits with the list on a name that is
    no check's, or a pattern that matches none."""
    def refuse(message):
        # As argparse refuses a command line: on stderr, with status 2.
        print(f"{sys.argv[0]}: {message}; the checks are:", *names, sep="\n  ",
              file=sys.stderr)
        sys.exit(2)

    if not chosen and not patterns:
        return dict.fromkeys(names, REPORT)
    unknown = [name for name in chosen if name not in names]
    if unknown:
        refuse(f"no check named {', '.join(map(repr, unknown))}")
    wanted = set(chosen)
    for pattern in patterns:
        try:
            found = {name for name in names if re.search(pattern, name, re.IGNORECASE)}
        except re.error as error:
            refuse(f"-k {pattern!r} is no regular expression: {error}")
        if not found:
            refuse(f"-k {pattern!r} matches no check")
        wanted |= found
    return {name: REPORT for name in names if name in wanted}


def run(checks, usage="PROGRAM", parser=None):
    """A test program's main: runs `checks`, a list of Check and Group, and returns the exit
    status. The command line is read with `parser`, whose namespace is then the one argument,
    or else as one argument for each word of `usage`; after them come the names of the checks
    to run (all when none), -k patterns that choose them too, or --list, which prints their
    names and needs no other argument. A Failure out of a shared set-up, such as a session
    that could not start, fails the run."""
    plan = Group(None, checks)
    names = plan.names()
    repeated = sorted({name for name in names if names.count(name) > 1})
    if repeated:
        raise ValueError(f"checks of the same name: {repeated}")
    words = usage.split() if parser is None else []
    if parser is None:
        parser = argparse.ArgumentParser()
        for word in words:
            parser.add_argument(word.lower(), metavar=word)
    # --help says what the program checks, as its own docstring does past its usage line.
    parser.description = parser.description or re.sub(
        r"\nUsage:.*?\n\n", "\n", sys.modules["__main__"].__doc__ or "", flags=re.DOTALL)
    parser.formatter_class = argparse.RawDescriptionHelpFormatter
    parser.add_argument("checks", nargs="*", default=[], metavar="CHECK",
                        help="the name of a check to run (all when none is named)")
    parser.add_argument("-k", action="append", default=[], metavar="PATTERN",
                        help="run the checks whose names this regular expression finds "
                        "(case-insensitive; repeated: any of them)")
    parser.add_argument("--list", action="store_true",
                        help="print the names of the checks, one a line, and run none")
    # The names are the same whatever the program under test: --list needs no arguments.
    if "--list" in sys.argv[1:] and not {"-h", "--help"} & set(sys.argv[1:]):
        print(*names, sep="\n")
        return 0
    options = parser.parse_args()
    how = _choose(names, options.checks, options.k)
    arguments = [getattr(options, word.lower()) for word in words] if words else [options]
    # ctest ends a test that runs too long with SIGTERM: clean up as on any failure.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        results = _run(plan, tuple(arguments), how)
    except Failure as failure:
        print(f"FAIL {failure}", flush=True)
        return 1
    return summary(results)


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


def stop_process(process):
    """Asks a background server to end, and makes it end if it does not."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Server:
    """A background process with its output in a log file, stopped with the session."""

    def _launch(self, name, command, log_path, env=None, pass_fds=()):
        self.name, self.log_path = name, log_path
        with open(log_path, "wb") as log:
            try:
                self.process = subprocess.Popen(command, env=env, pass_fds=pass_fds,
                                                stdin=subprocess.DEVNULL, stdout=log,
                                                stderr=subprocess.STDOUT,
                                                preexec_fn=die_with_parent)
            except OSError as error:
                raise Failure(f"could not start {name}: {error}") from None

    def _wait_ready(self, what, condition, timeout=WAIT):
        """What condition() gives once it gives something true, while the server runs; else
        the server is stopped, and the failure says why with the server's log."""
        def ready():
            if self.process.poll() is not None:
                raise Failure(f"{self.name} exited ({self.process.returncode})")
            return condition()
        try:
            return wait_until(what, ready, timeout=timeout)
        except Failure as failure:
            self.stop()
            raise Failure(f"{failure}\n{self.log()}") from None

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def stop(self):
        stop_process(self.process)


class _Daemon(Server):
    """A background server that writes one line (its address) to a pipe when it is ready."""

    def __init__(self, name, command, workdir, env=None):
        read_end, write_end = os.pipe()
        try:
            try:
                self._launch(name, [part.replace("{fd}", str(write_end)) for part in command],
                             os.path.join(workdir, f"{name}.log"), env, pass_fds=(write_end,))
            finally:
                os.close(write_end)
            try:
                self.answer = _read_line(read_end, name, self.log)
            except Failure:
                self.stop()
                raise
        finally:
            os.close(read_end)


class Xvfb(_Daemon):
    def __init__(self, workdir, screen="1024x768x24"):
        # -displayfd makes Xvfb pick a free display itself, so parallel tests cannot collide;
        # without -noreset the server resets whenever a client's connection closes.
        super().__init__("Xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"], workdir)
        self.display = ":" + self.answer


class SessionBus(_Daemon):
    """A private D-Bus session bus, as a desktop session starts one."""

    def __init__(self, workdir, env):
        # The services it starts on demand (the accessibility bus launcher, when a program asks
        # for it) get its environment: with the session's runtime folder, not the home
        # folder's cache that every other session on the machine would share.
        super().__init__("dbus-daemon", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}",
            f"--address=unix:path={os.path.join(workdir, 'session-bus')}"], workdir, env)
        self.address = self.answer


class AccessibilityBus(Server):
    """The accessibility bus on a session bus, ready when org.a11y.Bus answers."""

    def __init__(self, bus, workdir, env):
        # The launcher puts its socket in the session's runtime folder: one of the machine's,
        # or the home folder's cache, would be shared with every other session.
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=bus.address)
        self._launch("the accessibility bus launcher",
                     ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                     os.path.join(workdir, "at-spi-bus.log"), self.env)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        answer = self._wait_ready("accessibility bus", lambda: self._answer(ask, self.env))
        self.address = re.search(r'string "([^"]*)"', answer).group(1)

    @staticmethod
    def _answer(command, env):
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=WAIT)
        return done.returncode == 0 and done.stdout

    def wait_for_registry(self):
        """Starts the registry that a screen reader registers with, and waits until it answers:
        the registry is started on demand, and a busy machine can take longer to start it than
        a client waits for its reply."""
        ping = ["dbus-send", f"--bus={self.address}", "--print-reply",
                f"--reply-timeout={int(WAIT * 1000)}", "--dest=org.a11y.atspi.Registry",
                "/org/a11y/atspi/registry", "org.a11y.atspi.Registry.GetRegisteredEvents"]
        wait_until("the accessibility registry", lambda: self._answer(ping, self.env))


class PrivateSession:
    """A folder of its own, a runtime folder and a data folder in it, and an environment that
    holds nothing of the machine's session; the servers a subclass starts in _set_up stop with the session.
    Programs started here get self.env."""

    def __init__(self, prefix):
        self._stack = contextlib.ExitStack()
        self.workdir = self._stack.enter_context(tempfile.TemporaryDirectory(prefix=prefix))
        try:
            runtime = os.path.join(self.workdir, "runtime")
            os.mkdir(runtime, 0o700)
            self.env = {name: value for name, value in os.environ.items()
                        if name not in INHERITED}
            # A data folder of the session's own: what a program keeps stays in the session.
            data = os.path.join(self.workdir, "data")
            os.mkdir(data)
            self.env.update(XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=data)
            self.bus = None
            self._set_up()
        except BaseException:
            self._stack.close()
            raise

    def _set_up(self):
        raise NotImplementedError

    def _serve(self, server):
        self._stack.callback(server.stop)
        return server

    def _start_bus(self):
        self.bus = self._serve(SessionBus(self.workdir, self.env))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address

    def _start_accessibility(self):
        if not self.bus:
            raise Failure("the accessibility bus needs a session bus")
        self.accessibility_bus = self._serve(AccessibilityBus(self.bus, self.workdir, self.env))
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._stack.close()

    def adopt(self):
        """Makes this process a client of the session, not of the machine's: for reading the
        accessibility tree over the session's bus. Returns the session."""
        for name in INHERITED:
            os.environ.pop(name, None)
        os.environ.update(self.env)
        return self

    def start(self, program_path, arguments=(), env=None, host=False):
        """Starts a built program in the session, through the build's emulator if it has one;
        host=True starts one of this machine's own programs (a helper window) directly."""
        command = [program_path, *arguments] if host else program_command(program_path, arguments)
        return Program(command, env or self.env, self.workdir)


class Session(PrivateSession):
    """Xvfb, a runtime folder and the session bus that `bus` says.

    bus="private", the default, starts a session bus of the session's own, as a desktop does.
    With no bus to be reached, as over `ssh -X`: bus="unreachable" names a socket that does
    not exist, so the D-Bus library gives up at once; bus="unset" gives no address at all, so
    the library tries to start a bus itself (it can where dbus-x11 is installed).
    With accessibility=True the accessibility bus runs on the session bus
    and Qt exposes the program to it. With screen_reader=True Orca runs there as well, with
    its default settings, speaking through a speech-dispatcher of its own (self.speech).
    """

    def __init__(self, prefix, bus="private", accessibility=False, screen="1024x768x24",
                 screen_reader=False):
        self._options = bus, accessibility, screen, screen_reader
        super().__init__(prefix)
        self.display = self.xvfb.display
        self.x = X(self.display, self.env)

    def _set_up(self):
        bus, accessibility, screen, screen_reader = self._options
        self.xvfb = self._serve(Xvfb(self.workdir, screen))
        self.env["DISPLAY"] = self.xvfb.display
        if bus == "private":
            self._start_bus()
        elif bus == "unreachable":
            missing = os.path.join(self.workdir, "no-bus")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={missing}"
        elif bus != "unset":
            raise ValueError(f"no such bus: {bus!r}")
        if accessibility:
            self._start_accessibility()
        self.speech = self.screen_reader = None
        if screen_reader:
            if not accessibility:
                raise Failure("a screen reader needs the accessibility bus")
            self.accessibility_bus.wait_for_registry()
            self.speech = self._serve(SpeechDispatcher(self.workdir, self.env))
            self.screen_reader = self._serve(ScreenReader(self.workdir, self.env, self.speech))


# speech-dispatcher's generic module runs this for each utterance: the text, one line each.
_FILE_MODULE = r"""GenericExecuteSynth "printf '%s\\n' \'$DATA\' >> {spoken}"
AddVoice "en" "MALE1" "file"
GenericLanguage "en" "en" "utf-8"
"""
_SPEECHD_CONF = """AudioOutputMethod "alsa"
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
LanguageDefaultModule "en" "file"
"""


class SpeechDispatcher(Server):
    """speech-dispatcher on a socket of its own, with one output module that writes each
    utterance as a line of a file instead of sounding it. Audio goes to ALSA's null device,
    since the server opens a sound device even for a module that never plays one."""

    def __init__(self, workdir, env):
        self.spoken_path = os.path.join(workdir, "spoken.txt")
        self.socket = os.path.join(workdir, "speechd.sock")
        home = os.path.join(workdir, "speechd-home")
        config = os.path.join(home, "config")
        self.log_dir = os.path.join(home, "log")
        os.makedirs(os.path.join(config, "modules"))
        os.mkdir(self.log_dir)
        with open(os.path.join(home, ".asoundrc"), "w") as asoundrc:
            asoundrc.write("pcm.!default { type null }\n")
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write(_SPEECHD_CONF)
        with open(os.path.join(config, "modules", "file.conf"), "w") as conf:
            conf.write(_FILE_MODULE.format(spoken=self.spoken_path))
        open(self.spoken_path, "w").close()
        self.address = f"unix_socket:{self.socket}"
        self._launch("speech-dispatcher",
                     ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                      config, "--socket-path", self.socket, "--log-dir", self.log_dir],
                     os.path.join(workdir, "speechd-output.log"), dict(env, HOME=home))
        self._wait_ready("speech-dispatcher's socket", lambda: os.path.exists(self.socket))

    def log(self):
        text = []
        for name in sorted(os.listdir(self.log_dir)):
            with open(os.path.join(self.log_dir, name), errors="replace") as log:
                text.append(f"{name}:\n{log.read()}")
        return "\n".join(text) or "(speech-dispatcher logged nothing)"

    def spoken(self):
        """Every utterance so far, in order."""
        with open(self.spoken_path, errors="replace") as spoken:
            return spoken.read().splitlines()


# Orca's launcher will not start beside any other Orca of the same user on the machine (a
# desktop's, another test run's), and with --replace it kills them all. It looks for them with
# pgrep; in this session the one Orca is this one, so its PATH holds a pgrep that finds none.
_NO_OTHER_ORCAS = "#!/bin/sh\nexit 1\n"


class ScreenReader(Server):
    """Orca started by its command line, with its default settings in a home of its own (it
    writes its settings file in the folder given), ready once it has said so."""

    READY = "Screen reader on."

    def __init__(self, workdir, env, speech):
        home = os.path.join(workdir, "orca-home")
        dirs = {name: os.path.join(home, folder) for name, folder in (
            ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
            ("XDG_CACHE_HOME", ".cache"))}
        for folder in dirs.values():
            os.makedirs(folder)
        prefs = os.path.join(dirs["XDG_DATA_HOME"], "orca")
        os.makedirs(prefs)
        tools = os.path.join(home, "bin")
        os.mkdir(tools)
        pgrep = os.path.join(tools, "pgrep")
        with open(pgrep, "w") as script:
            script.write(_NO_OTHER_ORCAS)
        os.chmod(pgrep, 0o755)
        orca_env = dict(env, HOME=home, SPEECHD_ADDRESS=speech.address, GSETTINGS_BACKEND="memory",
                        PATH=f"{tools}:{env.get('PATH', os.defpath)}", **dirs)
        self._launch("Orca", ["orca", "--user-prefs", prefs], os.path.join(workdir, "orca.log"),
                     orca_env)
        try:
            self._wait_ready("Orca saying it is on", lambda: self.READY in speech.spoken(),
                             timeout=3 * WAIT)
        except Failure as failure:
            raise Failure(f"Orca cannot run here: {failure}\n{speech.log()}") from None

    def log(self):
        return f"Orca's output:\n{super().log()}"


class Program:
    def __init__(self, command, env, workdir):
        fd, self.log_path = tempfile.mkstemp(prefix="program-", suffix=".log", dir=workdir)
        with os.fdopen(fd, "wb") as log:
            try:
                self.process = subprocess.Popen(command, env=env,
                                                stdin=subprocess.DEVNULL, stdout=log,
                                                stderr=subprocess.STDOUT,
                                                preexec_fn=die_with_parent)
            except OSError as error:
                raise Failure(f"could not start {command[0]}: {error}") from None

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


def phrases_in_order(spoken, phrases):
    """True when the utterances hold the phrases in this order, none split across two."""
    text, at = "\n".join(spoken), 0
    for phrase in phrases:
        at = text.find(phrase, at)
        if at < 0:
            return False
        at += len(phrase)
    return True
