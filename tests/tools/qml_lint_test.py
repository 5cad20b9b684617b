#!/usr/bin/env python3
"""qmllint over the QML folders kept clean: any warning fails, and is printed.

usage: qml_lint_test.py QMLLINT IMPORT_DIR SOURCE_ROOT FOLDER...
       qml_lint_test.py --self-test QMLLINT IMPORT_DIR

IMPORT_DIR is the build's QML import path (the one holding Velmora/qmldir and app.qmltypes),
so the app's own C++ types are checked as they are built. A .qmllint.ini settings file in a
listed folder or above it fails the check: a category turned off there would quietly pass
everything it covers. A real false positive is turned off on its own line with a
"// qmllint disable" comment that says why.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

SYSTEM_TYPES_MISSING = re.compile(r"^Warning: QML types file does not exist: /usr/lib/\S+/qt6/qml/")


def lint(qmllint, import_dir, files):
    """Returns (whether qmllint failed, warning lines, whole output)."""
    # (qmllint 6.4 drops the -I paths under --ignore-settings, hence the settings check below.)
    run = subprocess.run([qmllint, "-I", str(pathlib.Path(import_dir).resolve())] + [str(f) for f in files],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    # A system module packaged without one of its type files (Debian's Qt5Compat effects) is
    # reported on a line of its own, without a place; the import line itself carries the
    # disable comment. Anything else about a missing type file still counts.
    lines = run.stdout.splitlines()
    warnings = [line for line in lines if line.startswith("Warning:") and not SYSTEM_TYPES_MISSING.match(line)]
    # qmllint exits 255 on any warning, the left-out one too; a crash or a bad call is other.
    excused = run.returncode == 255 and any(SYSTEM_TYPES_MISSING.match(line) for line in lines)
    failed = bool(warnings) or (run.returncode != 0 and not excused)
    return failed, warnings, run.stdout


def check(qmllint, import_dir, root, folders):
    if not (pathlib.Path(import_dir) / "Velmora" / "qmldir").is_file():
        print(f"FAIL: {import_dir} holds no built Velmora module (build the app first)")
        return 1
    files = []
    for folder in folders:
        found = sorted((pathlib.Path(root) / folder).glob("*.qml"))
        if not found:
            print(f"FAIL: {folder} has no QML files (a folder renamed or mistyped in the list?)")
            return 1
        files += found
        here = (pathlib.Path(root) / folder).resolve()
        for d in [here] + list(here.parents):
            if (d / ".qmllint.ini").exists():
                print(f"FAIL: {d / '.qmllint.ini'} changes what qmllint reports for {folder}")
                return 1
    failed, warnings, output = lint(qmllint, import_dir, files)
    if failed:
        print(output)
        print(f"FAIL: {len(warnings)} qmllint warning(s) in {len(files)} files")
        return 1
    print(f"PASS: {len(files)} files in {len(folders)} folders")
    return 0


# Also needs the QtQml module's types (Timer, the easing curves), which a machine without
# qml6-module-qtqml lacks.
GOOD = """import QtQuick
import Velmora
Item {
    id: root
    property int count: 3
    Timer { interval: 10 }
    NumberAnimation on opacity { duration: 10; easing.type: Easing.OutCubic }
    Repeater {
        model: root.count
        delegate: Rectangle {
            required property int index
            width: 10 * index
            color: Theme.accent
        }
    }
}
"""

# An outer id read from a delegate, and a property that does not exist.
BAD = """import QtQuick
Item {
    id: root
    Repeater {
        model: 3
        delegate: Rectangle { width: root.width }
    }
    Rectangle { noSuchProperty: 1 }
}
"""


def self_test(qmllint, import_dir):
    with tempfile.TemporaryDirectory() as tmp:
        good = pathlib.Path(tmp) / "good"
        bad = pathlib.Path(tmp) / "bad"
        good.mkdir()
        bad.mkdir()
        (good / "Good.qml").write_text(GOOD)
        (bad / "Bad.qml").write_text(BAD)
        failures = []
        if check(qmllint, import_dir, tmp, ["good"]) != 0:
            failures.append("a clean file failed")
        (good / ".qmllint.ini").write_text("[General]\nUnqualifiedAccess=disable\n")
        if check(qmllint, import_dir, tmp, ["good"]) == 0:
            failures.append("a folder with a settings file passed")
        (good / ".qmllint.ini").unlink()
        _, warnings, output = lint(qmllint, import_dir, [bad / "Bad.qml"])
        if not any("Bad.qml:6:" in w for w in warnings):
            failures.append("the outer id read from a delegate was not reported:\n" + output)
        if not any("Bad.qml:8:" in w for w in warnings):
            failures.append("the unknown property was not reported:\n" + output)
        if check(qmllint, import_dir, tmp, ["bad"]) == 0:
            failures.append("a folder with warnings passed")
        if check(qmllint, import_dir, tmp, ["good", "missing"]) == 0:
            failures.append("a folder without QML files passed")
        if check(qmllint, tmp, tmp, ["good"]) == 0:
            failures.append("an import path without the built module passed")
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("PASS")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--self-test":
        return self_test(argv[2], argv[3])
    if len(argv) < 5:
        print(__doc__)
        return 2
    return check(argv[1], argv[2], argv[3], argv[4:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
