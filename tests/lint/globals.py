#!/usr/bin/env python3
"""globals.py SOURCE_DIR [--list]: no new name of ours at global scope in the layers' headers.

Our helpers stand in the namespace of their layer (core, engine, ui, forms, data's own); at global
scope stand only the names the system and its platform give, as they are declared (TForm,
TDatabase, EDBEngineError, StrToInt, the forms and their variables, the data module Tdmbd2 and
dmbd2).
Every header of the layers below is read: a class, struct, union or enum defined at global scope,
a free function or variable declared there, or a type alias made there, whose name is not in the
list of the platform's and the system's names, is a breach; so is a logging category declared
there (Q_DECLARE_LOGGING_CATEGORY declares a function). Forward declarations (of Qt's classes
above all), operators (they follow their operand's namespace), definitions of members
(Name::member) and macro lines are not new names. With --list, prints every global name found
with its file and line instead, breaches or not.
Prints one line per breach and exits 1 when there is any."""

import pathlib
import re
import sys

LAYERS = ("platform/core", "platform/db", "platform/ui", "data", "forms", "app", "login_app", "tools")

# The names the platform and the system give, global as they are declared.
GIVEN = {
    # platform/core: the run-time library's classes, conversions, date-time and formats
    "Exception", "EConvertError", "TComponent", "TDataModule", "TDateTime", "TFormatSettings",
    "FormatSettings", "StrToInt", "StrToFloat", "StrToDateTime",
    # platform/db: the data engine's components and its error
    "TDatabase", "TQuery", "TStoredProc", "TParam", "TFieldType", "TParamType", "EDBEngineError",
    # platform/ui: the application, the form, the controls and the dialogs
    "TApplication", "Application", "TForm", "TEdit", "TMaskEdit", "TComboBox", "TLabel",
    "TButton", "TPanel", "TModalResult", "TMsgDlgType", "TMsgDlgBtn", "TMsgDlgButtons",
    "MessageDlg", "ShowMessage",
    # data: the data module and its one instance
    "Tdmbd2", "dmbd2",
    # forms and the main menu: the form classes and their variables
    "TfrmCadastroCelas", "frmCadastroCelas", "TfrmCadastrarDetento", "frmCadastrarDetento",
    "TfrmCadastrarUsuario", "frmCadastrarUsuario", "TfrmCadastrolocalizacao",
    "frmCadastrolocalizacao", "TfrmCadastroSetores", "frmCadastroSetores", "TForm1", "Form1",
}

KEYWORDS = {"class", "struct", "union", "enum"}
TOKEN = re.compile(r"""
    (?P<string>[uUL8]*R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|[uUL8]*"(?:\\.|[^"\\\n])*"
               |'(?:\\.|[^'\\\n])*')
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<preproc>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<newline>\n)
  | (?P<punct>::|->|<<=|>>=|<=>|[<>=!+\-*/%&|^]=|&&|\|\||<<|\.\.\.|\S)
""", re.S | re.M | re.X)


def tokens(text):
    """(kind, text, line) of the code, without comments, strings' contents and preprocessor."""
    line = 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup if m.lastgroup != "delim" else "string"
        value = m.group(0)
        if kind == "string" and m.group("string") is not None:
            kind = "string"
        if kind not in ("comment", "preproc", "newline"):
            yield kind, value, line
        line += value.count("\n")


def skip_group(toks, i):
    """The index after the bracketed group that opens at toks[i]."""
    pairs = {"(": ")", "[": "]", "{": "}", "<": ">"}
    opening = toks[i][1]
    closing = pairs[opening]
    depth = 0
    while i < len(toks):
        value = toks[i][1]
        if value == opening:
            depth += 1
        elif value == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        elif opening == "<" and value in ("(", "{", "["):
            i = skip_group(toks, i) - 1
        elif opening == "<" and value == ">>":
            depth -= 2
            if depth <= 0:
                return i + 1
        i += 1
    return i


def declared_names(toks):
    """(name, line, what) for every declaration at global scope."""
    found = []
    i = 0
    scopes = []  # one entry per open brace: True where the code inside is at global scope
    while i < len(toks):
        kind, value, line = toks[i]
        at_global = all(scopes)
        if value == "}":
            scopes.pop()
            i += 1
            continue
        if value == "{":
            scopes.append(False)
            i += 1
            continue
        if value == "namespace":
            # namespace NAME { ... } or namespace A::B { ... }; an alias 'namespace A = B;' too
            j = i + 1
            while toks[j][1] not in ("{", ";", "="):
                j += 1
            if toks[j][1] == "{":
                scopes.append(False)
                i = j + 1
            else:
                while toks[j][1] != ";":
                    j += 1
                i = j + 1
            continue
        if value == "extern" and toks[i + 1][0] == "string":
            if toks[i + 2][1] == "{":
                scopes.append(at_global)
                i += 3
            else:
                i += 2
            continue
        if not at_global:
            i = statement_end(toks, i)
            continue
        if value == ";":
            i += 1
            continue
        if kind == "word" and re.fullmatch(r"Q_[A-Z_]+|[A-Z][A-Z0-9_]+", value) and \
                i + 1 < len(toks) and toks[i + 1][1] == "(":
            # a macro line (Q_DECLARE_METATYPE(...)) without its own semicolon; a logging
            # category's declares a function of the category's name
            if value == "Q_DECLARE_LOGGING_CATEGORY" and toks[i + 2][0] == "word":
                found.append((toks[i + 2][1], toks[i + 2][2], "logging category"))
            i = skip_group(toks, i + 1)
            continue
        end = statement_end(toks, i)
        found.extend(classify(toks[i:end]))
        i = end
    return found


def statement_end(toks, i):
    """The index after the statement or definition that starts at toks[i]."""
    while i < len(toks):
        value = toks[i][1]
        if value == ";":
            return i + 1
        if value in ("(", "["):
            i = skip_group(toks, i)
            continue
        if value == "{":
            i = skip_group(toks, i)
            # a class's body ends with ';', a function's or namespace's does not
            if i < len(toks) and toks[i][1] == ";":
                return i + 1
            if i < len(toks) and toks[i][0] == "word" and toks[i - 1][1] == "}":
                # 'struct {...} name;' and 'enum E {...} e;'
                continue
            return i
        if value == "}":
            return i
        i += 1
    return i


def classify(stmt):
    """(name, line, what) declared by one statement at global scope."""
    if not stmt:
        return []
    values = [t[1] for t in stmt]
    i = 0
    if values[0] == "template":
        i = skip_group(stmt, 1) if len(stmt) > 1 and values[1] == "<" else 1
    if i >= len(stmt):
        return []
    if values[i] == "friend":
        return []
    if values[i] == "using":
        if i + 2 < len(stmt) and values[i + 1] != "namespace" and values[i + 2] == "=":
            return [(values[i + 1], stmt[i + 1][2], "type alias")]
        return []
    if values[i] == "typedef":
        words = [t for t in stmt if t[0] == "word"]
        return [(words[-1][1], words[-1][2], "type alias")] if words else []
    if values[i] in KEYWORDS:
        j = i + 1
        if j < len(stmt) and values[j] in ("class", "struct"):
            j += 1
        while j < len(stmt) and values[j] in ("[", "alignas") or \
                (j < len(stmt) and re.fullmatch(r"[A-Z][A-Z0-9_]*EXPORT", values[j])):
            j = skip_group(stmt, j) if values[j] == "[" else j + 1
        if j >= len(stmt) or stmt[j][0] != "word":
            return []
        rest = values[j + 1:]
        if not rest or rest[0] == ";":
            return []  # a forward declaration
        if rest[0] in ("{", ":", "final") or (rest[0] == "<" and "{" in rest):
            what = "enum" if values[i] == "enum" else "class"
            return [(values[j], stmt[j][2], what)]
        # 'struct X* f(...)': an elaborated type in a declaration; read on as one
    # a function or a variable: the name is the word before the first '(' at this level, or
    # before '=', '{', '[' or ';'
    j = i
    while j < len(stmt):
        value = values[j]
        if value == "<" and j > i and stmt[j - 1][0] == "word" and values[j - 1] != "operator":
            j = skip_group(stmt, j)
            continue
        if value == "operator":
            return []
        if value in ("(", "=", "{", "[", ";", ":"):
            break
        j += 1
    k = j - 1
    if k < i or stmt[k][0] != "word":
        return []
    if k > i and values[k - 1] == "::":
        return []  # a member defined out of its class
    if values[k] in ("const", "volatile", "override", "final", "noexcept"):
        return []
    what = "function" if j < len(stmt) and values[j] == "(" else "variable"
    if what == "function" and k == i:
        return []  # a macro or a constructor-like call
    return [(values[k], stmt[k][2], what)]


def headers(source):
    for layer in LAYERS:
        yield from sorted((source / layer).rglob("*.h"))


def main():
    args = sys.argv[1:]
    listing = "--list" in args
    args = [a for a in args if a != "--list"]
    if len(args) != 1:
        sys.exit(__doc__.splitlines()[0])
    source = pathlib.Path(args[0])
    breaches = 0
    for header in headers(source):
        text = header.read_text(encoding="utf-8")
        toks = list(tokens(text))
        for name, line, what in declared_names(toks):
            rel = header.relative_to(source)
            if listing:
                print(f"{rel}:{line}: {what} {name}{'' if name in GIVEN else '  (ours)'}")
            elif name not in GIVEN:
                print(f"{rel}:{line}: {what} '{name}' at global scope: put it in its layer's "
                      "namespace (or, if the platform or the system gives the name, in "
                      "tests/lint/globals.py's list)")
                breaches += 1
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
