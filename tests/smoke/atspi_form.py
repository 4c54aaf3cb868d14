#!/usr/bin/python3
"""atspi_form.py APP CAPTION ROLE [description:TEXT] [FIELD_ROLE:NAME ...]

Reads the running program APP through AT-SPI (pyatspi, Debian's python3-pyatspi) as a screen
reader does: its top-level window named CAPTION must have the role ROLE (and the description TEXT
when given), and its entry fields (text, password text, combo box; a combo box's own text line
and list are parts of it) must be exactly the FIELD_ROLE:NAME pairs given, in any order. Prints
what differs and exits 1."""
import sys
import time

import pyatspi

WAIT_SECONDS = 60
FIELD_ROLES = {"text", "password text", "combo box"}


def find(predicate, children_of):
    for _ in range(WAIT_SECONDS * 10):
        for child in children_of():
            if child is not None and predicate(child):
                return child
        time.sleep(0.1)
    return None


def fields(node, inside_combo=False):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        if role in FIELD_ROLES and not inside_combo:
            yield role, child.name
        yield from fields(child, inside_combo or role == "combo box")


def main(app_name, caption, role, *expected):
    app = find(lambda a: a.name == app_name, lambda: pyatspi.Registry.getDesktop(0))
    if app is None:
        print(f"atspi: no application {app_name!r} on the accessibility bus")
        return 1
    window = find(lambda w: w.name == caption, lambda: app)
    if window is None:
        print(f"atspi: {app_name} has no window {caption!r}: {[w.name for w in app if w]}")
        return 1
    failed = False
    if window.getRoleName() != role:
        print(f"atspi: {caption!r} has the role {window.getRoleName()!r}, not {role!r}")
        failed = True
    descriptions = [pair.split(":", 1)[1] for pair in expected if pair.startswith("description:")]
    expected = [pair for pair in expected if not pair.startswith("description:")]
    if descriptions and window.description != descriptions[0]:
        print(f"atspi: {caption!r} has the description {window.description!r}, "
              f"not {descriptions[0]!r}")
        failed = True
    seen = sorted(fields(window))
    wanted = sorted(tuple(pair.split(":", 1)) for pair in expected)
    if seen != wanted:
        print("atspi: fields not expected: " + repr(sorted(set(seen) - set(wanted))))
        print("atspi: fields missing: " + repr(sorted(set(wanted) - set(seen))))
        if len(seen) != len(set(seen)):
            print("atspi: some fields share a name: " + repr(seen))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
