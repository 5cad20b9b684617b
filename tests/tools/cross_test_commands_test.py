#!/usr/bin/env python3
"""Checks the test commands of the Windows cross build as ctest will run them.

Only Windows programs go through the cross-compiling emulator (Wine): a host tool given the
emulator boots a Wine session outside the build folder that nothing ends. And every command
that runs under Wine needs the fixture that opens and closes the build's own Wine session.

usage: cross_test_commands_test.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys

SESSION_FIXTURE = "vlm_wine"


def faults(tests):
    found = []
    for test in tests:
        name = test.get("name", "?")
        command = test.get("command") or []
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        fixtures = props.get("FIXTURES_REQUIRED", [])
        if isinstance(fixtures, str):
            fixtures = fixtures.split(";")
        under_wine = bool(command) and command[0].endswith("wine_run.sh")
        if under_wine and (len(command) < 2 or not command[1].lower().endswith(".exe")):
            found.append(f"{name}: runs the host program {command[1] if len(command) > 1 else '?'} under Wine")
        if under_wine and SESSION_FIXTURE not in fixtures:
            found.append(f"{name}: runs under Wine without the {SESSION_FIXTURE} fixture")
    return found


def self_test():
    emu = "/src/tests/host/win32/wine_run.sh"
    fixture = [{"name": "FIXTURES_REQUIRED", "value": [SESSION_FIXTURE]}]
    cases = [
        ({"name": "ok", "command": [emu, "/b/x.exe"], "properties": fixture}, 0),
        ({"name": "python", "command": [emu, "/usr/bin/python3", "t.py"], "properties": fixture}, 1),
        ({"name": "no_fixture", "command": [emu, "/b/x.exe"], "properties": []}, 1),
        ({"name": "python_no_fixture", "command": [emu, "/usr/bin/python3"]}, 2),
        ({"name": "native", "command": ["/usr/bin/python3", "t.py"]}, 0),
    ]
    bad = [(case["name"], want, faults([case])) for case, want in cases if len(faults([case])) != want]
    for name, want, got in bad:
        print(f"FAIL self-test {name}: expected {want} faults, got {got}")
    return 1 if bad else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    ctest, build = sys.argv[1], sys.argv[2]
    out = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
    tests = json.loads(out.stdout)["tests"]
    found = faults(tests)
    for line in found:
        print("FAIL", line)
    if not any(t.get("command") and t["command"][0].endswith("wine_run.sh") for t in tests):
        print("FAIL no test runs under Wine: the emulator is not where this check looks for it")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
