#!/usr/bin/env python3
"""The Windows program and its installer under Wine, on their own X server.

Usage: wine_app_test.py --packages DIR --probe PROBE.exe --icons ICON_DIR [CHECK...]
                        [-k PATTERN], or wine_app_test.py --list

DIR holds what cpack built: the portable zip and the NSIS installer. The program is run from
the unpacked zip, so the check also shows that the zip carries every DLL it needs; then the
installer installs it silently, the installed copy is started from its Start-menu entry and
the uninstaller takes it away again. Keys and clicks are real X events (xdotool); what only
Windows knows (window states, the message box, the active window) the probe reads. The party
sheet's program is checked beside it, from the zip and from its own Start-menu entry; the
uninstaller takes both away.

Everything runs in a private session (tests/xsession.py: Xvfb with no window manager, and no
session bus to be reached), in a Wine prefix of its own, with Wine's debug output and its Mono
and Gecko installers off. Every wait is bounded; Xvfb, Wine and the program are stopped
whatever happens.
"""

import argparse
import contextlib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from mainwindow import BOX_CAPTION, CAPTION, GENERATE, RATING  # noqa: E402
# The window as designed: its outer rectangle's left and top, and its client area's size. The
# outer rectangle's size follows the system's frame, which Wine 10's default theme makes taller
# than Wine 8's.
from mainwindow import PLACE as DESIGNED_PLACE  # noqa: E402
from mainwindow import SIZE as DESIGNED_CLIENT  # noqa: E402
from xsession import (Check, Failure, Group, Session, die_with_parent, run,  # noqa: E402
                      wait_until)

WAIT = 20.0
# Creating a Wine prefix and a silent install or uninstall take longer than anything else.
SLOW_WAIT = 180.0


def wait(what, condition):
    """xsession's bounded wait, with the longer limit everything under Wine needs."""
    return wait_until(what, condition, timeout=WAIT)


# The application's title: the caption of the error box and of the application's own window,
# whose taskbar button it names.
TITLE = BOX_CAPTION
SCREEN = (1024, 768)
# Readies a prefix: the faces a Wine installation brings (fonts-wine), the designed MS Sans
# Serif among them, and windows that need no window manager.
WINE_PREFIX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                           "windows", "wine-prefix.sh")


class Wine:
    """A private Wine prefix in workdir, whose programs get the session's environment `env`."""

    def __init__(self, workdir, env):
        self.prefix = os.path.join(workdir, "prefix")
        os.mkdir(self.prefix)
        self.env = dict(env, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        for name in ("WINEPATH", "QT_PLUGIN_PATH"):
            self.env.pop(name, None)
        self.log = open(os.path.join(workdir, "wine.log"), "wb")
        self.started = []

    def run(self, *arguments, timeout=WAIT, check=True):
        # Files, not pipes: services that Wine starts on the way inherit the output and would
        # hold a pipe open long after the program ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                done = subprocess.run(["wine", *arguments], env=self.env, stdout=out, stderr=err,
                                      timeout=timeout, stdin=subprocess.DEVNULL,
                                      preexec_fn=die_with_parent)
            except subprocess.TimeoutExpired:
                raise Failure(f"wine {' '.join(arguments)} took more than {timeout:g} s") from None
            out.seek(0)
            err.seek(0)
            done.stdout, done.stderr = out.read(), err.read()
        if check and done.returncode != 0:
            raise Failure(f"wine {' '.join(arguments)} failed ({done.returncode}): "
                          f"{done.stderr.decode(errors='replace')}")
        return done

    def start(self, *arguments):
        process = subprocess.Popen(["wine", *arguments], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=self.log, stderr=subprocess.STDOUT,
                                   preexec_fn=die_with_parent)
        self.started.append(process)
        return process

    def boot(self):
        # A wineserver that stays up serves every later call; started first, it also keeps
        # Wine's background services from holding the caller's output open.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=WAIT,
                       stdout=self.log, stderr=subprocess.STDOUT)
        self.run("wineboot", "-i", timeout=SLOW_WAIT)
        # A prefix made this way has none of Wine's own faces, and waits for a window manager.
        subprocess.run([WINE_PREFIX], env=self.env, check=True, timeout=SLOW_WAIT,
                       stdout=self.log, stderr=subprocess.STDOUT)

    def set_dpi(self, dpi):
        """The screen's resolution; programs started after it see it."""
        self.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                 "REG_DWORD", "/d", str(dpi), "/f")
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=WAIT,
                       stdout=self.log, stderr=subprocess.STDOUT)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=WAIT,
                       stdout=self.log, stderr=subprocess.STDOUT)

    def set_decimal(self, symbol):
        self.run("reg", "add", r"HKCU\Control Panel\International", "/v", "sDecimal", "/t",
                 "REG_SZ", "/d", symbol, "/f")

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def stop(self):
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=WAIT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.log.close()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Probe:
    def __init__(self, wine, path):
        self.wine = wine
        self.path = path

    def windows(self, caption):
        """What Windows knows of each visible window so captioned, as a dict per window."""
        done = self.wine.run(self.path, "window", caption, check=False)
        found = []
        for line in done.stdout.decode("utf-8", errors="replace").splitlines():
            head, _, text = line.partition(" text=")
            fields = dict(field.split("=", 1) for field in head.split())
            fields["text"] = text
            fields["client"] = tuple(int(n) for n in fields["client"].split(","))
            fields["frame"] = tuple(int(n) for n in fields["frame"].split(","))
            found.append(fields)
        return found

    def foreground(self):
        return self.wine.run(self.path, "foreground", check=False).stdout.decode().strip()

    def close(self, caption):
        """Closes each window so captioned; the exit code of each one's process, or None."""
        done = self.wine.run(self.path, "close", caption, timeout=2 * WAIT)
        codes = [line.strip()[len("exit="):] for line in done.stdout.decode().splitlines()
                 if line.startswith("exit=")]
        return [int(code) if code.isdigit() else None for code in codes]

    def system_command(self, command, caption):
        """minimize or restore, as the title bar's or the taskbar's button asks."""
        self.wine.run(self.path, command, caption)

    def activate(self, caption):
        """Brings the unowned window so captioned to the front, as the task switcher does."""
        self.wine.run(self.path, "activate", caption)

    def application_window_of(self, title):
        found = [w for w in self.windows(title) if w["appwindow"] == "1"]
        return found[0] if found else {}

    def application_window(self):
        """The application's own window, the one with the taskbar button, or None."""
        found = [w for w in self.windows(TITLE) if w["appwindow"] == "1"]
        return found[0] if found else None

    def running(self, name):
        return self.wine.run(self.path, "running", name, check=False).returncode == 0

    def announce_setting_change(self):
        self.wine.run(self.path, "settingchange")

    def texts(self, prefix):
        """{caption: [(class, text), ...]} of the visible windows whose caption so starts."""
        done = self.wine.run(self.path, "texts", prefix, check=False)
        found = {}
        children = None
        for line in done.stdout.decode("utf-8", errors="replace").splitlines():
            if line.startswith("[") and line.endswith("]"):
                children = found.setdefault(line[1:-1], [])
            elif children is not None:
                kind, _, text = line.partition(" ")
                children.append((kind, text))
        return found

    def fonts(self):
        listing = self.wine.run(self.path, "fonts").stdout.decode(errors="replace")
        return {line.strip() for line in listing.splitlines()}


def xdotool(env, *arguments):
    try:
        subprocess.run(["xdotool", *arguments], env=env, check=True, capture_output=True,
                       timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"xdotool {' '.join(arguments)} took more than {WAIT:g} s") from None


class WineProgram:
    """One running copy of the program under Wine and the means to drive it. The process is the
    one that started it: the program itself, or a launcher (start /wait) that ends with it."""

    def __init__(self, wine, probe, process, scale=1.0):
        self.wine = wine
        self.probe = probe
        self.process = process
        # Places in the client area grow with the screen's resolution.
        self.scale = scale

    def window(self):
        return wait(f"window captioned {CAPTION!r}",
                          lambda: (self.probe.windows(CAPTION) or [None])[0])

    def click(self, place):
        x, y = self.window()["client"][:2]
        x, y = x + round(place[0] * self.scale), y + round(place[1] * self.scale)
        xdotool(self.wine.env, "mousemove", "--sync", str(x), str(y))
        xdotool(self.wine.env, "click", "1")

    def type_into(self, place, text, delay=30):
        self.click(place)
        xdotool(self.wine.env, "key", "ctrl+a")
        xdotool(self.wine.env, "type", "--delay", str(delay), text)

    def error_boxes(self):
        return [w for w in self.probe.windows(BOX_CAPTION) if w["appwindow"] == "0"]

    def error_box(self):
        return wait("error box", lambda: (self.error_boxes() or [None])[0])

    def answer_error_box(self):
        """Reads the error box that is open, presses OK, and returns what it showed."""
        box = self.error_box()
        xdotool(self.wine.env, "key", "Return")
        wait("error box to close", lambda: not self.error_boxes())
        return box

    def generate_refused(self, rating):
        """Types `rating`, presses Generate and returns the error box's text."""
        self.type_into(RATING, rating)
        self.click(GENERATE)
        return self.answer_error_box()["text"]

    def close(self):
        """Closes the window and returns the program's own exit code."""
        # Read by the probe from the program's process: one started through a shortcut is no
        # child of the process waited for, whose code is then not the program's (Wine 10's
        # start /wait gives 3 at once for a shortcut).
        codes = self.probe.close(CAPTION)
        if len(codes) != 1 or codes[0] is None:
            raise Failure(f"closing the window, the probe saw exit codes {codes}")
        try:
            self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {WAIT:g} s after its close") from None
        wait("the program to end", lambda: not self.probe.running("wyrmtally.exe"))
        return codes[0]


def refused_message(text):
    return f"'{text}' is not a valid floating point value."


def x_icons(env, caption=CAPTION):
    """The images Wine gave the X window: {(width, height): [ARGB, ...]}."""
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                           "^" + re.escape(caption) + "$"], env=env, capture_output=True,
                          text=True, timeout=WAIT)
    images = {}
    for window in done.stdout.split():
        text = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                               "_NET_WM_ICON"], env=env, capture_output=True, text=True,
                              timeout=WAIT).stdout
        numbers = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])]
        while len(numbers) >= 2:
            width, height = numbers[:2]
            images[(width, height)] = numbers[2:2 + width * height]
            numbers = numbers[2 + width * height:]
    return images


def ico_images(ico, workdir):
    """Each image of an .ico file as {(width, height): [[ARGB, ...], ...]}."""
    folder = tempfile.mkdtemp(dir=workdir)
    subprocess.run(["icotool", "-x", "-o", folder, ico], check=True, capture_output=True)
    images = {}
    for png in sorted(glob.glob(os.path.join(folder, "*.png"))):
        size = re.search(r"_(\d+)x(\d+)x\d+\.png$", png)
        raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                             capture_output=True).stdout
        pixels = [raw[i + 3] << 24 | raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2]
                  for i in range(0, len(raw), 4)]
        images.setdefault((int(size.group(1)), int(size.group(2))), []).append(pixels)
    return images


def same_picture(shown, drawn):
    # Transparent pixels carry no colour worth comparing.
    return len(shown) == len(drawn) and all(
        a == b or (a >> 24 == 0 and b >> 24 == 0) for a, b in zip(shown, drawn))


def check_icons(env, program, icons):
    """The taskbar button's icon and the window's big one are MAINICON, the title bar's (small)
    one the window icon."""
    workdir = os.path.dirname(program)
    mainicon = os.path.join(workdir, "mainicon.ico")
    with open(mainicon, "wb") as out:
        subprocess.run(["wrestool", "-x", "-t14", "-nMAINICON", program], stdout=out, check=True)
    big = ico_images(mainicon, workdir)[(32, 32)][0]
    small = ico_images(os.path.join(icons, "window.ico"), workdir)[(16, 16)]
    # Wine's default icons come first; the window's own are set just after it maps.
    def wrong_icons():
        shown = x_icons(env)
        wrong = []
        if not same_picture(x_icons(env, TITLE).get((32, 32), []), big):
            wrong.append("the taskbar button's icon is not MAINICON")
        if not same_picture(shown.get((32, 32), []), big):
            wrong.append("the window's big (task switcher) icon is not MAINICON")
        if not any(same_picture(shown.get((16, 16), []), image) for image in small):
            wrong.append("the small (title-bar) icon is not the window icon")
        return wrong

    try:
        wait("right icons", lambda: not wrong_icons())
    except Failure:
        raise Failure("; ".join(wrong_icons())) from None


def check_start_and_error_box(wine, probe, program, icons):
    started = time.monotonic()
    running = WineProgram(wine, probe, wine.start(program))
    window = running.window()
    print(f"window up {time.monotonic() - started:.2f} s after start (Wine already running)")
    if window["maximized"] != "0" or window["minimized"] != "0":
        raise Failure(f"started in a state not asked for: {window}")
    # Left and Top place the outer rectangle, as Windows places windows.
    if window["frame"][:2] != DESIGNED_PLACE or window["client"][2:] != DESIGNED_CLIENT:
        raise Failure(f"outer rectangle {window['frame']}, client area {window['client']}; "
                      f"designed at {DESIGNED_PLACE} with a client area of {DESIGNED_CLIENT}")
    check_icons(wine.env, program, icons)
    running.type_into(RATING, "x")
    running.click(GENERATE)
    box = running.error_box()
    if box["class"] != "#32770" or box["icon"] != "1":
        raise Failure(f"the error box is not the system's message box with its icon: {box}")
    if box["text"] != refused_message("x"):
        raise Failure(f"error box text {box['text']!r}")
    if running.window()["enabled"] != "0":
        raise Failure("the window stayed enabled under the modal error box")
    running.answer_error_box()
    if running.window()["enabled"] != "1":
        raise Failure("the window stayed disabled after the error box closed")
    code = running.close()
    if code != 0:
        raise Failure(f"exit code {code} on close")


def taskbar_buttons(env, probe):
    """The names on the taskbar's buttons. As Windows decides it: each visible window that
    asks for a button, or has no owner. And as a Linux taskbar would list Wine's X windows,
    mapped, named and not marked to be left off it, where Wine marks them: Wine 10 does so only
    under a window manager, and these tests run none."""
    def run(*command):
        return subprocess.run(command, env=env, capture_output=True, text=True,
                              timeout=WAIT).stdout

    names = {name for name in (TITLE, CAPTION) for window in probe.windows(name)
             if window["appwindow"] == "1" or window["owner"] == "0"}
    on_x, marked = set(), False
    for window in run("xdotool", "search", "--onlyvisible", "--name", "").split():
        if "Override Redirect State: yes" in run("xwininfo", "-id", window):
            continue
        properties = run("xprop", "-id", window, "_NET_WM_NAME", "_NET_WM_STATE")
        marked |= "_NET_WM_STATE_SKIP_TASKBAR" in properties
        name = re.search(r'^_NET_WM_NAME\(UTF8_STRING\) = "(.*)"$', properties, re.MULTILINE)
        if name and "_NET_WM_STATE_SKIP_TASKBAR" not in properties:
            on_x.add(name.group(1))
    return sorted(names | on_x if marked else names)


def start_notepad(wine, probe):
    """Another program, active; returns its process and its caption."""
    # Once, on a fresh machine, Wine's notepad came up without becoming active and stayed so;
    # a second one does, so a run is not lost to that.
    def notepad_active():
        caption = probe.foreground()
        return caption if caption.endswith("Notepad") else None

    notepad = wine.start("notepad")
    try:
        other = wait("notepad to be active", notepad_active)
    except Failure:
        print("notepad did not become active; starting another", flush=True)
        notepad = wine.start("notepad")
        other = wait_until("notepad to be active", notepad_active, timeout=SLOW_WAIT)
    return notepad, other


def check_taskbar(wine, probe, program):
    """The one taskbar button is the application's, named by its title. Its window owns the
    form and passes minimise, restore, activation and close on to it."""
    running = WineProgram(wine, probe, wine.start(program))
    form = running.window()
    application = wait("the application's window", probe.application_window)
    if form["owner"] != application["handle"]:
        raise Failure(f"the form's owner is {form['owner']}, not the application's window "
                      f"{application['handle']}")
    try:
        wait("the one taskbar button",
                   lambda: taskbar_buttons(wine.env, probe) == [TITLE])
    except Failure:
        raise Failure(f"taskbar buttons {taskbar_buttons(wine.env, probe)}, "
                      f"wanted [{TITLE!r}]") from None

    # The form's minimise button minimises the application, and the form goes with it; the
    # taskbar button brings both back, the form as it was and active.
    probe.system_command("minimize", CAPTION)
    wait("the form to leave the screen with the application minimised", lambda: (
        not probe.windows(CAPTION)
        and (probe.application_window() or {}).get("minimized") == "1"))
    if taskbar_buttons(wine.env, probe) != [TITLE]:
        raise Failure(f"minimised, the taskbar lists {taskbar_buttons(wine.env, probe)}")
    probe.system_command("restore", TITLE)
    form = wait("the form back and active", lambda: next(
        (w for w in probe.windows(CAPTION) if w["active"] == "1"), None))
    if (form["minimized"] != "0" or form["frame"][:2] != DESIGNED_PLACE
            or form["client"][2:] != DESIGNED_CLIENT):
        raise Failure(f"the form came back as {form}")
    if probe.application_window()["minimized"] != "0":
        raise Failure("the application stayed minimised after its restore")

    # The task switcher lists the application's window; choosing it activates the error box
    # the form has open, which the form owns, or else the form. (Notepad may cover the form, so
    # it is closed before the form is worked with.)
    running.type_into(RATING, "x")
    running.click(GENERATE)
    box = running.error_box()
    if box["owner"] != form["handle"]:
        raise Failure(f"the error box's owner is {box['owner']}, not the form {form['handle']}")
    for has_box in (True, False):
        notepad, other = start_notepad(wine, probe)
        probe.activate(TITLE)
        if has_box:
            wait("the error box to be active after the application was chosen",
                       lambda: any(w["active"] == "1" for w in running.error_boxes()))
            if running.window()["enabled"] != "0" or probe.application_window()["enabled"] != "0":
                raise Failure("the form or the application's window was enabled under the box")
        else:
            wait("the form to be active after the application was chosen",
                       lambda: probe.foreground() == CAPTION)
        probe.close(other)
        notepad.wait(WAIT)
        if has_box:
            probe.activate(TITLE)
            wait("the error box to be active again",
                       lambda: any(w["active"] == "1" for w in running.error_boxes()))
            running.answer_error_box()
            wait("the form to be active and enabled after the box", lambda: any(
                w["active"] == "1" and w["enabled"] == "1" for w in probe.windows(CAPTION)))
            if probe.application_window()["enabled"] != "1":
                raise Failure("the application's window stayed disabled after the box")

    # Closed from the taskbar, the form closes and the program ends.
    probe.close(TITLE)
    try:
        code = running.process.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the program was still running after its taskbar button's close") from None
    if code != 0:
        raise Failure(f"exit code {code} on the taskbar button's close")


def check_show_commands(wine, probe, program):
    # With /wait, start ends with the program, so waiting for it waits for both.
    running = WineProgram(wine, probe, wine.start("start", "/max", "/wait", windows_path(program)))
    window = running.window()
    if window["maximized"] != "1":
        raise Failure(f"start /max did not maximise the window: {window}")
    if running.close() != 0:
        raise Failure("start /max: exit code not 0")

    # Wine's start /min asks for 2 (show minimised), which must leave the window normal; the
    # probe asks for 7 (minimised, not activated) itself, which minimises the application: its
    # button stays, and the form shows once the button restores it. Another program is active,
    # and a minimised start must leave it so.
    notepad, other = start_notepad(wine, probe)
    for command in (2, 7):
        wait(f"{other!r} to be active", lambda: probe.foreground() == other)
        launch = wine.start(probe.path, "launch", str(command), windows_path(program))
        running = WineProgram(wine, probe, launch)
        if command == 7:
            application = wait("the application's window", probe.application_window)
            if application["minimized"] != "1" or probe.windows(CAPTION):
                raise Failure(f"show command 7: the application {application}, the form "
                              f"{probe.windows(CAPTION)}")
            if application["active"] != "0" or probe.foreground() != other:
                raise Failure(f"show command 7 took the activation from {other!r}")
            probe.system_command("restore", TITLE)
        window = running.window()
        if window["minimized"] != "0" or window["maximized"] != "0":
            raise Failure(f"show command {command}: {window}")
        application = probe.application_window() or {}
        if application.get("minimized") != "0":
            raise Failure(f"show command {command}: the application is {application}")
        if running.close() != 0:
            raise Failure(f"show command {command}: exit code not 0")
    probe.close(other)
    notepad.wait(WAIT)


def check_live_separator(wine, probe, process):
    """The separator follows the regional settings while the program runs."""
    running = WineProgram(wine, probe, process)
    running.window()
    if (text := running.generate_refused("0,5")) != refused_message("0,5"):
        raise Failure(f"with a point as separator, 0,5: {text!r}")
    wine.set_decimal(",")
    probe.announce_setting_change()
    # Were 0,5 still refused, its box would come first.
    running.type_into(RATING, "0,5")
    running.click(GENERATE)
    if (text := running.generate_refused("0.5")) != refused_message("0.5"):
        raise Failure(f"after the change to a comma: {text!r}")
    wine.set_decimal(".")
    if (code := running.close()) != 0:
        raise Failure(f"exit code {code}")


def check_long_box_at_144_dpi(wine, probe, program):
    """A message too long for the system's box goes to ours, which stays on the screen."""
    wine.set_dpi(144)
    try:
        running = WineProgram(wine, probe, wine.start(program), scale=1.5)
        running.window()
        running.type_into(RATING, "x" * 2000, delay=2)
        running.click(GENERATE)
        box = running.error_box()
        left, top, width, height = box["frame"]
        if left < 0 or top < 0 or left + width > SCREEN[0] or top + height > SCREEN[1]:
            raise Failure(f"the box's outer rectangle {box['frame']} leaves the {SCREEN} screen")
        running.answer_error_box()
        if (code := running.close()) != 0:
            raise Failure(f"exit code {code}")
    finally:
        wine.set_dpi(96)


def reg_query(wine, key, types=None):
    done = wine.run("reg", "query", key, check=False)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode(errors="replace").splitlines():
        match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*?)\s*$", line)
        if match:
            values[match.group(1)] = match.group(3)
            if types is not None:
                types[match.group(1)] = match.group(2)
    return values


def check_installer_pages(wine, probe, installer, licence):
    """Every page up to the install is captioned "Wyrmtally Setup", nothing after it, and the
    licence page shows the project's licence; Cancel then leaves nothing behind."""
    process = wine.start(installer)
    caption = "Wyrmtally Setup"
    pages = []

    def next_page():
        # A page once it has settled, and not the one shown before.
        first = probe.texts(caption)
        time.sleep(0.3)
        again = probe.texts(caption)
        if not again or again != first or (pages and again == pages[-1]):
            return None
        return again

    while True:
        page = wait(f"installer page {len(pages) + 1}", next_page)
        pages.append(page)
        if len(page) != 1 or caption not in page:
            raise Failure(f"installer page {len(pages)} is captioned {sorted(page)!r}, "
                          f"not {caption!r}")
        if ("Button", "&Install") in page[caption] or len(pages) > 8:
            break
        # Next (or I Agree), the default button. With no window manager, the keyboard goes
        # where it is sent.
        subprocess.run(["xdotool", "search", "--name", "^" + caption, "windowfocus"],
                       env=wine.env, capture_output=True, timeout=WAIT)
        xdotool(wine.env, "key", "Return")
    shown = [" ".join(" ".join(text.split()) for kind, text in page[caption]
                      if kind.startswith("RichEdit")) for page in pages]
    wanted = " ".join(licence.split())
    if not any(wanted in text for text in shown):
        raise Failure(f"no installer page shows the licence: {[text[:80] for text in shown]}")
    print(f"{len(pages)} installer pages, each captioned {caption!r}")
    xdotool(wine.env, "key", "Escape")
    # Modern UI asks whether to quit; Yes is its default button.
    wait("the question whether to quit", lambda: any(
        ("Button", "&Yes") in children for children in probe.texts(caption).values()))
    xdotool(wine.env, "key", "Return")
    try:
        process.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("the installer was still running after Cancel") from None


def check_uninstaller_caption(wine, probe, uninstaller):
    # The uninstaller runs a copy of itself from a temporary folder and returns at once.
    wine.start(uninstaller)
    prefix = "Wyrmtally Uninstall"
    captions = wait("the uninstaller's window", lambda: list(probe.texts(prefix)))
    if captions != [prefix]:
        raise Failure(f"the uninstaller's caption is {captions!r}")
    xdotool(wine.env, "key", "Escape")
    wait("the uninstaller to close", lambda: not probe.texts(prefix))


def check_installer(wine, probe, installer, licence):
    check_installer_pages(wine, probe, installer, licence)
    wine.run(installer, "/S", timeout=SLOW_WAIT)
    folder = wine.drive_c("Program Files", "Wyrmtally")
    for name in ("wyrmtally.exe", "wyrmtally-party.exe", "Qt6Widgets.dll", "Qt6Network.dll",
                 os.path.join("platforms", "qwindows.dll")):
        if not os.path.isfile(os.path.join(folder, name)):
            raise Failure(f"the install has no {name}: {sorted(os.listdir(folder))}")
    links = glob.glob(wine.drive_c("**", "Start Menu", "**", "Wyrmtally.lnk"), recursive=True)
    party_links = glob.glob(wine.drive_c("**", "Start Menu", "**", PARTY_CAPTION + ".lnk"),
                            recursive=True)
    if len(links) != 1 or len(party_links) != 1:
        raise Failure(f"Start-menu entries: {links}, {party_links}")
    key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wyrmtally"
    types = {}
    entry = reg_query(wine, key, types)
    if not entry or entry.get("DisplayName") != "Wyrmtally" or "UninstallString" not in entry:
        raise Failure(f"the list of installed programs has {entry}")
    for flag in ("NoModify", "NoRepair"):
        if (types.get(flag), entry.get(flag)) != ("REG_DWORD", "0x1"):
            raise Failure(f"{flag} is {types.get(flag)} {entry.get(flag)!r}, not the DWORD 1")

    # First start from the Start menu, as a user would.
    link = "C:\\" + os.path.relpath(links[0], wine.drive_c()).replace("/", "\\")
    wine.set_decimal(".")
    check_live_separator(wine, probe, wine.start("start", "/wait", link))
    # The party sheet from its own entry.
    party_link = "C:\\" + os.path.relpath(party_links[0], wine.drive_c()).replace("/", "\\")
    party = wine.start("start", "/wait", party_link)
    wait(f"the window captioned {PARTY_CAPTION!r}", lambda: party_form(probe))
    close_party_sheet(probe, party, "from the Start menu")

    uninstaller = entry["UninstallString"].strip('"')
    check_uninstaller_caption(wine, probe, uninstaller)
    wine.run(uninstaller, "/S", timeout=SLOW_WAIT)
    # The uninstaller runs a copy of itself from a temporary folder and returns at once.
    try:
        wait_until("the uninstall to finish",
                   lambda: not os.path.exists(folder) and reg_query(wine, key) is None,
                   timeout=SLOW_WAIT)
    except Failure as failure:
        left = sorted(os.listdir(folder)) if os.path.exists(folder) else []
        raise Failure(f"{failure}: left {left}, entry {reg_query(wine, key)}") from None
    leftover = glob.glob(wine.drive_c("**", "Start Menu", "**", "Wyrmtally*"), recursive=True)
    if leftover:
        raise Failure(f"left behind: {leftover}")


# The party sheet: its application's title is its window's caption too.
PARTY_CAPTION = "Wyrmtally party sheet"


def party_form(probe):
    found = [w for w in probe.windows(PARTY_CAPTION) if w["appwindow"] == "0"]
    return found[0] if len(found) == 1 else None


def close_party_sheet(probe, process, how):
    codes = probe.close(PARTY_CAPTION)
    if not codes or any(code != 0 for code in codes):
        raise Failure(f"closing the party sheet {how}, the probe saw exit codes {codes}")
    try:
        process.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the party sheet {how} was still running after its close") from None


def check_party_sheet(wine, probe, party):
    """The party sheet's program: its window and its taskbar button, a second start that ends
    at once and brings the one window to the front from another program, and from its
    minimised state, and its exit."""
    first = wine.start(party)
    wait(f"the window captioned {PARTY_CAPTION!r}", lambda: party_form(probe))
    wait("the party sheet's taskbar button", lambda: any(
        w["appwindow"] == "1" for w in probe.windows(PARTY_CAPTION)))
    notepad, other = start_notepad(wine, probe)
    second = wine.run(party, timeout=2 * WAIT, check=False)
    if second.returncode != 0:
        raise Failure(f"the second start exited with {second.returncode}")
    wait("the party sheet in front after the second start",
         lambda: probe.foreground() == PARTY_CAPTION)
    forms = [w for w in probe.windows(PARTY_CAPTION) if w["appwindow"] == "0"]
    if len(forms) != 1:
        raise Failure(f"after the second start, the party sheet's windows are {forms}")
    probe.close(other)
    notepad.wait(WAIT)
    # Minimised from its taskbar button, it comes back for a second start.
    probe.system_command("minimize", PARTY_CAPTION)
    wait("the party sheet minimised", lambda: party_form(probe) is None)
    second = wine.run(party, timeout=2 * WAIT, check=False)
    if second.returncode != 0:
        raise Failure(f"the second start, minimised, exited with {second.returncode}")
    form = wait("the party sheet back and in front after the second start", lambda: next(
        (w for w in probe.windows(PARTY_CAPTION) if w["appwindow"] == "0"
         and w["minimized"] == "0" and probe.foreground() == PARTY_CAPTION), None))
    if probe.application_window_of(PARTY_CAPTION)["minimized"] != "0":
        raise Failure(f"the party sheet's application stayed minimised: {form}")
    close_party_sheet(probe, first, "from the zip")


def unpack_portable(zip_path, workdir):
    """Unpacks the portable zip into workdir, as a user would; returns the program's path."""
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(os.path.join(workdir, "portable"))
    return glob.glob(os.path.join(workdir, "portable", "*", "wyrmtally.exe"))[0]


class Prefix:
    """The Wine prefix, booted, with the portable program and the probe in it, and the folder
    of the icons the program must show."""

    def __init__(self, wine, probe, program, icons, installer, licence):
        self.wine, self.probe, self.program, self.icons = wine, probe, program, icons
        self.installer, self.licence = installer, licence


@contextlib.contextmanager
def booted(options):
    zips = glob.glob(os.path.join(options.packages, "*.zip"))
    installers = glob.glob(os.path.join(options.packages, "*.exe"))
    if len(zips) != 1 or len(installers) != 1:
        raise Failure(f"want one zip and one installer in {options.packages}: run cpack first")
    with Session("wine-app-test-", bus="unreachable") as session:
        wine = Wine(session.workdir, session.env)
        try:
            program = unpack_portable(zips[0], session.workdir)
            shutil.copy(options.probe, os.path.join(session.workdir, "probe.exe"))
            probe = Probe(wine, os.path.join(session.workdir, "probe.exe"))
            wine.boot()
            wine.set_decimal(".")
            if "MS Sans Serif" not in probe.fonts():
                raise Failure("the prefix lacks the designed face, MS Sans Serif")
            with zipfile.ZipFile(zips[0]) as archive:
                licence = archive.read(f"{os.path.basename(zips[0])[:-4]}/LICENSE.txt").decode()
            yield Prefix(wine, probe, program, options.icons, installers[0], licence)
        finally:
            wine.stop()


def afresh_after_failure(check):
    """check(prefix); a check that failed may leave windows behind, so the next starts
    afresh."""
    def checked(_options, prefix):
        try:
            check(prefix)
        except Failure:
            for process in prefix.wine.started:
                if process.poll() is None:
                    process.kill()
            prefix.wine.run("wineboot", "-k", check=False)
            raise
    return checked


CHECKS = [Group(booted, [Check(name, afresh_after_failure(check)) for name, check in [
    ("start, error box and exit",
     lambda p: check_start_and_error_box(p.wine, p.probe, p.program, p.icons)),
    ("show commands", lambda p: check_show_commands(p.wine, p.probe, p.program)),
    ("taskbar button", lambda p: check_taskbar(p.wine, p.probe, p.program)),
    ("live decimal separator",
     lambda p: check_live_separator(p.wine, p.probe, p.wine.start(p.program))),
    ("long error box at 144 DPI", lambda p: check_long_box_at_144_dpi(p.wine, p.probe, p.program)),
    ("party sheet: its window, a second start and exit", lambda p: check_party_sheet(
        p.wine, p.probe, os.path.join(os.path.dirname(p.program), "wyrmtally-party.exe"))),
    ("installer", lambda p: check_installer(p.wine, p.probe, p.installer, p.licence)),
]])]


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--packages", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--icons", required=True, help="the folder holding window.ico")
    sys.exit(run(CHECKS, parser=parser))
