#!/usr/bin/env python3
"""Tests of check-layers.py: one include planted in a small module tree per case, every way an
include can be written, and the real cadkit checked in reverse order."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECKER = HERE / "check-layers.py"
LAYERS = ["low", "mid", "left,right"]
# The module tree every case starts from: mod/ with its layers and a test-support folder that is
# no layer, and a second top folder beside it.
FILES = ["mod/low/Low.h", "mod/mid/Mid.h", "mod/left/Left.h", "mod/right/Right.h",
         "mod/tests/Support.h", "other/Other.h"]

# name, the file the include is planted in, the include, the message expected (None: passes).
CASES = [
    ("down, from the module", "mod/mid/Mid.h", "low/Low.h", None),
    ("down, from the root", "mod/mid/Mid.h", "mod/low/Low.h", None),
    ("down, beside the file", "mod/mid/Mid.h", "../low/Low.h", None),
    ("peers over a lower layer", "mod/left/Left.h", "mod/mid/Mid.h", None),
    ("another top folder", "mod/low/Low.h", "other/Other.h", None),
    ("test support from a layer's tests", "mod/mid/tests/MidTests.cpp", "mod/tests/Support.h",
     None),
    ("up, from the module", "mod/low/Low.h", "mid/Mid.h", "low/ may not include from mid/ above"),
    ("up, from the root", "mod/low/Low.h", "mod/mid/Mid.h", "low/ may not include from mid/ above"),
    ("up, beside the file", "mod/low/Low.h", "../mid/Mid.h", "low/ may not include from mid/ above"),
    ("up, to a file not there", "mod/low/Low.h", "mod/mid/Gone.h", "from mid/ above it"),
    ("up, from a layer's tests", "mod/low/tests/LowTests.cpp", "mid/Mid.h", "from mid/ above it"),
    ("to a peer", "mod/left/Left.h", "right/Right.h", "left/ may not include from its peer right/"),
    ("test support from library code", "mod/mid/Mid.h", "mod/tests/Support.h", "from tests/, no"),
    ("no folder named", "mod/mid/Mid.h", "Low.h", "the include does not name its folder"),
    ("a folder nowhere", "mod/mid/Mid.h", "nowhere/X.h", "nowhere/ is neither a layer nor"),
]


def run_checker(top, layers):
    return subprocess.run([sys.executable, str(CHECKER), str(top), *layers],
                          capture_output=True, text=True, check=False)


class PlantedIncludes(unittest.TestCase):
    def test_cases(self):
        for name, planted, include, message in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                project = pathlib.Path(folder)
                for file in FILES + [planted]:
                    (project / file).parent.mkdir(parents=True, exist_ok=True)
                    (project / file).touch()
                (project / planted).write_text(f'#pragma once\n#include "{include}"\n')
                result = run_checker(project / "mod", LAYERS)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{planted}:2: {include}: ", result.stdout)
                    self.assertIn(message, result.stdout)


class RealTree(unittest.TestCase):
    # The kit's includes all name the path from the root: the check must still see its layers.
    def test_cadkit_in_reverse_fails(self):
        result = run_checker(HERE.parent / "cadkit", ["draw", "dxf,dwg,solid", "sat", "io", "db"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("draw/ may not include from db/ above it", result.stdout)


if __name__ == "__main__":
    unittest.main()
