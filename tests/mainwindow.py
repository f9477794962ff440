"""What the app-level tests and the benchmarks know of the program's window, in one place.

Points are relative to the main window at 100%, where a click lands without a window manager.
"""

from windowtexts import PLACES, TEXTS
from xsession import Failure, wait_until

CAPTION = TEXTS["Form1"]
# The application's title: every error box's caption, and its name on the accessibility bus.
BOX_CAPTION = APP_NAME = TEXTS["Application"]
PLACE, SIZE = PLACES["Form1"][:2], PLACES["Form1"][2:]
WM_CLASS = ["wyrmtally", "Wyrmtally"]


def centre(name):
    left, top, width, height = PLACES[name]
    return (left + width // 2, top + height // 2)


# Inside the party-size field's text: a click there gives the window the keyboard focus.
FIRST_FIELD = (PLACES["CSpinEdit1"][0] + 12, centre("CSpinEdit1")[1])
GENERATE = centre("Button1")
# Inside each field, where a click lands in its text and clear of its arrow buttons.
PARTY, LEVEL, MONSTERS, RATING = map(centre, ("CSpinEdit1", "CSpinEdit2", "CSpinEdit3", "Edit1"))
# The upper half of Party level's arrow buttons, at the field's right edge.
LEVEL_UP_ARROW = (PLACES["CSpinEdit2"][0] + PLACES["CSpinEdit2"][2] - 9,
                  PLACES["CSpinEdit2"][1] + 5)

# The fields in tab order, from Party size, with their AT-SPI roles by pyatspi's constant
# names (AT-SPI renames roles between versions, their values stay); Generate comes next.
FIELDS = [("Party size", "ROLE_SPIN_BUTTON"), ("Party level", "ROLE_SPIN_BUTTON"),
          ("Monster count", "ROLE_SPIN_BUTTON"), ("Challenge rating", "ROLE_TEXT")]
GENERATE_NAME = TEXTS["Button1"]
# The result panels by the labels that name them.
PANEL_LABELS = [TEXTS["Label7"], TEXTS["Label8"]]


def panels_reading(total, each):
    """The panels, as tests/atspitree.py's panels() reads them, showing `total` and `each`."""
    return dict(zip(PANEL_LABELS, (total, each)))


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
