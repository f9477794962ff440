"""Drives the site in Debian's Chromium: the page served from 127.0.0.1, the program's window
found on it, input given as a person's (mouse, touch, keys, an input method's text) through
the DevTools protocol, and what the page shows read back, including its accessibility tree.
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

# The form's controls, in its client area (the form description's Left, Top, Width, Height).
CONTROLS = {
    "CSpinEdit1": (24, 24, 41, 22),
    "CSpinEdit2": (88, 24, 41, 22),
    "CSpinEdit3": (24, 72, 41, 22),
    "Edit1": (88, 72, 41, 21),
    "Button1": (24, 104, 105, 25),
}
# A spin edit's buttons lie at its right edge: the upper half steps up, the lower half down.
ARROW_WIDTH = 12


PUNCTUATION = {" ": ("Space", 32), ".": ("Period", 190), ",": ("Comma", 188),
               "/": ("Slash", 191), "+": ("Equal", 187), "-": ("Minus", 189)}


class Server:
    """The site folder on 127.0.0.1, on a free port, in a thread; stop() takes it away."""

    def __init__(self, folder, port=0):
        self.folder = folder
        self.httpd = serve.server(folder, port)
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless Chromium with a fresh profile."""

    def __init__(self, width=1280, height=800, scale=1, mobile=False, lang="en-US", extra=(),
                 scripts=True, wasm=True):
        self.profile = tempfile.mkdtemp(prefix="wyrmtally-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        arguments = ["--headless=new", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-default-apps", f"--user-data-dir={self.profile}",
                     f"--lang={lang}", f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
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

    def open(self, url):
        """Loads the page and waits for the window's first frame."""
        self.driver.get(url)
        self.until(lambda: self.js(
            "return performance.getEntriesByName('wyrmtally-ready').length > 0"),
            "the program's ready mark")

    def log(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    # The program's window, in the page's CSS pixels.

    def shadow(self, script):
        return self.js("const root = document.querySelector('#qt-shadow-container')"
                       "?.shadowRoot; if (!root) return null; " + script)

    def windows(self):
        """Each Qt window's outer rectangle and title, topmost last."""
        return self.shadow(
            "return [...root.querySelectorAll('.qt-window')].map(w => {"
            " const r = w.getBoundingClientRect();"
            " return {x: r.x, y: r.y, width: r.width, height: r.height,"
            " title: w.querySelector('.window-name')?.textContent ?? ''}; })")

    def client(self, index=0):
        """The client area of a window: where its controls' coordinates start."""
        return self.shadow(
            f"const c = root.querySelectorAll('.qt-window-canvas-container')[{index}];"
            " const r = c.getBoundingClientRect();"
            " return {x: r.x, y: r.y, width: r.width, height: r.height};")

    def screen(self):
        return self.js("const r = document.getElementById('screen').getBoundingClientRect();"
                       " return {x: r.x, y: r.y, width: r.width, height: r.height};")

    def point(self, control, dx=None, dy=None):
        left, top, width, height = CONTROLS[control]
        area = self.client()
        return (area["x"] + left + (width / 2 if dx is None else dx),
                area["y"] + top + (height / 2 if dy is None else dy))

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
        return self.js("return document.getElementById('announcement').textContent")

    def alert(self):
        return self.js("return document.getElementById('alert').textContent")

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
