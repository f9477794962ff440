"""Drives the site in a real browser, served from 127.0.0.1, with input given as a person's and
what the page shows read back. Three kinds, each with a fresh profile, behind one interface:

- Chromium: Debian's, headless, through Selenium and the DevTools protocol, which alone gives
  touch, a phone's screen, an input method's composition, the clipboard's permissions and the
  accessibility tree (`devtools`);
- WebKit: WebKitGTK's MiniBrowser started by WebKitWebDriver with --automation, through
  Selenium's WebKitGTK driver, on an Xvfb of its own;
- Firefox: Firefox ESR, headless, through WebDriver BiDi on its own websocket (bidi.py).

The other two take mouse and keys as WebDriver's input actions. choose(NAME) picks the kind
that Browser() starts.
"""

import atexit
import glob
import inspect
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import bidi  # noqa: E402
import serve  # noqa: E402
from xsession import Session, die_with_parent  # noqa: E402

WAIT = 30

PUNCTUATION = {" ": ("Space", 32), ".": ("Period", 190), ",": ("Comma", 188),
               "/": ("Slash", 191), "+": ("Equal", 187), "-": ("Minus", 189)}


class Server:
    """The site folder on 127.0.0.1, on a free port, in a thread; stop() takes it away."""

    def __init__(self, folder, port=0, hold=False):
        self.folder = folder
        self.sent = []
        # Set to let the module's answers go, when they are held back.
        self.release = threading.Event()
        if not hold:
            self.release.set()
        # What the browser reports refused by the page's policy (serve.py's report-only copy).
        self.refusals = []
        self.httpd = serve.server(folder, port, self.sent, hold=self.release,
                                  reports=self.refusals)
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def requests(self):
        """The paths of every whole file sent so far."""
        return list(self.sent)

    def stop(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


class Unsupported(unittest.SkipTest):
    """What a kind cannot do (most often what only Chromium's DevTools protocol can), asked of
    it: the test, or the subtest, that needs it is skipped, saying why."""


class BaseBrowser:
    """What every kind does alike; a kind gives `driver` (Selenium's WebDriver calls), key(),
    mouse() and quit()."""

    name = None
    devtools = False
    # The most characters a text field keeps, where the browser has a limit.
    field_limit = None
    # Whether the service worker's install takes the files the page has just loaded from the
    # HTTP cache.
    worker_shares_cache = True

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def until(self, condition, what, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}")

    def until_kept(self):
        """Waits until the service worker has kept every file, as the page's footer shows."""
        self.until(lambda: self.js(
            "return document.getElementById('offline').classList.contains('ready')"),
            "the worker's cache")

    def ready(self):
        return self.js("return performance.getEntriesByName('wyrmtally-ready').length > 0")

    def go(self, url):
        """Loads the page and returns once its document is parsed, without waiting for the
        files it loads (which a test's server may hold back)."""
        self.driver.get(url)

    def open(self, url):
        """Loads the page and waits until it is ready to use."""
        self.driver.get(url)
        self.until(self.ready, "the page's ready mark")

    # Where things are, in the page's CSS pixels.

    def center(self, selector):
        """The middle of the element that `selector` finds, scrolled into view first."""
        return self.js("const e = document.querySelector(arguments[0]);"
                       " e.scrollIntoView({block: 'nearest'});"
                       " const r = e.getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2];", selector)

    def rect(self, selector):
        return self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       " return {x: r.x, y: r.y, width: r.width, height: r.height};", selector)

    # Input.

    def type(self, text):
        """Text typed on a keyboard, one key at a time."""
        for char in text:
            if char.isdigit():
                code, keycode = f"Digit{char}", ord(char)
            elif char.isalpha():
                code, keycode = f"Key{char.upper()}", ord(char.upper())
            else:
                code, keycode = PUNCTUATION[char]
            self.key(char, code, keycode, text=char)

    def select_all(self):
        self.key("a", "KeyA", 65, modifiers=2)

    def settle(self, seconds=0.15):
        time.sleep(seconds)

    def cdp(self, command, parameters=None):
        raise Unsupported(f"{command} needs Chromium's DevTools protocol, not {self.name}")

    def touch(self, x, y, hold=0.0):
        self.cdp("Input.dispatchTouchEvent")

    def insert(self, text):
        self.cdp("Input.insertText")

    def ax_nodes(self):
        self.cdp("Accessibility.getFullAXTree")

    # What the page says.

    def announcement(self):
        # The space after the comma may be a no-break one (see page.js).
        return self.js("return document.getElementById('announcement').textContent"
                       ".replace('\\u00a0', ' ')")

    def box(self):
        """The error box's message while it is open, else None."""
        return self.js("const d = document.getElementById('errorbox');"
                       " return d.open ? document.getElementById('errorbox-message').textContent"
                       " : null")


class Chromium(BaseBrowser):
    """One headless Chromium with a fresh profile."""

    name = "Chromium"
    devtools = True

    def __init__(self, width=1280, height=800, scale=1, mobile=False, lang="en-US", extra=(),
                 scripts=True, wasm=True, headless=True, before=None):
        self.profile = tempfile.mkdtemp(prefix="wyrmtally-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        arguments = ["--disable-gpu", "--disable-quic", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-default-apps", f"--user-data-dir={self.profile}",
                     f"--lang={lang}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        if headless:
            arguments.insert(0, "--headless=new")
        arguments += extra
        for argument in arguments:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"intl.accept_languages": lang})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": scale,
                  "mobile": mobile})
        if mobile:
            self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        if not wasm:
            # As a browser without WebAssembly, or with it turned off, shows the page.
            self.cdp("Page.addScriptToEvaluateOnNewDocument",
                     {"source": "delete globalThis.WebAssembly;"})
        if before:
            # A script run in each new document before the page's own.
            self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": before})
        if not scripts:
            self.cdp("Emulation.setScriptExecutionDisabled", {"value": True})

    def cdp(self, command, parameters=None):
        return self.driver.execute_cdp_cmd(command, parameters or {})

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def log(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    # Input.

    def mouse(self, x, y, hold=0.0, release_at=None):
        """A press at (x, y), released after `hold` seconds; with `release_at`, the pointer
        moves there at once while pressed, and is released there."""
        base = {"x": x, "y": y, "button": "left", "clickCount": 1}
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mouseMoved", "button": "none"})
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mousePressed"})
        if release_at:
            base.update(x=release_at[0], y=release_at[1])
            self.cdp("Input.dispatchMouseEvent", {**base, "type": "mouseMoved"})
        if hold:
            time.sleep(hold)
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mouseReleased"})

    def mouse_down(self, x, y):
        """A press at (x, y) that lasts until mouse_up(), whatever happens between."""
        self.cdp("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y,
                                              "button": "left", "clickCount": 1})

    def mouse_up(self, x, y):
        self.cdp("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y,
                                              "button": "left", "clickCount": 1})

    def touch(self, x, y, hold=0.0):
        point = [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(hold or 0.05)
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, key, code=None, keycode=0, modifiers=0, text=None):
        base = {"key": key, "code": code or key, "windowsVirtualKeyCode": keycode,
                "modifiers": modifiers}
        down = {**base, "type": "keyDown"}
        if text:
            down["text"] = text
        self.cdp("Input.dispatchKeyEvent", down)
        self.cdp("Input.dispatchKeyEvent", {**base, "type": "keyUp"})

    def insert(self, text):
        """Text as an on-screen keyboard or an input method gives it."""
        self.cdp("Input.insertText", {"text": text})

    # What the page says.

    def ax_nodes(self):
        """The accessibility tree's nodes that are not ignored: (role, name, value)."""
        nodes = self.cdp("Accessibility.getFullAXTree")["nodes"]
        found = []
        for node in nodes:
            if node.get("ignored"):
                continue
            found.append((node.get("role", {}).get("value"), node.get("name", {}).get("value"),
                          node.get("value", {}).get("value")))
        return found


# WebDriver's values for the keys that are no character.
KEYS = {"Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue007", "Shift": "\ue008",
        "Control": "\ue009", "Alt": "\ue00a", "Escape": "\ue00c", "End": "\ue010",
        "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
        "ArrowDown": "\ue015", "Delete": "\ue017", "Meta": "\ue03d"}
# DevTools' modifier bits, as key() takes them.
MODIFIERS = ((1, "Alt"), (2, "Control"), (4, "Meta"), (8, "Shift"))


class WebDriverInput:
    """Mouse and keys as WebDriver's input actions, which the browser runs as a person's;
    perform() sends them. The input's state lasts from one call to the next, as a button held
    down does."""

    def key(self, key, code=None, keycode=0, modifiers=0, text=None):
        held = [KEYS[name] for bit, name in MODIFIERS if modifiers & bit]
        value = KEYS.get(key, key)
        actions = ([{"type": "keyDown", "value": k} for k in held]
                   + [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
                   + [{"type": "keyUp", "value": k} for k in reversed(held)])
        self.perform([{"type": "key", "id": "keyboard", "actions": actions}])

    def mouse(self, x, y, hold=0.0, release_at=None):
        """A press at (x, y), released after `hold` seconds; with `release_at`, the pointer
        moves there at once while pressed, and is released there."""
        actions = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport",
                    "duration": 0},
                   {"type": "pointerDown", "button": 0}]
        if release_at:
            actions.append({"type": "pointerMove", "x": round(release_at[0]),
                            "y": round(release_at[1]), "origin": "viewport", "duration": 0})
        if hold:
            actions.append({"type": "pause", "duration": round(hold * 1000)})
        actions.append({"type": "pointerUp", "button": 0})
        self.pointer(actions)

    def mouse_down(self, x, y):
        """A press at (x, y) that lasts until mouse_up(), whatever happens between."""
        self.pointer([{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport",
                       "duration": 0},
                      {"type": "pointerDown", "button": 0}])

    def mouse_up(self, x, y):
        self.pointer([{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport",
                       "duration": 0},
                      {"type": "pointerUp", "button": 0}])

    def pointer(self, actions):
        self.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                       "actions": actions}])


def refuse_devtools_options(kind, scale, mobile, extra):
    if scale != 1 or mobile or extra:
        raise Unsupported(f"a device's screen, touch and Chromium's flags are not for {kind}")


# The locales the browsers that take their language from the C library's locale run in, made
# once with localedef into a folder of the test's own: nothing depends on the locales that a
# machine happens to have generated.
_locales = {}


def locale_for(lang):
    """LOCPATH and LC_ALL for a BCP 47 language tag such as de-DE."""
    name = lang.replace("-", "_") + ".UTF-8"
    if not _locales:
        folder = tempfile.mkdtemp(prefix="wyrmtally-locales-")
        atexit.register(shutil.rmtree, folder, True)
        _locales[None] = folder
    folder = _locales[None]
    if name not in _locales:
        made = subprocess.run(["localedef", "-i", name.split(".")[0], "-f", "UTF-8",
                               os.path.join(folder, name)], capture_output=True, text=True)
        if not os.path.isdir(os.path.join(folder, name)):
            raise RuntimeError(f"localedef could not make {name}: {made.stderr}")
        _locales[name] = True
    return {"LOCPATH": folder, "LC_ALL": name}


# One private X display for every WebKit of the run (MiniBrowser is a GTK window).
_display = []


def display():
    if not _display:
        session = Session("wyrmtally-webkit-", bus="unreachable", screen="1920x1200x24")
        atexit.register(session.__exit__)
        _display.append(session)
    return _display[0]


class WebKit(WebDriverInput, BaseBrowser):
    """WebKitGTK's MiniBrowser with a fresh profile, in a window on a private Xvfb, through
    WebKitWebDriver. Its language is its locale's; with no session bus to reach, as over ssh."""

    name = "WebKitGTK"
    field_limit = 524288
    # MiniBrowser's automation session is ephemeral: its worker downloads every file again.
    worker_shares_cache = False

    def __init__(self, width=1280, height=800, scale=1, mobile=False, lang="en-US", extra=(),
                 scripts=True, wasm=True, before=None):
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service as WebKitService
        refuse_devtools_options(self.name, scale, mobile, extra)
        if before:
            raise Unsupported("WebKit's WebDriver runs no script before the page's own")
        session = display()
        self.profile = tempfile.mkdtemp(prefix="wyrmtally-webkit-")
        env = dict(session.env, **locale_for(lang), HOME=self.profile,
                   XDG_CONFIG_HOME=os.path.join(self.profile, "config"),
                   XDG_CACHE_HOME=os.path.join(self.profile, "cache"),
                   XDG_DATA_HOME=os.path.join(self.profile, "data"),
                   # No accessibility bus to look for.
                   NO_AT_BRIDGE="1")
        if not wasm:
            # As a browser without WebAssembly, or with it turned off, shows the page.
            env["JSC_useWasm"] = "false"
        # The driver's log: Selenium 4.10 and later write where they are told, older ones open
        # the file themselves (and quit() closes it).
        log = os.path.join(self.profile, "driver.log")
        if "log_output" in inspect.signature(WebKitService.__init__).parameters:
            self.log = open(log, "wb")
            where = {"log_output": self.log}
        else:
            self.log, where = None, {"log_path": log}
        # The driver ends with the test, and MiniBrowser with it and with the display.
        self.service = WebKitService("/usr/bin/WebKitWebDriver", env=env,
                                     popen_kw={"preexec_fn": die_with_parent}, **where)
        self.service.start()
        options = Options()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        if not scripts:
            options.add_argument("--enable-javascript=false")
        try:
            with warnings.catch_warnings():
                # Selenium 4.8's own capabilities for WebKitGTK carry a name it then deprecates.
                warnings.simplefilter("ignore", DeprecationWarning)
                self.driver = webdriver.Remote(command_executor=self.service.service_url,
                                               options=options)
            self.driver.set_window_rect(0, 0, width, height)
        except BaseException:
            self.service.stop()
            raise

    def perform(self, sources):
        self.driver.execute("actions", {"actions": sources})

    def go(self, url):
        # WebKit 2.52's load event waits for the module's preload: the navigation is the
        # page's own, and only the new document is waited for.
        self.js("location.href = arguments[0]", url)
        self.until(lambda: self.js("return location.href === arguments[0] &&"
                                   " document.readyState !== 'loading'", url),
                   "the page's document")

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.service.stop()
            for log in (self.log, getattr(self.service, "log_file", None)):
                if hasattr(log, "close"):
                    log.close()
            shutil.rmtree(self.profile, ignore_errors=True)


def minibrowser():
    """The MiniBrowser that libwebkit2gtk-4.1-0 ships, in the architecture's library folder."""
    found = glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")
    if not found:
        raise RuntimeError("no MiniBrowser: install libwebkit2gtk-4.1-0")
    return found[0]


# A fresh profile's settings: nothing fetched from anywhere but the page's server, no first-run
# pages; the language, scripts and WebAssembly as the test asks.
FIREFOX_PREFS = {
    "app.normandy.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.update.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "toolkit.telemetry.enabled": False,
}


class Firefox(WebDriverInput, BaseBrowser):
    """Firefox ESR, headless, with a fresh profile, through WebDriver BiDi."""

    name = "Firefox"

    def __init__(self, width=1280, height=800, scale=1, mobile=False, lang="en-US", extra=(),
                 scripts=True, wasm=True, before=None):
        refuse_devtools_options(self.name, scale, mobile, extra)
        self.profile = tempfile.mkdtemp(prefix="wyrmtally-firefox-")
        prefs = dict(FIREFOX_PREFS, **{"intl.accept_languages": lang,
                                       "javascript.enabled": scripts,
                                       "javascript.options.wasm": wasm})
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        runtime = os.path.join(self.profile, "runtime")
        os.mkdir(runtime, 0o700)
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANGUAGE")}
        # The language is the profile's; the locale one that every Debian has.
        env.update(HOME=self.profile, XDG_RUNTIME_DIR=runtime, MOZ_HEADLESS="1",
                   LC_ALL="C.UTF-8",
                   # No session bus to reach, as over ssh.
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={os.path.join(self.profile, 'no-bus')}")
        self.log_path = os.path.join(self.profile, "firefox.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["/usr/bin/firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
                 "--remote-debugging-port", "0", "about:blank"],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=die_with_parent)
        try:
            url = self.until(self._listening, "Firefox's WebDriver BiDi socket")
            self.driver = bidi.Driver(url + "/session", WAIT)
            self.driver.set_window_size(width, height)
            if before:
                # A script run in each new document before the page's own.
                self.driver.bidi.command("script.addPreloadScript",
                                         functionDeclaration=f"() => {{ {before}\n}}")
        except BaseException:
            self._stop()
            raise

    def _listening(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"Firefox exited ({self.process.returncode}):\n"
                               + open(self.log_path, errors="replace").read())
        with open(self.log_path, errors="replace") as log:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", log.read())
        return found and found.group(1)

    def perform(self, sources):
        self.driver.perform(sources)

    def _stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def quit(self):
        try:
            self.driver.bidi.command("browser.close")
        except (bidi.BiDiError, OSError):
            pass
        finally:
            self._stop()


KINDS = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}
_chosen = [Chromium]


def choose(name):
    """Makes Browser() start the kind named (chromium, webkit or firefox)."""
    _chosen[0] = KINDS[name]


def chosen():
    return _chosen[0]


def Browser(**options):
    """A browser of the chosen kind, with a fresh profile."""
    return chosen()(**options)
