#!/usr/bin/env python3
"""Tests of check-house.py: one include planted per case in a small tree with the house's own
modules and folders, and the real tree, which must pass."""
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
         "tools/regsvr/R.cpp", "integration/Host.h", "testsupport/S.h"]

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
]


def run_checker(root):
    return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True,
                          text=True, check=False)


class PlantedIncludes(unittest.TestCase):
    def test_cases(self):
        for name, planted, include, message in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                project = pathlib.Path(folder)
                for file in FILES + [planted]:
                    (project / file).parent.mkdir(parents=True, exist_ok=True)
                    (project / file).touch()
                (project / planted).write_text(f'#pragma once\n#include "{include}"\n')
                result = run_checker(project)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{planted}:2: {include}: ", result.stdout)
                    self.assertIn(message, result.stdout)


class RealTree(unittest.TestCase):
    def test_the_house_keeps_its_order(self):
        result = run_checker(HERE.parent)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
