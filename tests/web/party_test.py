#!/usr/bin/python3
"""The party sheet's page in a real browser: Debian's Chromium, headless, on the site served
from 127.0.0.1.

Usage: party_test.py SITE_FOLDER [unittest options: test names, -k PATTERN], or --list

Each test opens the sheet afresh, in a fresh profile where it matters, and works it as a person
would: the fields found by the names a screen reader gives them, typed into with keys, tapped
with touch, files chosen in the file field. The numbers expected are worked by hand from the
award's table, or read from the calculator's page in the same browser. axe-core
(tests/web/node_modules) checks the sheet empty, full and with a refused CR. Screenshots land
in SITE_FOLDER/../test-shots/.
"""

import json
import os
import random
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402
from page_test import AXE, CSP, Page  # noqa: E402

SITE = None
SHOTS = None
KEY = "wyrmtally-party"
PAUSE = 0.9  # the page's pause before a refusal shows and a result is spoken


def character(name="", level="1", xp="", present=True):
    return {"name": name, "level": level, "xp": xp, "present": present}


def group(count="1", cr="1", separator="."):
    return {"count": count, "cr": cr, "separator": separator}


def sheet_text(characters, groups, one_level=True, version=1, last_award=None):
    """A sheet in the stored format, as the core writes it."""
    return json.dumps({"format": "wyrmtally-party-sheet", "version": version,
                       "oneLevelPerAward": one_level, "characters": characters,
                       "groups": groups, "lastAward": last_award}, separators=(",", ":"))


def refusal(text):
    return f"'{text}' is not a valid floating point value."


class Sheet:
    """The party sheet on one page: its fields by their names, its rows' results, its lines."""

    def __init__(self, browser, url):
        self.b = browser
        self.url = url

    def open(self):
        self.b.open(self.url + "party.html")
        return self

    def keep(self, text):
        """Puts a stored sheet in place and opens the page on it."""
        if not self.b.driver.current_url.startswith(self.url):
            self.b.driver.get(self.url + "party.html")
        self.b.js("localStorage.setItem(arguments[0], arguments[1])", KEY, text)
        return self.open()

    def stored(self):
        return self.b.js("return localStorage.getItem(arguments[0])", KEY)

    def field(self, name):
        return f'[aria-label="{name}"]'

    def value(self, name):
        return self.b.js("return document.querySelector(arguments[0]).value", self.field(name))

    def fill(self, name, text, touch=False):
        x, y = self.b.center(self.field(name))
        (self.b.touch if touch else self.b.mouse)(x, y)
        self.b.settle(0.05)
        self.b.select_all()
        self.b.key("Backspace", keycode=8)
        if touch:
            self.b.insert(text)
        else:
            for char in text:
                if char.isascii() and (char.isalnum() or char in " .,/+-"):
                    self.b.type(char)
                else:
                    self.b.insert(char)

    def press(self, selector, touch=False):
        x, y = self.b.center(selector)
        (self.b.touch if touch else self.b.mouse)(x, y)

    def tab(self, shift=False):
        self.b.key("Tab", keycode=9, modifiers=8 if shift else 0)

    def focused(self):
        return self.b.js("return document.activeElement.getAttribute('aria-label') ||"
                         " document.activeElement.id")

    def rows(self):
        """Each character's row as shown: encounter, share, new XP, reaches."""
        return self.b.js(
            "return [...document.querySelectorAll('#characters tbody tr')].map(r =>"
            " ['encounter', 'share', 'after', 'reaches'].map(c =>"
            " r.querySelector('.' + c).textContent))")

    def placeholder(self, name):
        return self.b.js("return document.querySelector(arguments[0]).placeholder",
                         self.field(name))

    def text(self, selector):
        return self.b.js("return document.querySelector(arguments[0]).textContent", selector)

    def total(self):
        return self.text("#total")

    def awardable(self):
        return not self.b.js("return document.getElementById('award').disabled")

    def count(self, table):
        return self.b.js(f"return document.querySelectorAll('#{table} tbody tr').length")

    def settled(self):
        """Waits out the pause after typing."""
        time.sleep(PAUSE + 0.2)

    def spoken(self):
        return self.b.js("return document.getElementById('announcement').textContent"
                         ".replace(/\\u00a0/g, ' ')")


class SheetTest(unittest.TestCase):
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
        self.b.driver.get(self.server.url + "party.html")
        self.b.js("localStorage.clear(); sessionStorage.clear()")
        self.sheet = Sheet(self.b, self.server.url).open()

    def shot(self, name):
        self.b.driver.save_screenshot(os.path.join(SHOTS, name + ".png"))

    def assert_clean_log(self):
        self.assertEqual([line for line in self.b.log() if "SEVERE" in line or
                          "Content Security Policy" in line], [])

    # Catches a new sheet that is not four characters at level 1 and one group of 1 at CR 1,
    # a policy refused, or the calculator not linked both ways.
    def test_new_sheet(self):
        s = self.sheet
        self.assertEqual(s.count("characters"), 4)
        self.assertEqual(s.count("groups"), 1)
        self.assertEqual([s.value(f"Level of character {n}") for n in range(1, 5)], ["1"] * 4)
        self.assertEqual((s.value("Count of group 1"), s.value("CR of group 1")), ("1", "1"))
        # 300 for the party of four: 75 each.
        self.assertEqual(s.rows(), [["300", "75", "75", ""]] * 4)
        self.assertEqual(s.total(), "300")
        self.assertEqual(s.placeholder("XP of character 1"), "0")
        self.assertEqual(self.b.js(
            "return document.querySelector('meta[http-equiv=Content-Security-Policy]').content"),
            CSP)
        self.assert_clean_log()
        # The installed app offers the sheet among its shortcuts.
        shortcuts = self.b.driver.execute_async_script(
            "const done = arguments[0]; fetch(document.querySelector('link[rel=manifest]').href)"
            ".then(r => r.json()).then(m => done(m.shortcuts.map(s => [s.name, s.url])),"
            " e => done(String(e)))")
        self.assertEqual(shortcuts, [["Party sheet", "./party.html"]])
        self.b.driver.find_element("link text", "Calculator").click()
        self.b.until(lambda: self.b.js("return !!document.getElementById('Button1')"),
                     "the calculator")
        self.b.driver.find_element("link text", "Party sheet").click()
        self.b.until(lambda: self.b.js("return !!document.getElementById('characters')"),
                     "the sheet")

    # Catches a wrong sum over groups, a share that rounds, an absent character counted, the
    # threshold not used for an empty XP, or the level reached not shown.
    def test_mixed_rows(self):
        s = self.sheet
        # Level 5 against 4 × CR 1, 1 × CR 2 and 1 × CR 0.33: 4·282 + 600 + 48 = 1776; level 8:
        # 4·12 + 438 + 1 = 487. Three present: 592 and 162 (487 / 3 truncated).
        for n, (name, level, xp) in enumerate((("Aria", "5", "14500"), ("Bo", "5", ""),
                                               ("Cyd", "8", "28000"), ("Dex", "3", "")), 1):
            s.fill(f"Name of character {n}", name)
            s.fill(f"Level of {name}", level)
            if xp:
                s.fill(f"XP of {name}", xp)
        s.press(s.field("Dex is present"))
        s.fill("Count of group 1", "4")
        s.press("#add-group")
        s.fill("CR of group 2", "2")
        s.press("#add-group")
        s.fill("CR of group 3", "0.33")
        self.assertEqual(s.rows(), [["1776", "592", "15092", "level 6"],
                                    ["1776", "592", "10592", ""],
                                    ["487", "162", "28162", ""],
                                    ["", "absent", "", ""]])
        self.assertEqual(s.placeholder("XP of Bo"), "10000")
        self.assertEqual(s.total(), "1346")
        self.shot("party-mixed")

    # Catches the one-level rule not applied, not said, or its switch not kept.
    def test_one_level_per_award(self):
        s = self.sheet
        for n in (2, 3, 4):
            s.press(s.field(f"Character {n} is present"))
        # 3 × 1362 = 4086 XP reaches level 3; the rule stops it at 2999, level 2.
        s.fill("Count of group 1", "3")
        s.fill("CR of group 1", "4")
        self.assertEqual(s.rows()[0], ["4086", "4086", "2999", "level 2, one level per award"])
        s.press("#cap")
        self.assertEqual(s.rows()[0], ["4086", "4086", "4086", "level 3"])
        s.open()
        self.assertFalse(self.b.js("return document.getElementById('cap').checked"))

    # Catches an award that adds the wrong amounts, awards twice, or an undo that does not take
    # back exactly what was added, before and after a reload.
    def test_award_and_undo(self):
        s = self.sheet
        s.fill("XP of character 1", "900")
        s.fill("Level of character 2", "2")
        s.press(s.field("Character 4 is present"))
        s.press("#award")
        # 300 among three: 100 each; 900 + 100 reaches level 2.
        self.assertEqual([s.value(f"XP of character {n}") for n in range(1, 5)],
                         ["1000", "1100", "100", ""])
        self.assertEqual([s.value(f"Level of character {n}") for n in range(1, 5)],
                         ["2", "2", "1", "1"])
        self.assertEqual(s.text("#done"), "Awarded 100 each to 3 characters")
        self.assertFalse(s.awardable())
        # A second tap, by mouse or by a script's click, awards nothing more.
        s.press("#award")
        self.b.js("document.getElementById('award').click()")
        self.assertEqual(s.value("XP of character 1"), "1000")
        s.open()
        self.assertFalse(s.awardable(), "awardable again after a reload")
        self.assertEqual(s.value("XP of character 1"), "1000")
        s.press("#undo")
        self.assertEqual([s.value(f"XP of character {n}") for n in range(1, 5)],
                         ["900", "", "", ""])
        self.assertEqual([s.value(f"Level of character {n}") for n in range(1, 5)],
                         ["1", "2", "1", "1"])
        self.assertTrue(s.awardable())
        s.open()
        self.assertEqual(s.value("XP of character 1"), "900")
        self.assertTrue(self.b.js("return document.getElementById('undo').hidden"))

    # Catches a refusal that flashes while typing, one that never shows, a message not cut in
    # its row or not whole in its description, and Award available while a share fails.
    def test_refused_cr(self):
        s = self.sheet
        s.fill("CR of group 1", "-")
        self.assertEqual(s.text("#groups .refusal"), "")
        self.assertFalse(s.awardable())
        s.fill("CR of group 1", "-5")
        self.assertEqual(s.text("#groups .refusal"), "")
        self.assertEqual(s.rows()[0], ["1", "0", "0", ""])
        long = "x" * 300
        s.fill("CR of group 1", "")
        self.b.insert(long)
        s.settled()
        shown = s.text("#groups .refusal")
        self.assertTrue(shown.startswith("'xxx") and shown.endswith("…") and len(shown) <= 101,
                        shown)
        self.assertEqual(self.b.js(
            "const f = document.querySelector('[aria-label=\"CR of group 1\"]');"
            " return document.getElementById(f.getAttribute('aria-describedby')).textContent"),
            refusal(long))
        self.assertEqual(s.rows()[0][1:], ["", "", ""])
        self.assertTrue(s.rows()[0][0].startswith("'xxx"))
        self.assertEqual(s.total(), "")
        self.assertFalse(s.awardable())
        self.assertEqual(s.spoken()[:20], "CR of group 1: 'xxxx")

    # Catches an announcement made at every key, none after the pause, or the wrong words.
    def test_announcements(self):
        s = self.sheet
        s.fill("Count of group 1", "4")
        self.assertEqual(s.spoken(), "")
        s.settled()
        self.assertEqual(s.spoken(), "4 characters, 300 each")
        # Level 8 against 4 × CR 1: 4 · 12 = 48, 12 each; the XP starts at level 8's 28000.
        s.fill("Level of character 2", "8")
        s.settled()
        self.assertEqual(s.spoken(), "Character 2: share 12, new XP 28012")
        s.fill("XP of character 1", "800")
        s.settled()
        self.assertEqual(s.spoken(), "Character 1: share 300, new XP 1100, level 2")
        s.fill("CR of group 1", "1")
        s.settled()
        self.assertEqual(s.spoken(), "shares 12 to 300; 1 reaches a new level")

    # Catches Tab out of a row's order, Enter that adds no row or one elsewhere, the limits
    # not held, and a removal whose undo does not bring the row back where it was.
    def test_rows_by_keyboard(self):
        s = self.sheet
        self.b.js("document.querySelector(arguments[0]).focus()", s.field("Name of character 1"))
        order = [s.focused()]
        for _ in range(5):
            s.tab()
            order.append(s.focused())
        self.assertEqual(order, ["Name of character 1", "Level of character 1",
                                 "XP of character 1", "Character 1 is present",
                                 "Remove character 1", "Name of character 2"])
        s.fill("Name of character 2", "Bo")
        self.b.js("document.querySelector(arguments[0]).focus()", s.field("Bo is present"))
        self.b.key("Enter", "Enter", 13, text="\r")
        self.assertEqual(s.count("characters"), 5)
        self.assertEqual(s.focused(), "Name of character 3")
        self.b.js("document.querySelector(arguments[0]).focus()", s.field("CR of group 1"))
        self.b.key("Enter", "Enter", 13, text="\r")
        self.assertEqual((s.count("groups"), s.focused()), (2, "Count of group 2"))
        s.press(s.field("Remove Bo"))
        self.assertEqual(s.count("characters"), 4)
        self.assertEqual(s.focused(), "Remove character 2")
        self.assertEqual(s.text("#done"), "Removed Bo.")
        s.press("#undo")
        self.assertEqual(s.value("Name of character 2"), "Bo")
        self.assertEqual(s.count("characters"), 5)
        # The last row stays.
        s.press(s.field("Remove group 2"))
        self.assertEqual(s.count("groups"), 1)
        self.assertEqual(s.focused(), "Count of group 1")
        self.assertTrue(self.b.js("return document.querySelector(arguments[0]).disabled",
                                  s.field("Remove group 1")))

    # Catches a cell that takes what its filter refuses, or leaves without the core's rewrite.
    def test_cells(self):
        s = self.sheet
        self.b.cdp("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                "clipboardSanitizedWrite"],
                                                "origin": self.server.url.rstrip("/")})
        cases = [("Level of character 1", "150", False, "150", "99"),
                 ("Level of character 1", "0", False, "0", "1"),
                 ("XP of character 1", "12a5", False, "125", "125"),
                 ("XP of character 1", "007", False, "007", "7"),
                 ("XP of character 1", "1 000 xp", True, "1000", "1000"),
                 ("Count of group 1", "4x", False, "4", "4")]
        for name, text, paste, typed, left in cases:
            with self.subTest(name=name, text=text, paste=paste):
                if paste:
                    self.b.driver.execute_async_script(
                        "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text)
                    s.fill(name, "")
                    self.b.cdp("Input.dispatchKeyEvent", {
                        "type": "keyDown", "key": "v", "code": "KeyV",
                        "windowsVirtualKeyCode": 86, "modifiers": 2, "commands": ["paste"]})
                    self.b.cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": "v",
                                                          "code": "KeyV", "modifiers": 2})
                else:
                    s.fill(name, text)
                self.assertEqual(s.value(name), typed)
                s.tab()
                self.assertEqual(s.value(name), left)
        self.b.js("document.querySelector(arguments[0]).focus()", s.field("Count of group 1"))
        self.b.key("ArrowUp", keycode=38)
        self.assertEqual(s.value("Count of group 1"), "5")

    # Catches markup in a name that is parsed, a refused character that gets in, or a name
    # that does not reach its row's field names.
    def test_names(self):
        s = self.sheet
        name = "<img src=x onerror=\"document.title='pwned'\">"
        s.fill("Name of character 1", "")
        self.b.insert(name)
        self.assertEqual(s.value("Name of character 1"), name)
        self.assertTrue(self.b.js("return [...document.querySelectorAll('[aria-label]')]"
                                  ".some(e => e.getAttribute('aria-label') === arguments[0])",
                                  f"Level of {name}"))
        # Typed as an editing command types it, with what the protocol cannot carry.
        self.b.js("document.execCommand('insertText', false, 'a\\u0000\\u0007\\ud800b')")
        name += "ab"
        self.assertEqual(s.value("Name of character 1"), name)
        self.b.js("document.querySelector(arguments[0]).value = 'A'.repeat(150);"
                  " document.querySelector(arguments[0]).dispatchEvent(new InputEvent('input',"
                  " {bubbles: true, inputType: 'insertFromPaste'}))", s.field("Name of character 1"))
        self.assertEqual(s.value("Name of character 1"), "A" * 100)
        s.fill("Name of character 2", name)
        s.settled()
        self.assertEqual(self.b.driver.title, "Party sheet · Wyrmtally for D&D")
        self.assertEqual(self.b.js("return document.querySelectorAll('img').length"), 0)

    # Catches a sheet not kept across a reload, or not opened offline.
    def test_kept_across_reload_and_offline(self):
        server = Server(SITE)
        browser = Browser()
        try:
            s = Sheet(browser, server.url).open()
            browser.until_kept()
            s.fill("Name of character 1", "Aria")
            s.fill("Level of Aria", "7")
            s.fill("CR of group 1", "3.5")
            server.stop()
            s.open()
            self.assertEqual((s.value("Name of character 1"), s.value("Level of Aria"),
                              s.value("CR of group 1")), ("Aria", "7", "3.5"))
            s.fill("XP of Aria", "21000")
            s.open()
            self.assertEqual(s.value("XP of Aria"), "21000")
        finally:
            browser.quit()

    # Catches a damaged copy overwritten or not set aside, a newer copy written over, or a
    # full storage that stops the sheet.
    def test_damaged_newer_and_full(self):
        s = self.sheet
        damaged = '{"format":"wyrmtally-party-sheet","version":1,"characters":['
        s.keep(damaged)
        self.assertIn("could not be read", s.text("#keeping"))
        aside = self.b.js("return Object.keys(localStorage).filter(k =>"
                          " k.startsWith('wyrmtally-party-damaged-'))")
        self.assertEqual(len(aside), 1)
        self.assertEqual(self.b.js("return localStorage.getItem(arguments[0])", aside[0]),
                         damaged)
        self.assertEqual(s.count("characters"), 4)
        s.fill("Level of character 1", "3")
        self.assertEqual(self.b.js("return localStorage.getItem(arguments[0])", aside[0]),
                         damaged)

        newer = sheet_text([character("Aria", "5")], [group()], version=2)
        s.keep(newer)
        self.assertIn("Reload to use the newer version", s.text("#keeping"))
        self.assertTrue(self.b.js("return [...document.querySelectorAll('#characters input,"
                                  " #award, #add-character, #clear')].every(e => e.disabled)"))
        self.b.js("document.getElementById('add-character').click();"
                  " document.getElementById('clear').click()")
        self.assertEqual(s.stored(), newer)

        s.keep(sheet_text([character("Aria")], [group()]))
        self.b.js("localStorage.setItem('filler-0', 'x'); let n = 1, size = 1 << 20;"
                  " while (size > 16) { try { localStorage.setItem('filler-' + n++,"
                  " 'x'.repeat(size)); } catch { size >>= 1; } }")
        long = "Aria, the longest-named hero of the realm"
        s.fill("Name of character 1", long)
        self.b.until(lambda: "can’t be kept" in s.text("#keeping"), "the full storage's line")
        self.assertEqual(s.value("Name of character 1"), long)
        self.assertEqual(s.rows()[0][1], "300")
        self.b.js("Object.keys(localStorage).filter(k => k.startsWith('filler-'))"
                  ".forEach(k => localStorage.removeItem(k))")
        s.fill("Name of character 1", "Aria")
        # The write follows the frame that shows the edit, so a loaded machine may lag it.
        self.b.until(lambda: s.text("#keeping") == "", "the full storage's line cleared")

    # Catches a change in one tab that the other does not show, or a cell being typed in that
    # another tab's change takes away.
    def test_two_tabs(self):
        s = self.sheet
        first = self.b.driver.current_window_handle
        self.b.driver.switch_to.new_window("tab")
        other = Sheet(self.b, self.server.url).open()
        other.fill("Name of character 1", "Aria")
        other.fill("Level of Aria", "4")
        self.b.driver.switch_to.window(first)
        self.b.until(lambda: s.value("Name of character 1") == "Aria", "the other tab's name")
        self.assertEqual(s.value("Level of Aria"), "4")
        # Typing here while the other tab adds a row: both are kept.
        s.fill("XP of Aria", "7000")
        self.b.driver.switch_to.window(self.b.driver.window_handles[-1])
        self.b.until(lambda: other.value("XP of Aria") == "7000", "this tab's XP there")
        other.press("#add-character")
        self.b.driver.switch_to.window(first)
        self.b.until(lambda: s.count("characters") == 5, "the added row")
        self.assertEqual(s.value("XP of Aria"), "7000")
        # A write made without this tab's last one in view is said, with an undo.
        self.b.js("const old = localStorage.getItem(arguments[0]);"
                  " const text = old.replace('\"level\":\"4\"', '\"level\":\"9\"');"
                  " localStorage.setItem(arguments[0], text);"
                  " dispatchEvent(new StorageEvent('storage', {key: arguments[0],"
                  " oldValue: 'another', newValue: text, storageArea: localStorage}))", KEY)
        self.assertEqual(s.value("Level of Aria"), "9")
        self.assertIn("Another tab changed this sheet", s.text("#done"))
        s.press("#undo")
        self.assertEqual(s.value("Level of Aria"), "4")
        self.b.driver.switch_to.window(self.b.driver.window_handles[-1])
        self.b.driver.close()
        self.b.driver.switch_to.window(first)

    # Catches a clear without a question, or one that cannot be undone.
    def test_clear(self):
        s = self.sheet
        s.fill("Name of character 1", "Aria")
        s.press("#clear")
        self.assertTrue(self.b.js("return document.getElementById('clear-box').open"))
        self.b.key("Escape", keycode=27)
        self.assertEqual(s.value("Name of character 1"), "Aria")
        s.press("#clear")
        s.press("#clear-yes")
        self.assertEqual(s.value("Name of character 1"), "")
        self.assertEqual(s.text("#done"), "The sheet is cleared.")
        s.press("#undo")
        self.assertEqual(s.value("Name of character 1"), "Aria")

    # Catches an export that does not read back, an import that changes anything when the file
    # is damaged, or a CR read with the separator of the page in place of its own.
    def test_export_and_import(self):
        s = self.sheet
        folder = tempfile.mkdtemp(prefix="wyrmtally-downloads-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.b.cdp("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        s.fill("Name of character 1", "Ærwyn ☃")
        s.fill("CR of group 1", "2")
        s.press("#export")
        path = self.b.until(lambda: [os.path.join(folder, n) for n in os.listdir(folder)
                                     if n.endswith(".json")], "the exported file")[0]
        self.b.until(lambda: os.path.getsize(path) > 0, "the file written")
        with open(path, "rb") as f:
            exported = f.read()
        self.assertTrue(all(b < 128 for b in exported), "the file is not pure ASCII")
        self.assertEqual(json.loads(exported)["characters"][0]["name"], "Ærwyn ☃")
        chooser = self.b.driver.find_element("id", "import-file")

        def choose(name, data):
            file = os.path.join(folder, name)
            with open(file, "wb") as f:
                f.write(data)
            chooser.send_keys(file)

        s.press("#clear")
        s.press("#clear-yes")
        choose("back.json", exported)
        self.b.until(lambda: s.value("Name of character 1") == "Ærwyn ☃", "the import")
        self.assertEqual(s.rows()[0][0], "600")
        before = s.stored()
        choose("broken.json", exported[: len(exported) // 2])
        self.b.until(lambda: "Nothing was changed" in s.text("#moved"), "the refusal")
        self.assertIn("broken.json", s.text("#moved"))
        self.assertEqual(s.stored(), before)
        # A German sheet's "0,5" reads as 0.5 where the separator is ".".
        choose("german.json", sheet_text([character("Anna", "1")],
                                         [group("1", "0,5", ",")]).encode())
        self.b.until(lambda: s.value("Name of character 1") == "Anna", "the German sheet")
        self.assertEqual(s.value("CR of group 1"), "0,5")
        self.assertEqual(s.rows(), [["150", "150", "150", ""]])
        # Typed again here, the text is read with this page's separator.
        s.fill("CR of group 1", "0,5")
        s.settled()
        self.assertEqual(s.text("#groups .refusal"), refusal("0,5"))
        # A file dropped on the page imports as Import does.
        x, y = self.b.center("h1")
        drag = {"items": [], "files": [os.path.join(folder, "back.json")],
                "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.b.cdp("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": drag})
        self.b.until(lambda: s.value("Name of character 1") == "Ærwyn ☃", "the dropped file")

    # Catches a summary for the chat that misses a character's share, total or level.
    def test_copy(self):
        s = self.sheet
        self.b.cdp("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                                "clipboardSanitizedWrite"],
                                                "origin": self.server.url.rstrip("/")})
        s.fill("Name of character 1", "Aria")
        s.fill("XP of Aria", "950")
        s.press(s.field("Character 4 is present"))
        s.press("#copy")
        copied = self.b.driver.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done,"
            " e => done(String(e)))")
        self.assertEqual(copied, "Encounter: 1 at CR 1\n"
                                 "Aria, level 1: share 100, new total 1050, reaches level 2\n"
                                 "Character 2, level 1: share 100, new total 100\n"
                                 "Character 3, level 1: share 100, new total 100\n"
                                 "Character 4, level 1: absent\n"
                                 "Total awarded: 300\n")

    # Catches a violation of the accessibility rules axe-core knows, on the sheet new, with a
    # refused CR, and full.
    def test_axe(self):
        if not os.path.exists(AXE):
            self.fail("axe-core is missing: run npm ci in tests/web")
        page = Page(self.b)
        self.assertEqual(page.axe(), [])
        self.sheet.fill("CR of group 1", "x")
        self.sheet.settled()
        self.assertEqual(page.axe(), [])
        self.sheet.keep(full_sheet())
        self.assertEqual(page.axe(), [])


def full_sheet(seed=7):
    rng = random.Random(seed)
    return sheet_text([character(f"Hero {n}", str(rng.randint(1, 20)), str(rng.randint(0, 10**6)))
                       for n in range(1, 100)],
                      [group(str(rng.randint(1, 99)), rng.choice(["0.33", "1", "2.5", "7", "13"]))
                       for _ in range(99)])


class IdentityTest(unittest.TestCase):
    # Catches a uniform sheet whose encounter or share is not the calculator's Total XP and For
    # each, errors included, read in the same browser.
    def test_uniform_sheets_are_the_calculator(self):
        server = Server(SITE)
        browser = Browser()
        try:
            browser.open(server.url)
            calculator = browser.driver.current_window_handle
            browser.driver.switch_to.new_window("tab")
            sheet_tab = browser.driver.current_window_handle
            sheet = Sheet(browser, server.url)
            rng = random.Random(34)
            cases = [(4, 5, 1, "5"), (7, 1, 2, "1"), (1, 1, 99, "107"), (2, 1, 99, "108"),
                     (3, 20, 5, "x"), (1, 1, 1, "1e40"), (99, 99, 99, "0.33")]
            cases += [(rng.randint(1, 99), rng.randint(1, 99), rng.randint(1, 99),
                       rng.choice(["0.125", "1", "3.3", "9", "17.5", "40", "-2"]))
                      for _ in range(6)]
            for party, level, monsters, cr in cases:
                with self.subTest(party=party, level=level, monsters=monsters, cr=cr):
                    browser.driver.switch_to.window(calculator)
                    page = Page(browser)
                    for field, text in zip(("CSpinEdit1", "CSpinEdit2", "CSpinEdit3", "Edit1"),
                                           (str(party), str(level), str(monsters), cr)):
                        page.fill(field, text)
                    browser.js("announcement.textContent = ''")
                    page.press("#Button1")
                    browser.until(lambda: browser.box() or browser.announcement(), "Generate")
                    error = browser.box()
                    want = ["", ""] if error else page.panels()
                    if error:
                        page.close_box()
                    browser.driver.switch_to.window(sheet_tab)
                    sheet.keep(sheet_text([character(level=str(level))] * party,
                                          [group(str(monsters), cr)]))
                    rows = sheet.rows()
                    if error:
                        self.assertEqual({row[0] for row in rows}, {error})
                        self.assertEqual({tuple(row[1:]) for row in rows}, {("", "", "")})
                    else:
                        self.assertEqual({tuple(row[:2]) for row in rows}, {tuple(want)})
        finally:
            browser.quit()
            server.stop()


class FullSheetTest(unittest.TestCase):
    # Catches a full sheet that is slow to show an edit, a page that scrolls sideways or has
    # targets too small for a finger at 320 px, or a step that a tap cannot work.
    def test_full_sheet_narrow_with_touch(self):
        server = Server(SITE)
        browser = Browser(width=320, height=640, scale=2, mobile=True)
        try:
            s = Sheet(browser, server.url)
            browser.driver.get(server.url + "party.html")
            s.keep(full_sheet())
            self.assertEqual((s.count("characters"), s.count("groups")), (99, 99))
            self.assertLessEqual(browser.js("return document.documentElement.scrollWidth"), 320)
            small = browser.js(
                "return [...document.querySelectorAll('input:not([type=file]), button')]"
                ".filter(e => e.checkVisibility({contentVisibilityAuto: true})).map(e => { const r ="
                " e.getBoundingClientRect(); return [e.getAttribute('aria-label') || e.id ||"
                " e.textContent, r.width, r.height]; }).filter(([, w, h]) => Math.min(w, h) < 44)")
            self.assertEqual(small, [])
            before = s.rows()[0]
            s.press(s.field("Increase Level of Hero 1"), touch=True)
            self.assertNotEqual(s.rows()[0], before)
            s.fill("CR of group 1", "20", touch=True)
            s.fill("Level of Hero 2", "20", touch=True)
            browser.driver.save_screenshot(os.path.join(SHOTS, "party-full-320.png"))
            s.press("#award", touch=True)
            self.assertTrue(s.text("#done").startswith("Awarded"))
        finally:
            browser.quit()
            server.stop()

    # Catches a layout that breaks at a phone's or a desktop's size, light or dark.
    def test_sizes(self):
        server = Server(SITE)
        browser = Browser()
        try:
            for width, height, scale, mobile in ((320, 640, 2, True), (390, 844, 3, True),
                                                 (1280, 900, 1, False)):
                for scheme in ("light", "dark"):
                    browser.cdp("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": scale,
                                 "mobile": mobile})
                    browser.cdp("Emulation.setTouchEmulationEnabled",
                                {"enabled": mobile, "maxTouchPoints": 5})
                    browser.cdp("Emulation.setEmulatedMedia", {"features": [
                        {"name": "prefers-color-scheme", "value": scheme}]})
                    Sheet(browser, server.url).open()
                    with self.subTest(width=width, scheme=scheme):
                        self.assertLessEqual(
                            browser.js("return document.documentElement.scrollWidth"), width)
                    browser.driver.save_screenshot(
                        os.path.join(SHOTS, f"party-{width}x{height}-{scheme}.png"))
        finally:
            browser.quit()
            server.stop()


def main():
    global SITE, SHOTS
    if "--list" in sys.argv[1:]:
        loader = unittest.TestLoader()
        for suite in loader.loadTestsFromModule(sys.modules[__name__]):
            for test in suite:
                print(test.id().split(".", 1)[1])
        return 0
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    SITE = os.path.abspath(sys.argv[1])
    SHOTS = os.path.join(os.path.dirname(SITE), "test-shots")
    os.makedirs(SHOTS, exist_ok=True)
    program = unittest.main(argv=[sys.argv[0], *sys.argv[2:]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
