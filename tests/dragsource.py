#!/usr/bin/python3
"""Another program's window to drag text from, as a user drags it from an editor: GTK 3, through
Debian's python3-gi, so the drop crosses the X drag-and-drop protocol between two toolkits.

Usage: dragsource.py TEXT X Y

Shows a window titled "drag source" at (X, Y) whose whole area offers TEXT as a text drag.
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

TITLE = "drag source"


def main():
    text, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    window = Gtk.Window(title=TITLE)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=f"drag {text!r}"))
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_text_targets()
    area.connect("drag-data-get",
                 lambda _widget, _context, data, _info, _time: data.set_text(text, -1))
    window.add(area)
    window.set_default_size(160, 60)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
