#!/usr/bin/python3
"""check_app_includes_test.py CHECK: the include-direction check passes a tree that keeps
the rule and fails, naming the include, each tree below that breaks it (one case a row).

The check is loaded once and run on every tree in this one process: on a busy machine
starting a program per case (and the shell tools around it) cost far more than the check.
The check's start as a program is the other test's (it runs on the real tree)."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import shutil
import sys
import tempfile

# A tree that keeps the rule: every layer includes the ones below it, and a form is found
# beside its source. File (below the tree) and its text.
BASE = {
    "core/kit/a.h": '#include <QWidget>\n',
    "core/startup/b.h": '#include "core/kit/a.h"\n',
    "core/hub/c.h": '#include "core/startup/b.h"\n#include "orva/video.h"\n',
    "core/media/d.h": '#include "core/hub/c.h"\n',
    "live/tile.cpp": '#include "core/media/d.h"\n#include "ui_tile.h"\n',
    "live/tile.ui": "",
    "replay/e.h": "",
    "settings/plans/p.h": "",
    "settings/f.cpp": '#include "../settings/plans/p.h"\n',
    "shell/g.cpp": '#include "live/tile.cpp"\n#include "replay/e.h"\n',
    "main.cpp": '#include "shell/g.cpp"\n',
}

# name, file (below the tree), its line, expected exit, text the report must hold
CASES = [
    ("the tree as it is", None, None, 0, None),
    ("a feature includes another", "replay/x.cpp", '#include "live/tile.cpp"', 1,
     'replay/x.cpp:1: includes "live/tile.cpp": replay may not include live'),
    ("a feature uses another's form", "replay/y.cpp", '#include "ui_tile.h"', 1, "replay may not include live"),
    ("a subfolder counts as its folder", "settings/plans/q.cpp", '#include "replay/e.h"', 1,
     "settings may not include replay"),
    ("core/kit reaches up to start-up", "core/kit/z.cpp", '#include "core/startup/b.h"', 1,
     "core/kit may not include core/startup"),
    ("the hub reaches the media", "core/hub/z.cpp", '#include "core/media/d.h"', 1,
     "core/hub may not include core/media"),
    ("a feature reaches the shell", "live/z.cpp", '#include "shell/g.cpp"', 1, "live may not include shell"),
    ("automation reaches the shell", "automation/z.cpp", '#include "shell/g.cpp"', 1,
     "automation may not include shell"),
    ("a relative path up and across", "live/w.cpp", '#include "../replay/e.h"', 1, "live may not include replay"),
    ("a folder the rule does not know", "extras/z.cpp", '#include "core/kit/a.h"', 1,
     "the folder extras is not in the rule"),
]


def load(path):
    loader = importlib.machinery.SourceFileLoader("check_app_includes", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def write(app, rel, text):
    path = os.path.join(app, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    check = load(argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        app = os.path.join(work, "app")
        for name, rel, line, want, text in CASES:
            shutil.rmtree(app, ignore_errors=True)
            for base_rel, base_text in BASE.items():
                write(app, base_rel, base_text)
            if rel:
                write(app, rel, line + "\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                got = check.main(["check-app-includes", app])
            if got != want:
                print("FAIL %s: exit %s, want %s\n%s" % (name, got, want, out.getvalue()))
                failures += 1
            elif text and text not in out.getvalue():
                print("FAIL %s: the report lacks '%s'\n%s" % (name, text, out.getvalue()))
                failures += 1
            else:
                print("ok   " + name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
