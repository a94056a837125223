#!/usr/bin/env python3
"""Tests of check-house.py: one include planted per case in a small tree with the house's own
modules and folders; folders ranked inside a layer, with ranks the cases give; and the real
tree, which must pass."""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECKER = HERE / "check-house.py"
# The tree every case starts from: one file in each module and in the folders the cases use.
FILES = ["platform/com/P.h", "interfaces/I.h", "cadkit/db/D.h", "cadkit/dwg/W.h",
         "cadkit/dxf/X.h", "scenegraph/geometry/G.h", "viewer/core/C.h", "viewer/view/V.h",
         "viewer/app/A.h", "viewer/tests/Support.h", "translators/drafton/T.h",
         "translators/trelix/E.h", "translators/common/M.h", "tools/regsvr/R.cpp",
         "integration/Host.h", "testsupport/S.h"]

# name, the file the include is planted in, the include, the message expected (None: passes).
CASES = [
    ("down across modules", "viewer/document/D.h", "platform/com/P.h", None),
    ("down inside a module", "viewer/view/V.h", "viewer/core/C.h", None),
    ("down from a folder of a layer", "viewer/view/pane/P.h", "viewer/core/C.h", None),
    ("the plug-in's benchmark over the viewer", "translators/drafton/bench/B.cpp",
     "viewer/document/D.h", None),
    ("test support from a layer's tests", "viewer/view/tests/T.cpp", "testsupport/S.h", None),
    ("a module's tests see every layer", "viewer/tests/T.cpp", "viewer/app/A.h", None),
    ("integration over everything", "integration/bench/B.cpp", "translators/drafton/T.h", None),
    ("scenegraph into the viewer", "scenegraph/nodes/N.h", "viewer/core/C.h",
     "scenegraph/ may not include from its peer viewer/"),
    ("platform into scenegraph", "platform/com/P.h", "scenegraph/geometry/G.h",
     "platform/ may not include from scenegraph/ above it"),
    ("the kit into the translator", "cadkit/db/D.h", "translators/drafton/T.h",
     "cadkit/ may not include from translators/ above it"),
    ("a module's tests upwards", "scenegraph/tests/T.cpp", "viewer/core/C.h",
     "scenegraph/ may not include from its peer viewer/"),
    ("a benchmark upwards", "cadkit/bench/B.cpp", "viewer/core/C.h",
     "cadkit/ may not include from viewer/ above it"),
    ("a fuzzer upwards", "platform/fuzz/F.cpp", "cadkit/db/D.h",
     "platform/ may not include from cadkit/ above it"),
    ("up inside a module", "viewer/core/C.h", "viewer/view/V.h",
     "core/ may not include from view/ above it"),
    ("up from a layer's tests", "viewer/core/tests/T.cpp", "viewer/view/V.h",
     "core/ may not include from view/ above it"),
    ("to a peer layer", "cadkit/dxf/X.h", "cadkit/dwg/W.h",
     "dxf/ may not include from its peer dwg/"),
    ("test support from library code", "viewer/core/C.h", "testsupport/S.h",
     "viewer/ may include testsupport/ only from its tests"),
    ("a module's test code from library code", "viewer/core/C.h", "viewer/tests/Support.h",
     "may not include test code"),
    ("no module named", "viewer/core/C.h", "C2.h", "the include does not name its module"),
    ("beside the file", "viewer/view/V.h", "../core/C.h", "../ is not a module of the house"),
    ("a folder nowhere", "viewer/core/C.h", "nowhere/X.h", "nowhere/ is not a module"),
    ("a translator over the translators' base", "translators/trelix/E.h",
     "translators/common/M.h", None),
    ("a translator's tests over its own folder", "translators/trelix/tests/unit/T.cpp",
     "translators/trelix/E.h", None),
    ("one translator into the other", "translators/drafton/T.h", "translators/trelix/E.h",
     "drafton/ may not include from its peer trelix/"),
    ("a translator's tests into the other", "translators/trelix/tests/T.cpp",
     "translators/drafton/T.h", "trelix/ may not include from its peer drafton/"),
    ("the translators' base into a translator", "translators/common/M.h",
     "translators/drafton/T.h", "common/ may not include from drafton/ above it"),
    ("a system header in angle brackets", "viewer/core/C.h", "<vector>", None),
    ("a library's header in angle brackets", "viewer/core/C.h", "<QtCore/QString>", None),
    ("scenegraph into the viewer in angle brackets", "scenegraph/nodes/N.h",
     "<viewer/core/C.h>", "scenegraph/ may not include from its peer viewer/"),
    ("up inside a module in angle brackets", "viewer/core/C.h", "<viewer/view/V.h>",
     "core/ may not include from view/ above it"),
    ("the house's own file in angle brackets", "viewer/view/V.h", "<platform/com/P.h>",
     "included in quotes, not in angle brackets"),
]

# Folders ranked inside a layer, as a view and an application keep theirs, for the cases below.
NESTED_LAYERS = {
    "viewer/view": ["camera", "pane", "jobs,feedback", "commands"],
    "viewer/app": ["services", "frame", "commands"],
}
NESTED_FILES = ["viewer/view/camera/C.h", "viewer/view/pane/P.h", "viewer/view/jobs/J.h",
                "viewer/view/feedback/F.h", "viewer/view/commands/D.h", "viewer/app/services/S.h",
                "viewer/app/frame/M.h", "viewer/app/commands/K.h", "viewer/app/main.cpp"]
NESTED_CASES = [
    ("down between a view's folders", "viewer/view/jobs/J.h", "viewer/view/camera/C.h", None),
    ("a view's folder over a lower layer", "viewer/view/camera/C.h", "viewer/core/C.h", None),
    ("inside one folder of the view", "viewer/view/pane/Q.h", "viewer/view/pane/P.h", None),
    ("the view's tests see its folders", "viewer/view/tests/T.cpp",
     "viewer/view/commands/D.h", None),
    ("the application's entry over its folders", "viewer/app/main.cpp",
     "viewer/app/commands/K.h", None),
    ("down between the application's folders", "viewer/app/commands/K.h",
     "viewer/app/services/S.h", None),
    ("up between a view's folders", "viewer/view/pane/P.h", "viewer/view/jobs/J.h",
     "pane/ may not include from jobs/ above it"),
    ("to a peer folder of the view", "viewer/view/jobs/J.h", "viewer/view/feedback/F.h",
     "jobs/ may not include from its peer feedback/"),
    ("up from a folder's tests", "viewer/view/camera/tests/T.cpp", "viewer/view/pane/P.h",
     "camera/ may not include from pane/ above it"),
    ("up in angle brackets", "viewer/view/camera/C.h", "<viewer/view/pane/P.h>",
     "camera/ may not include from pane/ above it"),
    ("up between the application's folders", "viewer/app/services/S.h",
     "viewer/app/frame/M.h", "services/ may not include from frame/ above it"),
    ("a folder into the application's entry", "viewer/app/frame/M.h", "viewer/app/main.cpp",
     "frame/ may not include from viewer/app/ above it"),
    ("a folder the view does not rank", "viewer/view/stray/S.h", "viewer/view/camera/C.h",
     "stray/ is no layer of viewer/view/"),
    ("into a folder the view does not rank", "viewer/view/pane/P.h", "viewer/view/stray/S.h",
     "stray: no folder of viewer/view/'s layers"),
]


def load_checker():
    spec = importlib.util.spec_from_file_location("check_house", CHECKER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def plant(project, files, planted, include):
    for file in files + [planted]:
        (project / file).parent.mkdir(parents=True, exist_ok=True)
        (project / file).touch()
    line = include if include.startswith("<") else f'"{include}"'
    (project / planted).write_text(f"#pragma once\n#include {line}\n")


def run_checker(root):
    return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True,
                          text=True, check=False)


class PlantedIncludes(unittest.TestCase):
    def test_cases(self):
        for name, planted, include, message in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                project = pathlib.Path(folder)
                plant(project, FILES, planted, include)
                result = run_checker(project)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{planted}:2: {include.strip('<>')}: ", result.stdout)
                    self.assertIn(message, result.stdout)

    def test_folders_ranked_inside_a_layer(self):
        checker = load_checker()
        layers = dict(checker.LAYERS, **NESTED_LAYERS)
        for name, planted, include, message in NESTED_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                project = pathlib.Path(folder)
                plant(project, FILES + NESTED_FILES, planted, include)
                broken = checker.check(project, layers)
                if message is None:
                    self.assertEqual(broken, [])
                else:
                    self.assertEqual(len(broken), 1, broken)
                    self.assertIn(f"{planted}:2: {include.strip('<>')}: ", broken[0])
                    self.assertIn(message, broken[0])


class RealTree(unittest.TestCase):
    def test_the_house_keeps_its_order(self):
        result = run_checker(HERE.parent)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
