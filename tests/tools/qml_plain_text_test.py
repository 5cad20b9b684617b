#!/usr/bin/env python3
"""Every text item in the app's QML shows its text as plain text.

usage: qml_plain_text_test.py SOURCE_ROOT FOLDER...
       qml_plain_text_test.py --self-test

Qt Quick's Text, Label, TextEdit and TextArea guess the format by default: a text that looks
like markup is rendered as rich text, so a version, a header or a file's contents carrying
<img src=...> would make the app fetch that address. Every such item in the listed folders
(searched recursively) must set textFormat to PlainText in its own block, no textFormat may
be set to anything else, and the attached ToolTip.text (the style's shared tooltip, which
guesses too) is refused in favour of AppToolTip.
"""
import pathlib
import re
import sys

TEXT_ITEM = re.compile(r"(?<![\w.])(Text|Label|TextEdit|TextArea)\s*\{")
FORMAT = re.compile(r"\btextFormat\s*:\s*([\w.]+)")
PLAIN = {"Text.PlainText", "TextEdit.PlainText", "Label.PlainText", "TextArea.PlainText"}
ATTACHED_TOOLTIP = re.compile(r"(?<![\w.])ToolTip\.text\s*:")


def masked(src):
    """The source with comments and string contents blanked, offsets and lines kept."""
    out = list(src)
    i, n = 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out[i:j] = " " * (j - i)
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i)
            j = n if j < 0 else j + 2
            out[i:j] = [c if c == "\n" else " " for c in src[i:j]]
            i = j
        elif src[i] in "\"'`":
            quote, j = src[i], i + 1
            while j < n and src[j] != quote and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            out[i + 1:j] = " " * (j - i - 1)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def own_block(text, brace):
    """The block opened at `brace` with its nested blocks blanked (its own bindings only)."""
    depth, out = 0, []
    for k in range(brace, len(text)):
        c = text[k]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return "".join(out)
        out.append(c if depth == 1 else " ")
    return "".join(out)


def problems(name, src):
    text = masked(src)
    line = lambda pos: text.count("\n", 0, pos) + 1
    found = []
    for m in TEXT_ITEM.finditer(text):
        brace = m.end() - 1
        fmt = FORMAT.search(own_block(text, brace))
        if not fmt:
            found.append(f"{name}:{line(m.start())}: {m.group(1)} without textFormat: Text.PlainText")
    for m in FORMAT.finditer(text):
        if m.group(1) not in PLAIN:
            found.append(f"{name}:{line(m.start())}: textFormat {m.group(1)} (only PlainText is allowed)")
    for m in ATTACHED_TOOLTIP.finditer(text):
        found.append(f"{name}:{line(m.start())}: attached ToolTip.text guesses markup; use AppToolTip")
    return found


def check(root, folders):
    files = []
    for folder in folders:
        found = sorted((pathlib.Path(root) / folder).rglob("*.qml"))
        if not found:
            print(f"FAIL: {folder} has no QML files (a folder renamed or mistyped in the list?)")
            return 1
        files += found
    all_problems = []
    items = 0
    for f in files:
        src = f.read_text(encoding="utf-8")
        items += len(TEXT_ITEM.findall(masked(src)))
        all_problems += problems(str(f.relative_to(root)), src)
    if all_problems:
        print("\n".join(all_problems))
        print(f"FAIL: {len(all_problems)} text item(s) that may render markup")
        return 1
    print(f"PASS: {items} text items in {len(files)} files")
    return 0


CASES = [
    # (what, source, number of problems)
    ("plain on its own line", "Text {\n    textFormat: Text.PlainText\n    text: v\n}\n", 0),
    ("plain on one line", "Row { Text { textFormat: Text.PlainText; text: v } }\n", 0),
    ("edit plain", "TextEdit { textFormat: TextEdit.PlainText }\n", 0),
    ("no format", "Text {\n    text: checker.version\n}\n", 1),
    ("no format, one line", "Column { Label { text: v } }\n", 1),
    ("format only in a child", "Text {\n    Text { textFormat: Text.PlainText }\n}\n", 1),
    ("rich text", "Text { textFormat: Text.RichText }\n", 1),
    ("auto text", "Text { textFormat: Text.AutoText }\n", 1),
    ("delegate and content item", "ListView { delegate: Text { text: x } }\nButton { contentItem: Text {} }\n", 2),
    ("inline component", "Item { component Figure: Text { text: v } }\n", 1),
    ("attached tooltip", "Button { ToolTip.text: name }\n", 1),
    ("names in strings and comments", 'Item {\n    // Text { }\n    property string s: "Text { }"\n}\n', 0),
    ("other text types", "Item { property int f: Text.WordWrap; TextField { } TextInput { } }\n", 0),
]


def self_test():
    failed = 0
    for what, src, expected in CASES:
        got = problems(what, src)
        if len(got) != expected:
            failed += 1
            print(f"FAIL: {what}: expected {expected} problem(s), got {got}")
    if failed:
        return 1
    print(f"PASS: {len(CASES)} cases")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1], sys.argv[2:]))
