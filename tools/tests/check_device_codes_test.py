#!/usr/bin/env python3
"""The device-code checker fails on a raw device code in the window folders and
passes named codes, other numbers, comments, texts and test folders."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check-device-codes")
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

CLEAN = (
    '#include "common/DeviceCodes.h"\n'
    "// obj.DevCode == 1250 in a comment\n"
    'const char* t = "dc == 10020";\n'
    "bool A(const TPSObj& obj) { return obj.DevCode == DevCode::Dimmer || obj.DevCode == 0; }\n"
    "bool B(int dc) { return DevCode::isClimate(dc) && dc != DevCode::Fht; }\n"
    "int C(const TPSObj& o) { switch (o.ValCode) { case 6: return 1; default: return 0; } }\n"
    "int D(int dc) { switch (dc) { case DevCode::SlatBlind: return 2; default: return 0; } }\n")


def run_checker(root):
    result = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return result.returncode, result.stdout


class SmallTree(unittest.TestCase):
    # name, file, text, expected exit status, a text of the report
    CASES = [
        ("named codes pass", "config/model/A.cpp", CLEAN, 0, ""),
        ("a raw comparison", "client/ViewInput.cpp", "bool F(const TPSObj& o) { return o.DevCode == 1260; }\n",
         1, "client/ViewInput.cpp:1: raw device code: o.DevCode == 1260"),
        ("a number before the code", "controls/P.cpp", "bool F(int dc) {\n  return 10000 <= dc;\n}\n",
         1, "controls/P.cpp:2: raw device code: 10000 <= dc"),
        ("a member and a call", "controls/Q.cpp", "bool F() { return devCode_ > 999 || setup().devCode < 5; }\n",
         1, "controls/Q.cpp:1: raw device code: devCode_ > 999"),
        ("a case label of a switch on a code", "config/devtypes/D.cpp",
         "void F(TPSObj& o) {\n  switch (o.DevCode) {\n  case DevCode::Rain: break;\n  case 201: break;\n  }\n}\n",
         1, "config/devtypes/D.cpp:4: raw device code: case 201:"),
        ("a code held in a local of another name", "client/Kind.cpp",
         "bool F(const TPSObj& o) {\n  const int kind = o.DevCode;\n  return kind == 1260;\n}\n",
         1, "client/Kind.cpp:3: raw device code: kind == 1260"),
        ("a local given such a local, in a switch", "config/devtypes/K.cpp",
         "int F(const TPSObj& o) {\n  int k{o.DevCode};\n  const int j = k;\n  switch (j) {\n  case 5: return 1;\n  }\n"
         "  return 0;\n}\n", 1, "config/devtypes/K.cpp:5: raw device code: case 5:"),
        ("a local of another value", "client/Val.cpp",
         "bool F(const TPSObj& o) {\n  const int v = o.ValCode;\n  return v == 3 && o.DevCode == DevCode::Dimmer;\n}\n",
         0, ""),
        ("test folders and other folders are not looked at", "client/tests/T.cpp",
         "bool F(int dc) { return dc == 1410; }\n", 0, ""),
        ("outside the window folders", "engine/core/E.cpp", "bool F(int dc) { return dc == 1410; }\n", 0, ""),
    ]

    def test_cases(self):
        for name, path, text, status, report in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full))
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
                code, out = run_checker(root)
                self.assertEqual(code, status, out)
                self.assertIn(report, out)


class RealTree(unittest.TestCase):
    def test_window_code_names_its_device_codes(self):
        code, out = run_checker(SOURCE)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
