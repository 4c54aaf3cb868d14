#!/usr/bin/python3
"""atspi_in_view.py APP CAPTION FIELD

Reads the running program APP through AT-SPI as a screen reader does: the entry field named FIELD
(text, password text or combo box) of its top-level window named CAPTION must lie inside that
window's area on the screen, where a clerk sees it. Prints what differs and exits 1."""
import sys

import pyatspi

from atspi_form import FIELD_ROLES, find


def field_named(node, name):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() in FIELD_ROLES and child.name == name:
            return child
        found = field_named(child, name)
        if found is not None:
            return found
    return None


def main(app_name, caption, name):
    app = find(lambda a: a.name == app_name, lambda: pyatspi.Registry.getDesktop(0))
    window = app and find(lambda w: w.name == caption, lambda: app)
    if window is None:
        print(f"atspi: {app_name} has no window {caption!r}")
        return 1
    field = field_named(window, name)
    if field is None:
        print(f"atspi: {caption!r} has no field {name!r}")
        return 1
    w = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    f = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inside = (f.x >= w.x and f.y >= w.y and f.x + f.width <= w.x + w.width
              and f.y + f.height <= w.y + w.height)
    if not inside:
        print(f"atspi: {name!r} at {f.x},{f.y} {f.width}x{f.height} lies outside its window "
              f"at {w.x},{w.y} {w.width}x{w.height}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
