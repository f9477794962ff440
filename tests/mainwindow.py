"""What the app-level tests and the benchmarks know of the program's window, in one place.

Points are relative to the main window at 100%, where a click lands without a window manager.
"""

import json
import os

from xsession import Failure, wait_until

# The designed texts, by control name, shared with the widget and browser tests.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_texts.json"),
          encoding="utf-8") as texts_file:
    TEXTS = json.load(texts_file)

CAPTION = TEXTS["Form1"]
# The application's title: every error box's caption, and its name on the accessibility bus.
BOX_CAPTION = APP_NAME = TEXTS["Application"]
PLACE = (388, 336)
SIZE = (284, 147)
WM_CLASS = ["wyrmtally", "Wyrmtally"]

# Inside the party-size field's text: a click there gives the window the keyboard focus.
FIRST_FIELD = (36, 35)
GENERATE = (76, 116)
# Inside each field, where a click lands in its text and clear of its arrow buttons.
PARTY, LEVEL, MONSTERS, RATING = (44, 35), (108, 35), (44, 83), (108, 82)
# The upper half of Party level's arrow buttons, at the field's right edge.
LEVEL_UP_ARROW = (120, 29)

# The fields in tab order, from Party size, with their AT-SPI roles by pyatspi's constant
# names (AT-SPI renames roles between versions, their values stay); Generate comes next.
FIELDS = [("Party size", "ROLE_SPIN_BUTTON"), ("Party level", "ROLE_SPIN_BUTTON"),
          ("Monster count", "ROLE_SPIN_BUTTON"), ("Challenge rating", "ROLE_TEXT")]
GENERATE_NAME = TEXTS["Button1"]
# The result panels by the labels that name them.
PANEL_LABELS = [TEXTS["Label7"], TEXTS["Label8"]]
# The captions a screen reader finds: each field's short caption and the panels' labels;
# the block captions are hidden.
CAPTIONS = sorted([name for name, _ in FIELDS] + PANEL_LABELS +
                  [TEXTS["Label9"], TEXTS["Label10"]])


def main_window(x, program):
    """The one mapped window captioned CAPTION, once there is one."""
    windows = wait_until(f"window captioned {CAPTION!r}", lambda: x.visible_windows(CAPTION),
                         program)
    if len(windows) != 1:
        raise Failure(f"{len(windows)} windows captioned {CAPTION!r}, expected one")
    return windows[0]
