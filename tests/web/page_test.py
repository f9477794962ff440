#!/usr/bin/python3
"""The page in a real browser, on the site served from 127.0.0.1: Debian's Chromium, headless,
or WebKitGTK's MiniBrowser or Firefox ESR (tests/web/browser.py).

Usage: page_test.py [--browser chromium|webkit|firefox] SITE_FOLDER [unittest options: test
names, -k PATTERN], or page_test.py --list

Each test opens the page afresh and works it as a person would: mouse and keys in every
browser; touch, a phone's screen and an input method's text through Chromium's DevTools
protocol, whose tests are marked Chromium-only and skipped in the others. Results are read
where a person or a screen reader finds them: the fields, the panels, the live region, the
dialog, the accessibility tree. axe-core (tests/web/node_modules, from `npm ci` in tests/web)
checks the page ready and with the dialog open. Screenshots land in SITE_FOLDER/../test-shots/BROWSER/ to look at.
"""

import functools
import http.server
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import browser as browsers  # noqa: E402
from browser import Browser, Server  # noqa: E402
from windowtexts import SHOWN_TABLE, TEXTS, results_said as results  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")
SITE = None
SHOTS = None

CSP = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self';"
       " img-src 'self' data:; object-src 'none'; base-uri 'none'")
FIELDS = ["CSpinEdit1", "CSpinEdit2", "CSpinEdit3", "Edit1"]
NAMES = ["Party size", "Party level", "Monster count", "Challenge rating"]


def engine_version(browser):
    """The browser's version as WebDriver reports it, as numbers: (2, 50, 6)."""
    reported = browser.driver.capabilities.get("browserVersion", "")
    return tuple(int(part) for part in re.findall(r"\d+", reported)[:3])


def chromium_only(what):
    """Marks a test that needs `what` of Chromium's DevTools protocol; skipped elsewhere."""
    def mark(test):
        @functools.wraps(test)
        def run(self, *args, **kwargs):
            if not browsers.chosen().devtools:
                self.skipTest(f"Chromium only: {what}")
            return test(self, *args, **kwargs)
        return run
    return mark


def refusal(text):
    return f"'{text}' is not a valid floating point value."


def panel_name(caption):
    """A result's name to a screen reader: the caption over it, without its colon."""
    return caption.rstrip(":")


def texts_differ(browser):
    """Each of the page's texts that is not the table's: the control, the table's text and the
    page's."""
    wrong = []

    def compare(control, expected, found, source="web/page/index.html"):
        if found != expected:
            wrong.append(f"{SHOWN_TABLE}: {control}: expected {expected!r}, found {found!r} "
                         f"({source})")

    shown = browser.js("const texts = {};"
                       " for (const e of document.querySelectorAll('[id]')) texts[e.id] = e.textContent;"
                       " return texts")
    for name, text in TEXTS.items():
        compare(name, text, shown.get("errorbox-caption" if name == "Application" else name))
    compare("the page's title", TEXTS["Form1"], browser.driver.title)
    compare("the manifest's name", TEXTS["Form1"], browser.driver.execute_async_script(
        "const done = arguments[0]; fetch(document.querySelector('link[rel=manifest]').href)"
        ".then(r => r.json()).then(m => done(m.name), e => done(String(e)))"),
        "web/page/manifest.webmanifest")
    # Each result's name is its caption's words.
    for panel, label in (("Panel1", "Label7"), ("Panel2", "Label8")):
        compare(f"{panel}'s name", panel_name(TEXTS[label]), browser.js(
            "return document.getElementById(arguments[0]).getAttribute('aria-label')", panel))
    for name in shown:
        if name.startswith(("Label", "Button")) and name not in TEXTS:
            wrong.append(f"{SHOWN_TABLE}: {name}: found {shown[name]!r} on the page, which the "
                         "table does not hold")
    return wrong


def held_to_the_table(site):
    """Every check of the page takes its words from the table: a page whose texts differ from
    it fails here once, saying where (also before Orca's checks), and no check runs."""
    server = Server(site)
    browser = Browser()
    try:
        browser.open(server.url)
        wrong = texts_differ(browser)
    finally:
        browser.quit()
        server.stop()
    if wrong:
        raise AssertionError("the page's texts are not the window's:\n" + "\n".join(wrong))


def setUpModule():
    held_to_the_table(SITE)


class Page:
    """The calculator on one page: fields filled, Generate pressed, what it said."""

    def __init__(self, browser):
        self.b = browser

    def value(self, field):
        return self.b.js(f"return document.getElementById('{field}').value")

    def values(self):
        return [self.value(field) for field in FIELDS]

    def panels(self):
        return self.b.js("return [Panel1.value, Panel2.value]")

    def focused(self):
        return self.b.js("return document.activeElement.id")

    def selected(self):
        return self.b.js("const e = document.activeElement;"
                         " return e.value.substring(e.selectionStart, e.selectionEnd)")

    def fill(self, field, text, touch=False):
        x, y = self.b.center(f"#{field}")
        (self.b.touch if touch else self.b.mouse)(x, y)
        self.b.settle(0.05)
        self.b.select_all()
        self.b.key("Backspace", keycode=8)
        if touch:
            self.b.insert(text)  # as an on-screen keyboard gives it
        else:
            self.b.type(text)

    def press(self, selector, touch=False, hold=0.0):
        x, y = self.b.center(selector)
        (self.b.touch if touch else self.b.mouse)(x, y, hold)

    def generate(self, touch=False):
        self.b.js("announcement.textContent = ''")
        self.press("#Button1", touch)
        return self.b.until(self.b.announcement, "the results' announcement", timeout=5)

    def run(self, party, level, monsters, cr):
        for field, text in zip(FIELDS, (party, level, monsters, cr)):
            self.fill(field, text)
        return self.generate()

    def refused(self, cr, set_value=False, expression=None):
        """Generate with a refused CR: the dialog's message. The CR is typed, or set as a paste
        gives it, whatever it holds (a JavaScript expression for what JSON cannot carry)."""
        if set_value or expression:
            self.b.js("Edit1.focus(); Edit1.value = " + (expression or "arguments[0]") + ";"
                      " Edit1.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}))",
                      cr)
        else:
            self.fill("Edit1", cr)
        self.press("#Button1")
        self.b.until(lambda: self.b.js("return errorbox.open"), "the error box", timeout=5)
        return None if expression else self.b.box()

    def close_box(self, key=" "):
        codes = {" ": ("Space", 32), "Enter": ("Enter", 13), "Escape": ("Escape", 27)}
        code, keycode = codes[key]
        self.b.key(key, code, keycode, text="\r" if key == "Enter" else
                   (" " if key == " " else None))
        self.b.until(lambda: self.b.box() is None, "the box to close", timeout=5)

    def axe(self):
        """axe-core's violations on the page as it is now: (rule, targets)."""
        with open(AXE, encoding="utf-8") as f:
            self.b.js(f.read())
        found = self.b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            " axe.run(document, {resultTypes: ['violations']})"
            ".then(r => done(r.violations.map(v => [v.id, v.nodes.map(n => n.target.join(' '))])),"
            " e => done([['axe failed', [String(e)]]]));")
        return found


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
        self.b = self.browser
        self.b.open(self.server.url)
        self.page = Page(self.b)

    def shot(self, name):
        self.b.driver.save_screenshot(os.path.join(SHOTS, name + ".png"))

    # Catches a page that starts with other values, or under a weaker policy.
    def test_starts_under_its_policy(self):
        # The page runs under its strict policy, with nothing refused: the server hears of each
        # refusal (a style attribute set here shows that it would).
        self.assertEqual(self.b.js(
            "return document.querySelector('meta[http-equiv=Content-Security-Policy]').content"),
            CSP)
        self.b.js("document.body.setAttribute('style', 'color: red')")
        self.b.until(lambda: self.server.refusals, "the report of the refused style")
        self.b.settle(0.3)
        self.assertEqual([report.get("blocked-uri") for report in self.server.refusals],
                         ["inline"], self.server.refusals)
        self.assertEqual(self.page.values(), ["1", "1", "1", "1"])
        self.assertEqual(self.page.panels(), ["", ""])

    # Catches wrong names, roles or values in what a screen reader reads.
    @chromium_only("the accessibility tree")
    def test_accessibility_tree(self):
        nodes = [(role, name, None if value is None else str(value))
                 for role, name, value in self.b.ax_nodes()]
        for name in NAMES[:3]:
            self.assertIn(("spinbutton", name, "1"), nodes)
        self.assertIn(("textbox", "Challenge rating", "1"), nodes)
        for name in NAMES[:3]:
            for verb in ("Increase", "Decrease"):
                self.assertIn(("button", f"{verb} {name}", None), nodes)
        self.assertIn(("button", TEXTS["Button1"], None), nodes)
        roles = {name: role for role, name, _ in nodes}
        for caption in (TEXTS["Label7"], TEXTS["Label8"]):
            self.assertEqual(roles.get(panel_name(caption)), "status", caption)
        attributes = self.b.js(
            "return ['CSpinEdit1', 'Panel1', 'Panel2'].map(id => {"
            " const e = document.getElementById(id); return [e.getAttribute('aria-valuemin'),"
            " e.getAttribute('aria-valuemax'), e.getAttribute('aria-live')]; })")
        self.assertEqual(attributes, [["1", "99", None], [None, None, "off"], [None, None, "off"]])
        self.page.fill("CSpinEdit2", "150")
        self.assertEqual(self.b.js("return CSpinEdit2.getAttribute('aria-valuenow')"), "150")

    # Catches a wrong number, or a read in the wrong order, for the rows of the table.
    def test_generate(self):
        cases = [
            ("initial texts", ("1", "1", "1", "1"), (300, 300)),
            ("party of four", ("4", "5", "1", "5"), (1500, 375)),
            ("uneven share", ("7", "1", "2", "1"), (600, 85)),
            ("exactness", ("1", "1", "1", "4.0000002384185791015625001"), (1362, 1362)),
            ("spaces around the CR", ("1", "1", "1", "  2.5  "), (750, 750)),
        ]
        for name, inputs, (total, each) in cases:
            with self.subTest(name):
                self.assertEqual(self.page.run(*inputs), results(total, each))
                self.assertEqual(self.page.panels(), [str(total), str(each)])
        # The same inputs again: the same words, heard once more.
        self.assertEqual(self.page.generate(), results(total, each))
        self.shot("results")

    # Catches a held step that goes on under the error box or after it: the box ends every
    # press in progress, and its release steps no more.
    def test_hold_ends_at_the_box(self):
        self.page.fill("Edit1", "x")
        x, y = self.b.center("#CSpinEdit2 ~ .steps .up")
        self.b.mouse_down(x, y)
        time.sleep(0.7)
        for _ in range(3):
            self.b.key("Tab", keycode=9)
        self.assertEqual(self.page.focused(), "Button1")
        self.b.key(" ", "Space", 32, text=" ")
        self.b.until(lambda: self.b.js("return errorbox.open"), "the error box", timeout=5)
        held = self.page.value("CSpinEdit2")
        self.assertGreater(int(held), 2, "the hold had not stepped")
        self.b.key("Enter", "Enter", 13, text="\r")
        self.b.until(lambda: self.b.box() is None, "the box to close", timeout=5)
        time.sleep(0.6)
        self.assertEqual(self.page.value("CSpinEdit2"), held)
        self.b.mouse_up(x, y)
        self.b.settle(0.2)
        self.assertEqual(self.page.value("CSpinEdit2"), held)

    # Catches a refused CR that changes a panel, loses its text, or leaves the focus behind.
    def test_refused_cr(self):
        for cr, key in (("x", " "), ("1/2", "Enter"), ("abc", "Escape"), ("", " "), ("e5", " ")):
            with self.subTest(cr=cr, key=key):
                self.assertEqual(self.page.refused(cr), refusal(cr))
                self.assertEqual(self.page.focused(), "errorbox-ok")
                self.page.close_box(key)
                self.assertEqual(self.page.focused(), "Button1")
                self.assertEqual(self.page.panels(), ["", ""])
                self.assertEqual(self.page.value("Edit1"), cr)

    # Catches the dialog's text read as markup, or a script in it that runs.
    def test_markup_is_text(self):
        cr = "<img src=x onerror=\"document.title='pwned'\">"
        self.assertEqual(self.page.refused(cr, set_value=True), refusal(cr))
        self.b.settle(0.3)
        self.assertEqual(self.b.driver.title, TEXTS["Form1"])
        self.assertEqual(self.b.js("return document.querySelectorAll('img').length"), 1)

    # Catches a text cut or changed on its way through the core to the dialog: the whole
    # message is the box's description and what it copies.
    def test_boundary_texts(self):
        for name, expression in (("U+0000", "'1\\u00002'"), ("lone surrogate", "'1\\ud800x'"),
                                 ("4e6 digits", "'1'.repeat(4e6) + 'x'")):
            with self.subTest(name):
                if "4e6" in expression and self.b.field_limit:
                    self.skipTest(f"{self.b.name} keeps {self.b.field_limit} characters in a field")
                self.page.refused(None, expression=expression)
                same = self.b.js(f"const cr = {expression}; return errorbox.open &&"
                                 " document.getElementById('errorbox-whole').textContent"
                                 " === `'${cr}' is not a valid floating point value.`")
                self.assertTrue(same, f"{name}: the message is not the text's")
                self.page.close_box()

    # Catches a long message laid out whole (tens of milliseconds), a shown part that splits a
    # character outside the basic plane, or a screen reader or Ctrl+C given only the shown part.
    @chromium_only("the clipboard's permissions and the accessibility tree")
    def test_long_message(self):
        self.b.cdp("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                "clipboardSanitizedWrite"],
                                                "origin": self.server.url.rstrip("/")})
        # The message begins with a quote: the CR's character 998 is the message's 999th.
        for name, cr in (("digits", "1" * 100000 + "x"),
                         ("astral at the cut", "1" * 998 + "\U0001F600" + "1" * 100000 + "x")):
            with self.subTest(name):
                whole = refusal(cr)
                units = whole.encode("utf-16-le")
                head, tail = 1000, len(units) // 2 - 1000
                if 0xD800 <= int.from_bytes(units[2 * head - 2:2 * head], "little") < 0xDC00:
                    head -= 1
                shown = (units[:2 * head].decode("utf-16-le") +
                         f" \u2026 ({tail - head} more characters; Ctrl+C copies them all)"
                         f" \u2026 {units[2 * tail:].decode('utf-16-le')}")
                self.page.refused(cr, set_value=True)
                self.assertEqual(self.b.box(), shown)
                described = [node.get("description", {}).get("value") for node in
                             self.b.cdp("Accessibility.getFullAXTree")["nodes"]
                             if node.get("role", {}).get("value") == "alertdialog"]
                self.assertEqual(described, [whole])
                self.b.key("c", "KeyC", 67, modifiers=2)
                copied = self.b.driver.execute_async_script(
                    "const done = arguments[0];"
                    " navigator.clipboard.readText().then(done, e => done(String(e)))")
                self.assertEqual(copied, whole)
                self.page.close_box()

    # Catches a text too long for the module's memory that leaves Generate silent, or a module
    # that is unusable after it.
    def test_out_of_memory(self):
        if self.b.field_limit:
            self.skipTest(f"{self.b.name} keeps {self.b.field_limit} characters in a field")
        self.page.refused(None, expression="'1'.repeat(6e7) + 'x'")
        self.assertEqual(self.b.box(), "Out of memory.")
        self.page.close_box()
        self.assertEqual(self.page.refused("x", set_value=True), refusal("x"))

    # Catches a page behind the dialog that can still be reached or changed.
    def test_modal(self):
        self.page.refused("x")
        if self.b.devtools:
            names = {name for _, name, _ in self.b.ax_nodes() if name}
            self.assertIn("x", "".join(names))
            for behind in (TEXTS["Button1"], "Party size", "Increase Party size",
                           "Notices and licences"):
                self.assertNotIn(behind, names)
        # A screen reader's activate on what lies behind: no second box, no value changed.
        self.b.js("Button1.click(); document.querySelector('.up').click()")
        self.assertEqual(self.page.value("CSpinEdit1"), "1")
        for _ in range(4):
            self.b.key("Tab", keycode=9)
            self.assertTrue(self.b.js("return errorbox.contains(document.activeElement)"))
        self.b.driver.set_window_size(390, 844)
        self.shot("dialog")
        self.b.key("Escape", keycode=27)
        self.assertIsNone(self.b.box())

    # Catches a whole-number field that keeps an out-of-range or unreadable text.
    def test_clamps(self):
        cases = [("0", "1"), ("150", "99"), ("007", "007"), ("+", "1"), ("-5", "1")]
        for typed, left in cases:
            with self.subTest(typed=typed):
                self.page.fill("CSpinEdit1", typed)
                self.b.key("Tab", keycode=9)
                self.assertEqual(self.page.value("CSpinEdit1"), left)
        # Generate leaves the field first, also when pressed without a focus move.
        self.page.fill("CSpinEdit3", "150")
        self.b.js("Button1.click()")
        self.assertEqual(self.page.value("CSpinEdit3"), "99")
        # A switch to another tab and back is no leave, and selects nothing.
        self.page.fill("CSpinEdit1", "150")
        self.b.js("window.blurs = 0; addEventListener('blur', () => ++window.blurs)")
        main = self.b.driver.current_window_handle
        self.b.driver.switch_to.new_window("tab")
        self.b.driver.close()
        self.b.driver.switch_to.window(main)
        self.b.until(lambda: self.b.js("return document.hasFocus()"), "the page's focus back")
        self.assertGreaterEqual(self.b.js("return window.blurs"), 1)
        self.assertEqual((self.page.focused(), self.page.value("CSpinEdit1"), self.page.selected()),
                         ("CSpinEdit1", "150", ""))
        # An edit from outside (a drop, an assistive tool) is clamped at once.
        self.b.js("CSpinEdit2.value = 'abc';"
                  " CSpinEdit2.dispatchEvent(new InputEvent('input', {inputType: 'insertFromDrop'}))")
        self.assertEqual(self.page.value("CSpinEdit2"), "1")

    # Catches refused keys that get in, or accepted ones dropped.
    def test_key_filter(self):
        self.page.fill("CSpinEdit1", "1a-b+c.")
        self.assertEqual(self.page.value("CSpinEdit1"), "1-+.")
        # The CR field takes every key.
        self.page.fill("Edit1", "a b")
        self.assertEqual(self.page.value("Edit1"), "a b")

    # Catches an input method's refused letters that get in, or a paste that is filtered.
    @chromium_only("an input method's composition and the clipboard's permissions")
    def test_key_filter_composed_and_pasted(self):
        self.page.fill("CSpinEdit2", "")
        # An input method's composition cannot be stopped: the refused letter is taken out.
        self.b.cdp("Input.imeSetComposition", {"text": "4q", "selectionStart": 2,
                                                "selectionEnd": 2})
        self.assertEqual(self.page.value("CSpinEdit2"), "4")
        self.assertEqual(self.b.js("return CSpinEdit2.selectionStart"), 1)
        self.b.insert("2")
        self.assertEqual(self.page.value("CSpinEdit2"), "42")
        # A paste is not filtered, as on the desktop: the read decides.
        self.b.cdp("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                "clipboardSanitizedWrite"],
                                                "origin": self.server.url.rstrip("/")})
        self.b.driver.execute_async_script("navigator.clipboard.writeText('$ff').then(arguments[0])")
        self.b.js("CSpinEdit3.focus(); CSpinEdit3.select()")
        self.b.cdp("Input.dispatchKeyEvent", {"type": "keyDown", "key": "v", "code": "KeyV",
                                              "windowsVirtualKeyCode": 86, "modifiers": 2,
                                              "commands": ["paste"]})
        self.b.cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": "v", "code": "KeyV",
                                              "windowsVirtualKeyCode": 86, "modifiers": 2})
        self.assertEqual(self.page.value("CSpinEdit3"), "$ff")
        self.b.key("Tab", keycode=9)
        self.assertEqual(self.page.value("CSpinEdit3"), "99")

    # Catches steps that don't clamp, don't select, or take the focus where they should not.
    def test_steps(self):
        self.b.js("Edit1.focus()")
        self.page.press("#CSpinEdit1 ~ .steps .up")
        self.assertEqual(self.page.value("CSpinEdit1"), "2")
        self.assertEqual(self.page.focused(), "CSpinEdit1")
        self.assertEqual(self.page.selected(), "2")
        self.b.key("ArrowDown", keycode=40)
        self.b.key("ArrowDown", keycode=40)
        self.assertEqual(self.page.value("CSpinEdit1"), "1")
        self.page.fill("CSpinEdit2", "99")
        self.b.key("ArrowUp", keycode=38)
        self.assertEqual(self.page.value("CSpinEdit2"), "99")
        # Held for a second: one step at 400 ms, one each 100 ms after, one on release.
        self.page.press("#CSpinEdit3 ~ .steps .up", hold=1.0)
        held = int(self.page.value("CSpinEdit3"))
        self.assertTrue(7 <= held <= 10, held)
        # A press that leaves the button before release does not step.
        x, y = self.b.center("#CSpinEdit3 ~ .steps .up")
        self.b.mouse(x, y, hold=0.7, release_at=(x, y + 200))
        self.assertEqual(int(self.page.value("CSpinEdit3")), held)

    # Catches Tab out of order, Enter or Esc that run Generate, or a Tab entry that selects
    # nothing.
    def test_keyboard(self):
        self.b.js("document.activeElement.blur()")
        order = []
        for _ in range(7):
            self.b.key("Tab", keycode=9)
            order.append(self.page.focused() or self.b.js("return document.activeElement.textContent"))
        self.assertEqual(order, FIELDS + ["Button1", "Notices and licences", "Source"])
        self.b.js("CSpinEdit1.focus()")
        self.assertEqual(self.page.selected(), "1")
        for key, code, keycode in (("Enter", "Enter", 13), ("Escape", "Escape", 27)):
            self.b.key(key, code, keycode)
        self.assertEqual(self.page.panels(), ["", ""])
        self.b.js("Button1.focus(); announcement.textContent = ''")
        self.b.key(" ", "Space", 32, text=" ")
        self.b.until(self.b.announcement, "the results")
        self.assertEqual(self.page.panels(), ["300", "300"])

    # Catches the typing of a screen reader's focus mode going to another field.
    def test_screen_reader_typing(self):
        self.b.js("Edit1.focus()")
        self.b.js("Edit1.value = ''")
        self.b.type("7")
        self.b.js("announcement.textContent = ''; Button1.click()")
        self.assertEqual(self.b.until(self.b.announcement, "the results"), results(5988, 5988))
        self.assertEqual(self.page.values(), ["1", "1", "1", "7"])

    # Catches an error message that cannot be copied whole.
    @chromium_only("the clipboard's permissions")
    def test_copy_message(self):
        self.b.cdp("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                "clipboardSanitizedWrite"],
                                                "origin": self.server.url.rstrip("/")})
        self.page.refused("1 2")
        self.b.key("c", "KeyC", 67, modifiers=2)
        copied = self.b.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, e => done(String(e)))")
        self.assertEqual(copied, refusal("1 2"))

    # Catches a violation of the accessibility rules axe-core knows.
    def test_axe(self):
        if not os.path.exists(AXE):
            self.fail("axe-core is missing: run npm ci in tests/web")
        self.assertEqual(self.page.axe(), [])
        self.page.refused("x")
        self.assertEqual(self.page.axe(), [])


class GermanTest(unittest.TestCase):
    # Catches a separator that is not the browser's language's, or hints that follow it.
    def test_comma(self):
        server = Server(SITE)
        browser = Browser(lang="de-DE")
        try:
            browser.open(server.url)
            page = Page(browser)
            self.assertEqual(page.run("1", "1", "1", "0,5"), results(150, 150))
            self.assertEqual(page.refused("0.5"), refusal("0.5"))
            page.close_box()
            page.fill("CSpinEdit1", "2,.")
            self.assertEqual(page.value("CSpinEdit1"), "2,")
            self.assertEqual(browser.js("return Label10.textContent"), TEXTS["Label10"])
        finally:
            browser.quit()
            server.stop()


class SizesTest(unittest.TestCase):
    # Catches a page that scrolls sideways, targets too small for a finger, or a layout
    # whose controls a touch cannot work.
    @chromium_only("a device's screen and touch")
    def test_sizes_with_touch(self):
        server = Server(SITE)
        # One browser, given each screen in turn, as DevTools' device mode does.
        browser = Browser()
        try:
            # The last: 400% zoom of a 1280 px window, 320 CSS px wide.
            for width, height, scale, mobile in ((320, 568, 2, True), (390, 844, 3, True),
                                                 (768, 1024, 2, True), (1280, 800, 1, False),
                                                 (1920, 1080, 1, False), (320, 200, 4, False)):
                with self.subTest(width=width, height=height, scale=scale):
                    browser.cdp("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": scale,
                                 "mobile": mobile})
                    browser.cdp("Emulation.setTouchEmulationEnabled",
                                {"enabled": mobile, "maxTouchPoints": 5})
                    browser.open(server.url)
                    page = Page(browser)
                    self.assertLessEqual(
                        browser.js("return document.documentElement.scrollWidth"), width)
                    least = 44 if mobile else 24
                    for selector in ("input", ".steps button", "#Button1", "footer a"):
                        for size in browser.js(
                                "return [...document.querySelectorAll(arguments[0])]"
                                ".map(e => { const r = e.getBoundingClientRect();"
                                " return [r.width, r.height]; })", selector):
                            self.assertGreaterEqual(min(size), least, selector)
                    if mobile:
                        # A tap on a step leaves the focus where it was.
                        browser.js("Button1.focus()")
                        page.press("#CSpinEdit1 ~ .steps .up", touch=True)
                        self.assertEqual(page.value("CSpinEdit1"), "2")
                        self.assertEqual(page.focused(), "Button1")
                        page.fill("CSpinEdit2", "5", touch=True)
                        page.fill("Edit1", "5", touch=True)
                        self.assertEqual(page.generate(touch=True), results(1500, 750))
                    browser.driver.save_screenshot(
                        os.path.join(SHOTS, f"size-{width}x{height}x{scale}.png"))
        finally:
            browser.quit()
            server.stop()


class ShortBody(http.server.BaseHTTPRequestHandler):
    """Serves the site, but the module cut short, as a lost connection leaves it."""
    folder = None

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0].lstrip("/") or "index.html"
        full = os.path.join(self.folder, path)
        if not os.path.isfile(full):
            self.send_error(404)
            return
        with open(full, "rb") as f:
            data = f.read()
        cut = path.endswith(".wasm")
        self.send_response(200)
        self.send_header("Content-Type", "application/wasm" if cut else
                         "text/html" if path.endswith(".html") else
                         "text/css" if path.endswith(".css") else "text/javascript")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data[:len(data) // 2] if cut else data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the browser gave up first
        if cut:
            self.close_connection = True


class SiteTest(unittest.TestCase):
    """The site as a host serves it: offline, a new version, broken copies."""

    def copy(self):
        folder = tempfile.mkdtemp(prefix="wyrmtally-site-")
        shutil.rmtree(folder)
        shutil.copytree(SITE, folder)
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def wasm(self, folder):
        return os.path.join(folder, [n for n in os.listdir(folder) if n.endswith(".wasm")][0])

    def message(self, browser):
        return browser.until(lambda: browser.js(
            "return document.getElementById('message').textContent"), "the page's message")

    # Catches keys lost or let past the filter before the core is ready, or steps, leaves and
    # Generate out of their order: the host holds the module back while a person works.
    def test_typing_before_ready(self):
        server = Server(SITE, hold=True)
        browser = Browser()
        try:
            if browser.name == "WebKitGTK" and engine_version(browser) >= (2, 52):
                # Its WebDriver waits for the page's load, which the held module delays.
                self.skipTest("WebKitGTK 2.52's WebDriver hangs while the module is held back")
            browser.go(server.url)
            page = Page(browser)
            self.assertFalse(browser.ready())
            page.fill("CSpinEdit1", "4x2")  # a refused letter among the digits
            browser.key("ArrowUp", keycode=38)
            browser.key("Tab", keycode=9)  # leaves it, and selects the next
            browser.type("150")
            browser.key("Tab", keycode=9)  # leaves it: clamped to 99 once the core is ready
            if browser.devtools:
                browser.insert("5y")  # as an on-screen keyboard gives it, which cannot be stopped
            else:
                browser.type("5y")  # only DevTools gives text as an on-screen keyboard does
            page.fill("Edit1", "2")
            page.press("#Button1")
            # The whole-number fields wait for the core; the CR field takes typing at once.
            self.assertEqual(page.values(), ["1", "1", "1", "2"])
            self.assertEqual(page.panels(), ["", ""])
            self.assertFalse(browser.ready())
            server.release.set()
            browser.until(browser.ready, "the page's ready mark")
            self.assertEqual(page.values(), ["43", "99", "5", "2"])
            said = browser.until(browser.announcement, "the results of the Generate held back")
            self.assertEqual(page.generate(), said)
        finally:
            browser.quit()
            server.stop()

    # Catches an engine's refusal to compile on the main thread (a RangeError, as Chromium's
    # past 8 MB) taken for a failure: the page starts a task later, and works.
    def test_compiled_later(self):
        server = Server(SITE)
        browser = Browser(before="const Module = WebAssembly.Module;"
                          " WebAssembly.Module = function () { throw new RangeError("
                          "'too large for synchronous compilation'); };"
                          " WebAssembly.Module.imports = Module.imports;")
        try:
            browser.open(server.url)
            self.assertEqual(Page(browser).run("4", "5", "1", "5"), results(1500, 375))
            self.assertEqual(browser.js("return message.textContent"), "")
        finally:
            browser.quit()
            server.stop()

    # Catches a bad copy of the module kept for good, by the worker or by the HTTP cache the
    # host's headers fill: once the host has the right file, Reload recovers, and the worker
    # keeps the right copy.
    def test_bad_copy_mended(self):
        def flip(data):
            return data[:100] + bytes([data[100] ^ 0xFF]) + data[101:]

        for name, spoil in (("a byte changed", flip), ("cut short on the host",
                                                       lambda data: data[:20000])):
            with self.subTest(name):
                folder = self.copy()
                wasm = self.wasm(folder)
                with open(wasm, "rb") as f:
                    good = f.read()
                with open(wasm, "wb") as f:
                    f.write(spoil(good))
                server = Server(folder)
                browser = Browser()
                try:
                    browser.driver.get(server.url)
                    self.assertIn("is damaged. Reload the page", self.message(browser))
                    with open(wasm, "wb") as f:
                        f.write(good)
                    browser.driver.find_element("css selector", "#message button").click()
                    browser.until(browser.ready, "the page's ready mark after Reload")
                    self.assertEqual(Page(browser).generate(), results(300, 300))
                    browser.until_kept()
                    server.stop()
                    browser.open(server.url)
                    self.assertEqual(Page(browser).generate(), results(300, 300))
                finally:
                    browser.quit()
                    server.stop()

    # Catches a worker that does not keep the page, or that downloads a file twice or for
    # nothing. The notices are fetched only when opened, and kept from then on.
    def test_offline(self):
        server = Server(SITE)
        browser = Browser()
        try:
            browser.open(server.url)
            browser.until_kept()
            fetched = server.requests()
            if not browser.worker_shares_cache:
                fetched = fetched[:fetched.index("/service-worker.js")]
            self.assertEqual(sorted(set(fetched)), sorted(fetched),
                             "a file fetched twice on the first visit")
            self.assertEqual([path for path in fetched if "notices" in path], [])
            notices = browser.js("return document.querySelector('footer a').href")
            browser.driver.get(notices)
            self.assertIn("Wyrmtally in the browser", browser.driver.page_source)
            server.stop()
            browser.open(server.url)
            self.assertEqual(Page(browser).generate(), results(300, 300))
            browser.driver.get(notices)
            self.assertIn("Wyrmtally in the browser", browser.driver.page_source)
        finally:
            browser.quit()

    # Catches an old version that stays, or a page made of two versions' files.
    def test_new_version(self):
        folder = self.copy()
        server = Server(folder)
        browser = Browser()
        try:
            browser.open(server.url)
            browser.until_kept()
            index = os.path.join(folder, "index.html")
            with open(index, encoding="utf-8") as f:
                text = f.read()
            commit = browser.js("return document.body.dataset.commit")
            with open(index, "w", encoding="utf-8") as f:
                f.write(text.replace(f'data-commit="{commit}"', 'data-commit="newversion"'))
            worker = os.path.join(folder, "service-worker.js")
            with open(worker, encoding="utf-8") as f:
                script = f.read()
            with open(worker, "w", encoding="utf-8") as f:
                f.write(script.replace(f"-{commit}-", "-newversion-"))
            # Built later than the copy being served, as a new version is.
            later = time.time() + 10
            for path in (index, worker):
                os.utime(path, (later, later))
            # This visit still runs the old version and finds the new one; the next runs it.
            browser.open(server.url)
            self.assertEqual(browser.js("return document.body.dataset.commit"), commit)
            state = ("navigator.serviceWorker.getRegistration().then(r => caches.keys().then(k =>"
                     " arguments[0](k.some(n => n.includes('-newversion-')) && !r.installing"
                     " && r.active.state === 'activated')))")
            browser.until(lambda: browser.driver.execute_async_script(state), "the new version")
            browser.open(server.url)
            self.assertEqual(browser.js("return document.body.dataset.commit"), "newversion")
            # Every file the page loaded is one the new version's worker keeps.
            loaded = browser.js("return performance.getEntriesByType('resource')"
                                ".map(e => new URL(e.name).pathname.slice(1))")
            with open(worker, encoding="utf-8") as f:
                kept = f.read()
            self.assertEqual([name for name in loaded if f'"./{name}"' not in kept
                              and name != "service-worker.js"], [])
            self.assertEqual(Page(browser).generate(), results(300, 300))
            caches = browser.driver.execute_async_script(
                "caches.keys().then(arguments[0])")
            self.assertEqual([name for name in caches if "newversion" not in name], [])
        finally:
            browser.quit()
            server.stop()

    # Catches a broken copy that is not told apart in plain words.
    def test_broken_pages(self):
        damaged = self.copy()
        with open(self.wasm(damaged), "r+b") as f:
            data = f.read()
            f.seek(len(data) // 2)
            f.write(bytes([data[len(data) // 2] ^ 0xFF]))
        missing = self.copy()
        os.remove(self.wasm(missing))
        no_script = self.copy()
        os.remove(os.path.join(no_script, [n for n in os.listdir(no_script)
                                           if n.startswith("page.") and n.endswith(".js")][0]))
        # A host's policy that does not allow WebAssembly, as Safari before 16 treats ours.
        strict = self.copy()
        index = os.path.join(strict, "index.html")
        with open(index, encoding="utf-8") as f:
            text = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(text.replace(" 'wasm-unsafe-eval'", ""))
        versions = "Safari 16, Chrome 97 or Firefox 100 and later"
        cases = [("damaged", damaged, {}, "is damaged"),
                 ("missing", missing, {}, "is missing"),
                 ("page's script missing", no_script, {}, "is missing"),
                 ("no WebAssembly", SITE, {"wasm": False}, "cannot run Wyrmtally"),
                 ("WebAssembly not allowed", strict, {},
                  "this browser or this site's settings do not allow it"),
                 ("no dialog element", SITE, {"before": "delete window.HTMLDialogElement;"},
                  "too old for this page: " + versions),
                 ("no scripts", SITE, {"scripts": False}, "needs JavaScript")]
        for name, folder, options, words in cases:
            with self.subTest(name):
                server = Server(folder)
                browser = Browser(**options)
                try:
                    browser.driver.get(server.url)
                    if options.get("scripts", True):
                        said = self.message(browser)
                    else:
                        said = browser.driver.find_element("tag name", "main").text
                    self.assertIn(words, said)
                    if name == "damaged":
                        # Reload looks as the page's own buttons do.
                        looks = browser.js(
                            "const looks = e => { const s = getComputedStyle(e); return"
                            " [s.backgroundColor, s.borderTopColor, s.borderTopLeftRadius,"
                            " s.fontSize, s.minHeight]; };"
                            " return [looks(document.querySelector('#message button')),"
                            " looks(Button1)]")
                        self.assertEqual(looks[0], looks[1])
                    # Neither the calculator nor "Works offline" where the page does not work.
                    self.assertEqual(browser.js(
                        "return [Button1, offline].map(e => e.checkVisibility("
                        "{visibilityProperty: true}))")
                        if options.get("scripts", True) else [], [False, False]
                        if options.get("scripts", True) else [])
                finally:
                    browser.quit()
                    server.stop()
        # A connection lost in the middle of the module.
        handler = type("Cut", (ShortBody,), {"folder": SITE})
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        browser = Browser()
        try:
            browser.driver.get(f"http://127.0.0.1:{httpd.server_address[1]}/")
            self.assertIn("the connection was lost: reload", self.message(browser))
        finally:
            browser.quit()
            httpd.shutdown()
            httpd.server_close()


def main():
    global SITE, SHOTS
    if "--list" in sys.argv[1:]:
        loader = unittest.TestLoader()
        for suite in loader.loadTestsFromModule(sys.modules[__name__]):
            for test in suite:
                print(test.id().split(".", 1)[1])
        return 0
    arguments = sys.argv[1:]
    kind = "chromium"
    if arguments[:1] == ["--browser"] and len(arguments) > 1:
        kind, arguments = arguments[1], arguments[2:]
    if not arguments or kind not in browsers.KINDS:
        print(__doc__, file=sys.stderr)
        return 2
    browsers.choose(kind)
    SITE = os.path.abspath(arguments[0])
    SHOTS = os.path.join(os.path.dirname(SITE), "test-shots", kind)
    os.makedirs(SHOTS, exist_ok=True)
    program = unittest.main(argv=[sys.argv[0], *arguments[1:]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
