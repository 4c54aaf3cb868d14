#!/usr/bin/env python3
"""globals_check.py GLOBALS_PY: the check of names at global scope finds each kind of new global
name in a header of a layer, and nothing in headers whose names stand in namespaces, are the
platform's or the system's, or declare nothing new."""

import pathlib
import subprocess
import sys
import tempfile

# (what, header text, names the check must report; empty when the header keeps the rule)
CASES = [
    ("a class", "class Helper {\npublic:\n    int f();\n};\n", ["Helper"]),
    ("a struct with a base", "struct Helper : public QObject {\n};\n", ["Helper"]),
    ("a class template", "template <typename T>\nclass Box {\n    T t;\n};\n", ["Box"]),
    ("an enum", "enum class Kind { A, B };\n", ["Kind"]),
    ("a function", "QString TitleOf(const QString& path);\n", ["TitleOf"]),
    ("a function defined inline", "inline int Twice(int n) {\n    return 2 * n;\n}\n",
     ["Twice"]),
    ("a function template", "template <typename T>\nT First(const std::vector<T>& v);\n",
     ["First"]),
    ("a function returning a pointer", "const Tdmbd2* const* Module(int (*f)(int));\n",
     ["Module"]),
    ("a variable", "extern int counter;\n", ["counter"]),
    ("a constant", "inline constexpr int Limit = 3;\n", ["Limit"]),
    ("a type alias", "using Names = QStringList;\n", ["Names"]),
    ("a typedef", "typedef int Count;\n", ["Count"]),
    ("a class after a namespace", "namespace ui {\nclass A {};\n}\nclass B {};\n", ["B"]),
    ("a function after a class", "class TForm {\n};\nvoid Show(TForm& f);\n", ["Show"]),
    ("in an extern block", 'extern "C" {\nvoid hook(int);\n}\n', ["hook"]),
    ("in a namespace", "namespace ui {\nclass Helper {};\nvoid Show();\nint n;\n}\n", []),
    ("in a nested namespace", "namespace a::b {\nvoid f();\n} // namespace a::b\n", []),
    ("in an anonymous namespace", "namespace {\nvoid f();\n}\n", []),
    ("the platform's names", "class TForm : public QWidget {\n    Q_OBJECT\n};\n"
     "int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons b, int h);\n"
     "extern TApplication* Application;\nenum TModalResult { mrNone };\n", []),
    ("the system's names", "class Tdmbd2 : public TDataModule {\n};\nextern Tdmbd2* dmbd2;\n",
     []),
    ("forward declarations", "class QWidget;\nstruct QMetaObject;\nclass TForm;\n", []),
    ("an operator", "bool operator==(const TDateTime& a, const TDateTime& b);\n", []),
    ("a member defined out of its class", "inline int TParam::Size() const {\n"
     "    return 1;\n}\n", []),
    ("a logging category", "Q_DECLARE_LOGGING_CATEGORY(lcDb)\n", ["lcDb"]),
    ("a logging category in a namespace",
     "namespace engine {\nQ_DECLARE_LOGGING_CATEGORY(lcDb)\n}\n", []),
    ("a macro line", "Q_DECLARE_METATYPE(TDateTime)\nQ_DECLARE_OPERATORS_FOR_FLAGS(Flags)\n", []),
    ("comments, strings and the preprocessor", '// class Helper {};\n/* void f(); */\n'
     '#define HELPER(x) void x();\n#include "a.h"\n', []),
]


def main():
    check = pathlib.Path(sys.argv[1])
    failures = 0
    for what, text, expected in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            header = pathlib.Path(tmp, "platform/ui/A.h")
            header.parent.mkdir(parents=True)
            header.write_text("#pragma once\n\n" + text, encoding="utf-8")
            run = subprocess.run([sys.executable, str(check), tmp], capture_output=True,
                                 text=True, check=False)
        found = [line.split("'")[1] for line in run.stdout.splitlines() if "'" in line]
        if found != expected or run.returncode != (1 if expected else 0):
            print(f"FAIL: {what}: expected {expected}, got (exit {run.returncode}) "
                  f"{found} {run.stderr.strip()}")
            failures += 1
        else:
            print(f"ok: {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
