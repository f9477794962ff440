"""The window's design as every test knows it: tests/window_texts.json, by control name.

"texts": the application's title (every error box's caption), the window's title, and each
label's and the button's caption, hint lines included, exactly as shown. "places": left, top,
width and height in pixels at 100%: of each control in the window's client area, and for
Form1 its outer frame's left and top with the size of its client area. A label's width is the
designed face's. One test holds the window's form description to it (tests/window_texts_test),
one the page's (tests/web/page_test.py); every other test takes its words and points from here.
"""

import json
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_texts.json")
# As a failure names it.
SHOWN_TABLE = "tests/window_texts.json"

with open(TABLE, encoding="utf-8") as _table:
    _design = json.load(_table)

TEXTS = _design["texts"]
PLACES = {name: tuple(place) for name, place in _design["places"].items()}


def results_said(total, each):
    """What a screen reader is told after Generate: each result after the caption over it."""
    return f"{TEXTS['Label7']} {total}, {TEXTS['Label8']} {each}"
