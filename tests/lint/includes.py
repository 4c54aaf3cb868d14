#!/usr/bin/env python3
"""includes.py SOURCE_DIR QT_HEADERS_DIR: the layers' includes against ARCHITECTURE.md.

The table "Layers and what may include what" of ARCHITECTURE.md is read as it stands: a file of a
layer includes headers of its own folder and of the layers in its "May include" column only; a
layer whose "Links" column says "QtCore only" includes no header of another Qt module, "never Qt
Widgets" none of QtWidgets, "never ODBC" no ODBC header. Besides: the ODBC headers (sql.h and its
kin) stay inside platform/db, where the layer's Odbc.h and ComponentSupport.h stay too (tests and
benchmarks that call ODBC themselves may include sql.h, never those two); our headers are included from the root by their
folder; a form's generated ui_NAME.h and moc_NAME.cpp are included by its NAME.cpp alone (the
benchmarks generate plain headers of the same names from copies of the .ui files). Inside
the windowing layer the controls and dialogs sit below the forms and the application: no file
of platform/ui but theirs and what screen readers see of them includes Forms.h or
Application.h, and the combo box's item store includes no Qt Widgets header.
Prints one line per breach and exits 1 when there is any."""

import pathlib
import re
import subprocess
import sys

SHORT = {
    "core": "platform/core",
    "db": "platform/db",
    "ui": "platform/ui",
    "data": "data",
    "forms": "forms",
}
# Folders of ours that are not layers of the table: their files may include any layer.
OTHERS = ("tests", "bench", "fuzz")
ODBC_HEADERS = {"sql.h", "sqlext.h", "sqltypes.h", "sqlucode.h", "odbcinst.h"}
ODBC_LAYER_HEADER = "platform/db/Odbc.h"
# What the engine's components share, for their own files only.
COMPONENT_SUPPORT_HEADER = "platform/db/ComponentSupport.h"
FORMS_HEADERS = {"platform/ui/Forms.h", "platform/ui/Application.h"}
# The files of platform/ui above its controls and dialogs: the only ones that include Forms.h or
# Application.h.
ABOVE_CONTROLS = {"platform/ui/Forms.h", "platform/ui/Forms.cpp", "platform/ui/Application.h",
                  "platform/ui/Application.cpp", "platform/ui/Accessibility.cpp"}
# Files of platform/ui without widgets.
WITHOUT_WIDGETS = ("platform/ui/ComboItems.",)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_table(source):
    """{folder: (allowed folders, links text)} from ARCHITECTURE.md's layer table."""
    text = (source / "ARCHITECTURE.md").read_text(encoding="utf-8")
    section = text.split("## Layers and what may include what", 1)
    if len(section) != 2:
        sys.exit("ARCHITECTURE.md has no section 'Layers and what may include what'")
    layers = {}
    for line in section[1].splitlines():
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0].startswith("`"):
            continue
        folders = [f.strip("/") for f in re.findall(r"`([^`]+)`", cells[0])]
        allowed = set()
        if cells[2] != "nothing of ours":
            for name in (n.strip() for n in cells[2].split(",")):
                if name not in SHORT:
                    sys.exit(f"ARCHITECTURE.md: unknown layer '{name}' in the row of {cells[0]}")
                allowed.add(SHORT[name])
        for folder in folders:
            layers[folder] = (allowed, cells[3])
    if len(layers) < 5:
        sys.exit("ARCHITECTURE.md's layer table was not found whole")
    return layers


def qt_module(header, qt_dir):
    """The Qt module a <QName> or <QtModule/QName> header comes from, or None."""
    if "/" in header:
        module = header.split("/", 1)[0]
        return module if module.startswith("Qt") else None
    if not header.startswith("Q"):
        return None
    for module in sorted(p.name for p in qt_dir.iterdir() if p.is_dir()):
        if (qt_dir / module / header).exists():
            return module
    return None


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    qt_dir = pathlib.Path(sys.argv[2])
    layers = read_table(source)
    files = subprocess.run(
        ["git", "-C", str(source), "ls-files", "--cached", "--others", "--exclude-standard",
         "*.cpp", "*.h"],
        check=True, capture_output=True, text=True).stdout.split()
    files = [f for f in files if (source / f).exists()]
    if not files:
        sys.exit("no C++ file found (not a git checkout?)")
    ours = tuple(f + "/" for f in list(layers) + list(OTHERS))
    breaches = []
    for name in files:
        path = pathlib.PurePosixPath(name)
        folder = next((f for f in sorted(layers, key=len, reverse=True)
                       if name.startswith(f + "/")), None)
        text = (source / name).read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            quote, header = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{name}:{line}: {header}"
            if quote == '"':
                generated = re.fullmatch(r"(ui_(\w+)\.h|moc_(\w+)\.cpp)", header)
                if generated:
                    stem = generated.group(2) or generated.group(3)
                    # The benchmarks compile plain copies of the forms' .ui files of their own.
                    if path.name != stem + ".cpp" and not name.startswith("bench/"):
                        breaches.append(f"{where}: generated for {stem}.cpp, included elsewhere")
                    continue
                if not header.startswith(ours):
                    breaches.append(f"{where}: include our headers from the root by their folder")
                    continue
                if header == ODBC_LAYER_HEADER and not name.startswith("platform/db/"):
                    breaches.append(f"{where}: the ODBC layer's header outside platform/db")
                    continue
                if header == COMPONENT_SUPPORT_HEADER and not name.startswith("platform/db/"):
                    breaches.append(f"{where}: the engine components' own header outside "
                                    "platform/db")
                    continue
                if (header in FORMS_HEADERS and name.startswith("platform/ui/")
                        and name not in ABOVE_CONTROLS):
                    breaches.append(f"{where}: the controls and dialogs reach the application "
                                    f"through AppServices.h, not {header.rsplit('/', 1)[1]}")
                    continue
                if folder is None:
                    continue
                target = next((f for f in sorted(layers, key=len, reverse=True)
                               if header.startswith(f + "/")), None)
                allowed, _ = layers[folder]
                if target is None:
                    breaches.append(f"{where}: {folder} includes a header of no layer")
                elif target != folder and target not in allowed:
                    breaches.append(f"{where}: {folder} may include only "
                                    f"{', '.join(sorted(allowed)) or 'nothing of ours'}")
                continue
            base = header.rsplit("/", 1)[-1]
            if base in ODBC_HEADERS:
                if folder is not None and folder != "platform/db":
                    breaches.append(f"{where}: ODBC's header outside platform/db")
                continue
            if folder is None:
                continue
            _, links = layers[folder]
            module = qt_module(header, qt_dir)
            if module is None:
                continue
            if "QtCore only" in links and module != "QtCore":
                breaches.append(f"{where}: {folder} uses QtCore only, this is {module}")
            elif "never Qt Widgets" in links and module == "QtWidgets":
                breaches.append(f"{where}: {folder} never uses Qt Widgets")
            elif name.startswith(WITHOUT_WIDGETS) and module == "QtWidgets":
                breaches.append(f"{where}: the combo box's item store is a model without widgets")
    for breach in breaches:
        print(breach)
    print(f"{len(files)} files checked, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
