#!/usr/bin/python3
"""The site in a real browser: Debian's Chromium, headless, on the page served from 127.0.0.1.

Usage: page_test.py SITE_FOLDER [unittest options: test names, -k PATTERN], or page_test.py --list

Each test opens the page afresh and works it as a person would: mouse, touch, keys and an input
method's text through the DevTools protocol. Results are read where a person (or a screen
reader) finds them: the page's live region, its alert region, its accessibility tree, the
window's place on the page. Screenshots land in SITE_FOLDER/../test-shots/ to look at.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import ARROW_WIDTH, Browser, Server  # noqa: E402

SITE = None
SHOTS = None


def results(total, each):
    return f"Total XP: {total}, For each: {each}"


class Page:
    """The calculator on one page: fields filled, Generate pressed, what it said."""

    def __init__(self, browser):
        self.b = browser

    def fill(self, control, text, touch=False):
        # Into the text, clear of a spin edit's buttons.
        x, y = self.b.point(control, dx=8)
        (self.b.touch if touch else self.b.mouse)(x, y)
        self.b.settle(0.05)
        if touch:
            self.b.insert(text)  # as an on-screen keyboard gives it
        else:
            self.b.select_all()
            self.b.key("Backspace", keycode=8)
            self.b.type(text)
        self.b.settle(0.05)

    def generate(self, touch=False):
        self.b.js("document.getElementById('announcement').textContent = ''")
        x, y = self.b.point("Button1")
        (self.b.touch if touch else self.b.mouse)(x, y)
        return self.b.until(self.b.announcement, "the results' announcement", timeout=5)

    def run(self, party, level, monsters, cr):
        for control, text in (("CSpinEdit1", party), ("CSpinEdit2", level),
                              ("CSpinEdit3", monsters), ("Edit1", cr)):
            self.fill(control, text)
        return self.generate()

    def refused(self, cr):
        """Generate with a refused CR: the box's text as the alert region reads it."""
        self.fill("Edit1", cr)
        x, y = self.b.point("Button1")
        self.b.mouse(x, y)
        return self.b.until(self.b.alert, "the error box's alert", timeout=5)

    def close_box(self, touch=False):
        # OK sits at the box's bottom right, inside the layout's margins.
        box = self.b.client(1)
        x, y = box["x"] + box["width"] - 11 - 30, box["y"] + box["height"] - 11 - 10
        (self.b.touch if touch else self.b.mouse)(x, y)
        self.b.until(lambda: len(self.b.windows()) == 1, "the box to close", timeout=5)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()

    def setUp(self):
        self.browser.open(self.server.url)
        self.page = Page(self.browser)

    def test_generate(self):
        cases = [
            (("1", "1", "1", "1"), (300, 300)),
            (("4", "5", "1", "5"), (1500, 375)),
            (("7", "1", "2", "1"), (600, 85)),
            (("3", "1", "1", "0.33"), (99, 33)),
            (("1", "1", "1", "0.7"), (209, 209)),
            (("1", "10", "1", "1"), (1, 1)),
            (("1", "1", "1", "4.0000001"), (1362, 1362)),
            (("1", "1", "99", "99"), (1680144444, 1680144444)),
            (("2", "1", "1", "  2.5  "), (750, 375)),
            (("1", "1", "1", "1e1"), (16122, 16122)),
            # At the rounding edge: the extended value is the tie, which rounds to the single 4.
            (("1", "1", "1", "4.0000002384185791015625001"), (1362, 1362)),
        ]
        for inputs, (total, each) in cases:
            with self.subTest(inputs=inputs):
                self.assertEqual(self.page.run(*inputs), results(total, each))

    def test_refused_cr_box(self):
        # A first run with a refused CR leaves the panels empty: nothing is announced.
        for cr in ["x", "", "1/2", "e5", "1 2"]:
            with self.subTest(cr=cr):
                self.browser.js("document.getElementById('announcement').textContent = ''")
                self.assertEqual(self.page.refused(cr),
                                 f"Wyrmtally: '{cr}' is not a valid floating point value.")
                windows = self.browser.windows()
                self.assertEqual([w["title"] for w in windows],
                                 ["Wyrmtally for D&D", "Wyrmtally"])
                # Modal: Generate under the box does nothing.
                x, y = self.browser.point("Button1")
                self.browser.mouse(x, y)
                self.browser.settle(0.3)
                self.assertEqual(self.browser.announcement(), "")
                self.page.close_box()
                self.assertEqual(self.browser.alert(), "")
        self.browser.driver.save_screenshot(os.path.join(SHOTS, "after-box.png"))
        # The window works after OK.
        self.assertEqual(self.page.run("1", "1", "1", "1"), results(300, 300))

    def test_clamps(self):
        # What the party size field holds when Generate reads it, told by the share of 300.
        for typed, each in [("150", 3), ("0", 300), ("", 300), ("007", 42), ("abc", 300)]:
            with self.subTest(typed=typed):
                self.assertEqual(self.page.run(typed, "1", "1", "1"), results(300, each))
        # The spin buttons step once a click and stop at 1 and 99; holding repeats.
        self.page.fill("CSpinEdit3", "98")
        left, top, width, height = (24, 72, 41, 22)
        area = self.browser.client()
        up = (area["x"] + left + width - ARROW_WIDTH / 2, area["y"] + top + height / 4)
        down = (up[0], area["y"] + top + 3 * height / 4)
        for _ in range(3):
            self.browser.mouse(*up)
        self.assertEqual(self.page.generate(), results(300 * 99, 300 * 99))
        self.page.fill("CSpinEdit3", "1")
        self.browser.mouse(*down)
        self.assertEqual(self.page.generate(), results(300, 300))
        self.browser.mouse(*up, hold=1.0)
        total = int(self.page.generate().split(",")[0].split()[-1])
        self.assertTrue(300 * 5 <= total <= 300 * 12, total)

    def test_separator_follows_language(self):
        self.assertEqual(self.page.run("1", "1", "1", "0.5"), results(150, 150))
        # The browser's language becomes German, as a change in its settings announces.
        self.browser.js("Object.defineProperty(navigator, 'language',"
                        " {get: () => 'de-DE', configurable: true});"
                        "window.dispatchEvent(new Event('languagechange'));")
        self.browser.settle(0.3)
        self.assertEqual(self.page.run("1", "1", "1", "0,5"), results(150, 150))
        self.assertEqual(self.page.refused("0.5"),
                         "Wyrmtally: '0.5' is not a valid floating point value.")
        self.page.close_box()

    def test_closing_ends_and_starts_again(self):
        close = self.browser.shadow(
            "const buttons = root.querySelectorAll('.qt-window .title-bar .action-button');"
            " const r = buttons[buttons.length - 1].getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2];")
        self.browser.mouse(*close)
        self.browser.until(lambda: self.browser.js(
            "return document.getElementById('message').textContent"), "the ended message")
        self.assertIn("Wyrmtally has ended.",
                      self.browser.js("return document.getElementById('message').textContent"))
        self.browser.driver.save_screenshot(os.path.join(SHOTS, "ended.png"))
        self.browser.js("document.querySelector('#message button').click()")
        self.browser.until(lambda: self.browser.js(
            "return performance.getEntriesByName('wyrmtally-ready').length > 0"),
            "the program to start again")

    def test_accessibility(self):
        nodes = self.browser.ax_nodes()
        controls = [(role, name) for role, name, _ in nodes
                    if role in ("spinbutton", "textbox", "button") and name]
        for control in [("spinbutton", "Party size"), ("spinbutton", "Party level"),
                        ("spinbutton", "Monster count"), ("textbox", "Challenge rating"),
                        ("button", "Generate")]:
            self.assertIn(control, controls)
        # A value set through the page's element for the field ends within 1 to 99.
        self.browser.shadow(
            "const input = root.querySelector('input[aria-label=\"Party size\"]');"
            " input.value = '150'; input.dispatchEvent(new Event('change'));")
        self.browser.settle(0.2)
        self.assertEqual(self.page.generate(), results(300, 3))
        self.assertEqual(self.page.run("4", "5", "2", "5"), results(3000, 750))
        nodes = self.browser.ax_nodes()
        spoken = [name for role, name, _ in nodes if name and "Total XP" in name]
        self.assertIn(results(3000, 750), spoken)
        self.page.refused("x")
        nodes = self.browser.ax_nodes()
        self.assertIn("alert", [role for role, _, _ in nodes])
        self.assertIn("Wyrmtally: 'x' is not a valid floating point value.",
                      [name for _, name, _ in nodes])
        self.page.close_box()


class PlacementTest(unittest.TestCase):
    """The window lies wholly on pages of many sizes, at its designed place where it fits."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_page_sizes(self):
        for name, width, height, scale, mobile in [("laptop", 1280, 800, 1, False),
                                                   ("tablet", 1024, 768, 1, False),
                                                   ("phone", 390, 844, 3, True),
                                                   ("small", 320, 480, 2, True),
                                                   ("tiny", 260, 300, 1, False)]:
            with self.subTest(page=name):
                browser = Browser(width, height, scale, mobile)
                try:
                    browser.open(self.server.url)
                    browser.settle(0.3)
                    browser.driver.save_screenshot(os.path.join(SHOTS, f"page-{name}.png"))
                    screen = browser.screen()
                    window = browser.windows()[0]
                    self.assertGreaterEqual(window["x"], screen["x"])
                    self.assertGreaterEqual(window["y"], screen["y"])
                    self.assertLessEqual(window["x"] + window["width"],
                                         screen["x"] + screen["width"] + 0.5)
                    self.assertLessEqual(window["y"] + window["height"],
                                         screen["y"] + screen["height"] + 0.5)
                    if width >= 1024:
                        self.assertEqual((window["x"] - screen["x"], window["y"] - screen["y"]),
                                         (388, 336))
                    if name == "small":
                        # Nothing cut off: the whole client area is shown.
                        self.assertGreaterEqual(browser.client()["width"], 284)
                finally:
                    browser.quit()


    def test_follows_the_page(self):
        # A browser window made narrow, as a phone turned upright, and wide again.
        browser = Browser(1280, 800)
        try:
            browser.open(self.server.url)
            places = []
            for width, height in [(390, 844), (1280, 800)]:
                browser.cdp("Emulation.setDeviceMetricsOverride",
                            {"width": width, "height": height, "deviceScaleFactor": 1,
                             "mobile": False})
                browser.settle(1.0)
                window, screen = browser.windows()[0], browser.screen()
                self.assertLessEqual(window["x"] + window["width"], screen["width"] + 0.5)
                places.append(round(window["x"] - screen["x"]))
            self.assertEqual(places, [390 - 292, 388])
        finally:
            browser.quit()


class TouchTest(unittest.TestCase):
    def test_touch(self):
        server = Server(SITE)
        browser = Browser(390, 844, 3, mobile=True)
        try:
            browser.open(server.url)
            page = Page(browser)
            page.fill("Edit1", "5", touch=True)  # a tap puts the caret after the "1"
            self.assertEqual(page.generate(touch=True), results(53892, 53892))
            area = browser.client()
            up = (area["x"] + 24 + 41 - ARROW_WIDTH / 2, area["y"] + 24 + 22 / 4)
            browser.touch(*up)
            self.assertEqual(page.generate(touch=True), results(53892, 26946))
            # Digits from the on-screen keyboard reach a whole-number field, which asks the
            # keyboard for digits and drops what its key filter refuses.
            page.fill("CSpinEdit1", "2x", touch=True)  # "22"
            keyboard = "return document.querySelector('body > input[type=text]')" \
                       "?.getAttribute('inputmode')"
            self.assertEqual(browser.js(keyboard), "numeric")
            self.assertEqual(page.generate(touch=True), results(53892, 2449))
            page.fill("Edit1", "", touch=True)
            self.assertIsNone(browser.js(keyboard))
            browser.driver.save_screenshot(os.path.join(SHOTS, "touch-phone.png"))
        finally:
            browser.quit()
            server.stop()


class OfflineTest(unittest.TestCase):
    def test_reload_without_server_and_new_version(self):
        folder = tempfile.mkdtemp(prefix="wyrmtally-site-")
        try:
            old = os.path.join(folder, "old")
            shutil.copytree(SITE, old)
            server = Server(old)
            port = server.port
            browser = Browser()
            try:
                browser.open(server.url)
                browser.until(lambda: browser.js(
                    "return navigator.serviceWorker.ready.then(() => true)"), "the worker")
                server.stop()
                browser.driver.refresh()
                browser.until(lambda: browser.js(
                    "return performance.getEntriesByName('wyrmtally-ready').length > 0"),
                    "the page without its server")
                # A new build: another commit, so another cache.
                new = os.path.join(folder, "new")
                shutil.copytree(SITE, new)
                for name in ("index.html", "service-worker.js"):
                    path = os.path.join(new, name)
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                    commit = browser.js("return document.body.dataset.commit")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text.replace(commit, "0123456789ab"))
                server = Server(new, port)
                browser.driver.refresh()  # the worker finds its new version and takes over
                browser.until(lambda: browser.js(
                    "return caches.keys().then(k => k.length == 1 && k[0].includes("
                    "'0123456789ab'))"), "the new cache alone")
                browser.open(server.url)  # the next visit
                self.assertEqual(browser.js("return document.body.dataset.commit"),
                                 "0123456789ab")
            finally:
                browser.quit()
                server.stop()
        finally:
            shutil.rmtree(folder)


class BrokenTest(unittest.TestCase):
    """A clear line of text, never a blank page."""

    def message(self, site, **browser_options):
        server = Server(site)
        browser = Browser(**browser_options)
        try:
            browser.driver.get(server.url)
            return browser.until(lambda: browser.js(
                "const m = document.getElementById('message');"
                " const text = m.offsetParent && m.innerText.trim();"
                " return text && !text.startsWith('Loading') && text"), "a message")
        finally:
            browser.quit()
            server.stop()

    def test_missing_or_damaged_program(self):
        folder = tempfile.mkdtemp(prefix="wyrmtally-site-")
        try:
            for damage in ("missing", "damaged"):
                with self.subTest(damage=damage):
                    site = os.path.join(folder, damage)
                    shutil.copytree(SITE, site)
                    wasm = os.path.join(site, "wyrmtally.wasm")
                    if damage == "missing":
                        os.remove(wasm)
                    else:
                        with open(wasm, "r+b") as f:
                            f.truncate(100000)
                    self.assertIn("Wyrmtally could not start.", self.message(site))
        finally:
            shutil.rmtree(folder)

    def test_no_webassembly(self):
        text = self.message(SITE, wasm=False)
        self.assertIn("This browser cannot run Wyrmtally.", text)

    def test_no_scripts(self):
        text = self.message(SITE, scripts=False)
        self.assertIn("Wyrmtally needs JavaScript.", text)


def test_names(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_names(test)
        else:
            yield test.id().removeprefix("__main__.")


if __name__ == "__main__":
    # unittest takes names and -k already; --list, as the other app-level tests take it.
    if "--list" in sys.argv[1:]:
        print(*test_names(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])),
              sep="\n")
        sys.exit(0)
    SITE = os.path.abspath(sys.argv.pop(1))
    SHOTS = os.path.join(os.path.dirname(SITE), "test-shots")
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main()
