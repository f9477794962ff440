"""Drives the site in Debian's Chromium: the page served from 127.0.0.1, input given as a
person's (mouse, touch, keys, an input method's text) through the DevTools protocol, and what
the page shows read back, including its accessibility tree.
"""

import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

import serve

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
        self.httpd = serve.server(folder, port, self.sent, self.release)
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


class Browser:
    """One headless Chromium with a fresh profile."""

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

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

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

    def open(self, url):
        """Loads the page and waits until it is ready to use."""
        self.driver.get(url)
        self.until(self.ready, "the page's ready mark")

    def log(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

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

    def mouse(self, x, y, hold=0.0):
        base = {"x": x, "y": y, "button": "left", "clickCount": 1}
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mouseMoved", "button": "none"})
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mousePressed"})
        if hold:
            time.sleep(hold)
        self.cdp("Input.dispatchMouseEvent", {**base, "type": "mouseReleased"})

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

    def insert(self, text):
        """Text as an on-screen keyboard or an input method gives it."""
        self.cdp("Input.insertText", {"text": text})

    def select_all(self):
        self.key("a", "KeyA", 65, modifiers=2)

    def settle(self, seconds=0.15):
        time.sleep(seconds)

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
