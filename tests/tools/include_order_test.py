#!/usr/bin/env python3
"""Fails when a file under app/ includes a header from a folder to its right, or names an
app header by its bare name instead of its path below app/ ("core/format.h").

The app's folders depend one way: engine <- core <- widgets <- desktop <- data <- features
<- the app root. A file may include from its own folder or any folder to its left. Quoted
includes name a path below app/ (or the engine's folders); a name relative to the file's
own folder or a bare one is refused, since only the generated QML type registration
searches the folders themselves.

Usage: include_order_test.py SOURCE_ROOT          check the tree
       include_order_test.py --self-test          check the checker on a small fixture tree
"""
import os
import re
import sys
import tempfile

ORDER = ["engine", "core", "widgets", "desktop", "data", "features", "root"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rank_of_app_path(rel):
    """The layer of a file, from its path relative to app/."""
    first = rel.split("/", 1)[0] if "/" in rel else ""
    return ORDER.index(first) if first in ORDER else ORDER.index("root")


def app_files(app):
    for dirpath, _, names in os.walk(app):
        for n in names:
            if n.endswith((".h", ".cpp", ".hpp")):
                yield os.path.relpath(os.path.join(dirpath, n), app).replace(os.sep, "/")


def violations(root):
    app = os.path.join(root, "app")
    engine = os.path.join(root, "engine")
    files = sorted(app_files(app))
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    found = []
    for f in files:
        mine = rank_of_app_path(f)
        with open(os.path.join(app, f), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for inc in INCLUDE.findall(text):
            here = os.path.normpath(os.path.join(os.path.dirname(f), inc)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(app, inc)):
                targets = [inc]
            elif os.path.isfile(os.path.join(engine, inc)):
                continue  # the engine is left of everything
            elif os.path.isfile(os.path.join(app, here)) and not here.startswith(".."):
                found.append(f'app/{f}: includes "{inc}" relative to its folder; write "{here}"')
                continue
            elif "/" not in inc and inc in by_name:
                found.append(f'app/{f}: includes "{inc}" by its bare name; write "{by_name[inc][0]}"')
                continue
            else:
                continue  # generated or outside the app (build_config.h, Qt, QCoro)
            for t in targets:
                if rank_of_app_path(t) > mine:
                    found.append(f'app/{f}: includes "{inc}" ({ORDER[rank_of_app_path(t)]}) '
                                 f"from {ORDER[mine]}")
    return found


def self_test():
    fixture = {
        "app/core/a.h": '#include "core/b.h"\n#include "codec/x.h"\n#include "build_config.h"\n',
        "app/core/b.h": "",
        "app/widgets/w.h": '#include "core/a.h"\n',
        "app/desktop/d.h": '#include "widgets/w.h"\n',
        "app/features/live/p.cpp": '#include "features/live/p.h"\n#include "desktop/d.h"\n',
        "app/features/live/p.h": "",
        "app/app.cpp": '#include "features/live/p.h"\n',
        "engine/codec/x.h": "",
    }
    bad = [
        ("app/core/c.cpp", '#include "desktop/d.h"\n'),   # path form
        ("app/core/c.cpp", '#include "w.h"\n'),           # bare name, from the right
        ("app/features/live/q.cpp", '#include "p.h"\n'), # bare name, same folder
        ("app/widgets/c.cpp", '  #  include "features/live/p.h"\n'),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for path, text in fixture.items():
            full = os.path.join(tmp, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as fh:
                fh.write(text)
        clean = violations(tmp)
        if clean:
            print("self-test: a clean tree was reported:", clean)
            return 1
        for path, text in bad:
            full = os.path.join(tmp, path)
            with open(full, "w") as fh:
                fh.write(text)
            got = violations(tmp)
            os.remove(full)
            if len(got) != 1 or not got[0].startswith(path):
                print(f"self-test: {path} with {text.strip()!r} gave {got}")
                return 1
    print("self-test passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = violations(sys.argv[1])
    for v in found:
        print(v)
    if found:
        print("Includes must follow engine <- core <- widgets <- desktop <- data <- features <- root,\n"
              "each app header named by its path below app/.")
        return 1
    print("include order ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
