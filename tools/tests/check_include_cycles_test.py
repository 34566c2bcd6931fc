#!/usr/bin/env python3
"""The include checker fails on what it is there to catch and passes the tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check-include-cycles")
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

LAYERS_README = """# lib

## Layers

1. `.` — records
2. `low/` — helpers
3. `high/` — users

The bottom reaches up only here:

- `Registry.h` → `high/Defaults.cpp`

Only low/ (and the tests) include its inner header:

- `low/Inner.h` stays inside `low/`
"""

# A small layered tree that passes: the top level below low/, low/ below high/.
BASE = {
    "lib/README.md": LAYERS_README,
    "lib/Records.h": "#pragma once\nstruct Rec { int a; };\n",
    "lib/Registry.h": "#pragma once\nint Defaults();\n",
    "lib/Registry.cpp": '#include "lib/Registry.h"\nint Registered() { return Defaults(); }\n',
    "lib/low/Helper.h": '#pragma once\n#include "lib/Records.h"\nint Help(const Rec& r);\n',
    "lib/low/Helper.cpp": '#include "lib/low/Helper.h"\nint Help(const Rec& r) { return r.a; }\n',
    "lib/high/User.h": "#pragma once\nint Use();\n",
    "lib/high/User.cpp": '#include "lib/high/User.h"\n#include "lib/low/Helper.h"\nint Use() { return Help(Rec{1}); }\n',
    "lib/high/Defaults.cpp": '#include "lib/Registry.h"\nint Defaults() { return 0; }\n',
    "lib/tests/UserTest.cpp": '#include "lib/high/User.h"\n',
    "lib/low/Inner.h": "#pragma once\nstruct Inner { int b; };\n",
    "lib/tests/InnerTest.cpp": '#include "lib/low/Inner.h"\n',
}


def run_checker(root, *folders):
    result = subprocess.run([sys.executable, CHECKER, root, *folders],
                            capture_output=True, text=True)
    return result.returncode, result.stdout


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class SmallTree(unittest.TestCase):
    # name, files changed or added, expected exit status, a text of the report
    CASES = [
        ("layered tree passes", {}, 0, ""),
        ("upward include", {"lib/low/Helper.cpp": '#include "lib/low/Helper.h"\n#include "lib/high/User.h"\n'},
         1, "layer: lib/low/Helper (low) -> lib/high/User (high)"),
        ("upward include from the top level", {"lib/Records.h": '#pragma once\n#include "lib/low/Helper.h"\n'},
         1, "layer: lib/Records (.) -> lib/low/Helper (low)"),
        ("include of a folder outside the layers", {"lib/high/User.h": '#pragma once\n#include "lib/tests/Fixture.h"\n',
                                                    "lib/tests/Fixture.h": "#pragma once\n"},
         1, "layer: lib/high/User (high) -> lib/tests/Fixture (not a layer)"),
        ("a lower header declaring what a higher file defines",
         {"lib/low/Helper.h": '#pragma once\n#include "lib/Records.h"\nint Help(const Rec& r);\nint Use();\n'},
         1, "layer: lib/low/Helper (low) -> lib/high/User (high)"),
        ("an include relative to the file's folder", {"lib/low/Helper.cpp": '#include "Helper.h"\n#include "../high/User.h"\n'},
         1, "layer: lib/low/Helper (low) -> lib/high/User (high)"),
        ("include cycle", {"lib/high/Other.h": '#pragma once\n#include "lib/high/User.h"\n',
                           "lib/high/User.cpp": '#include "lib/high/User.h"\n#include "lib/high/Other.h"\n',
                           "lib/high/User.h": '#pragma once\n#include "lib/high/Other.h"\n'},
         1, "include cycle: lib/high/Other -> lib/high/User"),
        ("cycle hidden behind a header that declares what two other files define",
         {"lib/high/Calls.h": "#pragma once\nint Use();\nint Called();\n",
          "lib/high/Called.cpp": '#include "lib/high/Calls.h"\nint Called() { return Use(); }\n',
          "lib/high/User.cpp": '#include "lib/high/Calls.h"\n#include "lib/low/Helper.h"\nint Use() { return Called(); }\n'},
         1, "include cycle: lib/high/Called -> lib/high/User"),
        ("extern variable defined by another file, upward",
         {"lib/low/Helper.h": '#pragma once\n#include "lib/Records.h"\nint Help(const Rec& r);\nextern int Shared;\n',
          "lib/high/Shared.cpp": "int Shared = 0;\n"},
         1, "layer: lib/low/Helper (low) -> lib/high/Shared (high)"),
        ("reaching up not listed in the README",
         {"lib/Registry.h": "#pragma once\nint Defaults();\nint More();\n",
          "lib/high/More.cpp": "int More() { return 2; }\n"},
         1, "layer: lib/Registry (.) -> lib/high/More (high)"),
        ("static and anonymous helpers are no definitions of a declaration",
         {"lib/low/Helper.h": '#pragma once\n#include "lib/Records.h"\nint Help(const Rec& r);\nint Local();\n',
          "lib/low/Helper.cpp": '#include "lib/low/Helper.h"\nint Help(const Rec& r) { return r.a; }\nint Local() { return 0; }\n',
          "lib/high/User.cpp": '#include "lib/high/User.h"\n#include "lib/low/Helper.h"\nnamespace {\nint Local() { return 1; }\n}\n'
                               'static int Help2() { return 2; }\nint Use() { return Local() + Help2(); }\n'},
         0, ""),
        ("a header kept inside its folder, included from its folder",
         {"lib/low/Other.cpp": '#include "lib/low/Inner.h"\n'}, 0, ""),
        ("a library's folder kept inside one floor, included from it",
         {"lib/README.md": LAYERS_README + "- `ext/` stays inside `low/`\n",
          "ext/Api.h": "#pragma once\n", "lib/low/Other.cpp": '#include "ext/Api.h"\n'}, 0, ""),
        ("a library's folder kept inside one floor, included from another",
         {"lib/README.md": LAYERS_README + "- `ext/` stays inside `low/`\n",
          "ext/Api.h": "#pragma once\n", "lib/high/Other.cpp": '#include "ext/Api.h"\n'},
         1, "kept inside: lib/high/Other (high) -> ext/Api (only low/)"),
        ("a header kept inside its folder, included from a higher floor",
         {"lib/high/Other.cpp": '#include "lib/low/Inner.h"\n'},
         1, "kept inside: lib/high/Other (high) -> lib/low/Inner (only low/)"),
    ]

    def test_cases(self):
        for name, changes, status, text in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**BASE, **changes})
                code, out = run_checker(root, "lib")
                self.assertEqual(code, status, out)
                self.assertIn(text, out)


ROOT_README = """# repo

## Layers

1. `lib/`, `other/` — the libraries
2. `app/` — the program
3. `lib/tool/` — a tool over the program
"""

# The small tree under a repository README whose floors hold lib/ and the rest.
ROOT_BASE = {
    **BASE,
    "README.md": ROOT_README,
    "other/Other.h": "#pragma once\nint Other();\n",
    "app/Main.h": '#pragma once\n#include "lib/high/User.h"\n#include "other/Other.h"\n',
    "lib/tool/Tool.cpp": '#include "app/Main.h"\n',
    "lib/low/tests/HelperTest.cpp": '#include "lib/high/User.h"\n#include "app/Main.h"\n',
}


class RootAndNestedFloors(unittest.TestCase):
    # name, files changed or added, expected exit status, a text of the report
    CASES = [
        ("the tree passes", {}, 0, ""),
        ("the repository's floors are read",
         {"lib/low/Helper.cpp": '#include "lib/low/Helper.h"\n#include "app/Main.h"\n'},
         1, "layer: lib/low/Helper (lib) -> app/Main (app)"),
        ("a folder of the same floor", {"other/Other.h": '#pragma once\n#include "lib/Records.h"\n'},
         1, "layer: other/Other (other) -> lib/Records (lib, same floor)"),
        ("a path named as a floor sits there, not in its folder's floor",
         {"app/Main.h": '#pragma once\n#include "lib/tool/Tool.h"\n', "lib/tool/Tool.h": "#pragma once\n"},
         1, "layer: app/Main (app) -> lib/tool/Tool (lib/tool)"),
        ("a test folder below a floor is no floor",
         {"lib/high/User.cpp": '#include "lib/high/User.h"\n#include "lib/low/tests/Fixture.h"\n',
          "lib/low/tests/Fixture.h": "#pragma once\n"},
         1, "layer: lib/high/User (high) -> lib/low/tests/Fixture (not a layer)"),
        ("a name after the dash is no floor",
         {"README.md": ROOT_README.replace("— the program", "— the program, over `other/`")},
         0, ""),
    ]

    def test_cases(self):
        for name, changes, status, text in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**ROOT_BASE, **changes})
                code, out = run_checker(root, "app", "lib", "other")
                self.assertEqual(code, status, out)
                self.assertIn(text, out)


def copy_sources(root):
    """The repository's headers, sources and READMEs, without build folders."""
    def ignore(folder, names):
        return [n for n in names if n.startswith((".", "build")) or n in ("corpus", "data")
                or (os.path.isfile(os.path.join(folder, n)) and not n.endswith((".h", ".cpp", "README.md")))]
    for name in os.listdir(SOURCE):
        path = os.path.join(SOURCE, name)
        if name == "README.md":
            shutil.copy(path, root)
        elif os.path.isdir(path) and name not in ignore(SOURCE, [name]):
            shutil.copytree(path, os.path.join(root, name), ignore=ignore)


# A wrong-way include planted in each walled folder (a new header each) and
# the fault the checker gives for it.
PLANTED = [
    ("controls/PlantedWall.h", "config/editor/MainF.h",
     "layer: controls/PlantedWall (controls) -> config/editor/MainF (config)"),
    ("client/PlantedWall.h", "config/model/ProjectModel.h",
     "layer: client/PlantedWall (client) -> config/model/ProjectModel (config, same floor)"),
    ("comm/PlantedWall.h", "engine/core/Tables.h",
     "layer: comm/PlantedWall (comm) -> engine/core/Tables (engine, same floor)"),
    ("common/PlantedWall.h", "comm/Library.h",
     "layer: common/PlantedWall (common) -> comm/Library (comm)"),
    ("config/model/PlantedWall.h", "config/editor/MainF.h",
     "layer: config/model/PlantedWall (model) -> config/editor/MainF (editor)"),
    ("config/dialogs/PlantedWall.h", "config/hardware/HdwInterfacesF.h",
     "kept inside: config/dialogs/PlantedWall (dialogs) -> config/hardware/HdwInterfacesF (only hardware/)"),
    ("config/editor/PlantedWall.h", "config/hardware/HdwInterfacesF.h",
     "kept inside: config/editor/PlantedWall (editor) -> config/hardware/HdwInterfacesF (only hardware/)"),
    ("config/objedit/PlantedWall.h", "comm/Skervil.h",
     "kept inside: config/objedit/PlantedWall (objedit) -> comm/Skervil (only peers/)"),
    ("config/hardware/parts/PlantedWall.h", "comm/qt/SkervilNotices.h",
     "kept inside: config/hardware/parts/PlantedWall (hardware/parts) -> comm/qt/SkervilNotices (only peers/)"),
    ("config/PlantedWall.h", "comm/Skervil.h",
     "kept inside: config/PlantedWall (.) -> comm/Skervil (only peers/)"),
    ("config/hmactor/PlantedWall.h", "config/hmsensor/TBinSensorF.h",
     "layer: config/hmactor/PlantedWall (hmactor) -> config/hmsensor/TBinSensorF (hmsensor, same floor)"),
    ("client/model/PlantedWall.h", "client/dialogs/ConnectF.h",
     "layer: client/model/PlantedWall (model) -> client/dialogs/ConnectF (dialogs)"),
    ("controls/pictures/PlantedWall.h", "controls/TextFrame.h",
     "layer: controls/pictures/PlantedWall (pictures) -> controls/TextFrame (.)"),
    ("comm/PlantedWall2.h", "comm/qt/SkervilNotices.h",
     "layer: comm/PlantedWall2 (.) -> comm/qt/SkervilNotices (qt)"),
    ("common/qt/PlantedWall.h", "common/xmlrpc/XmlRpcValue.h",
     "layer: common/qt/PlantedWall (qt) -> common/xmlrpc/XmlRpcValue (xmlrpc, same floor)"),
    ("engine/core/devices/PlantedWall.h", "engine/core/values/ValueSetter.h",
     "layer: engine/core/devices/PlantedWall (devices) -> engine/core/values/ValueSetter (values)"),
    ("engine/net/PlantedWall.h", "engine/core/Tables.h",
     "layer: engine/net/PlantedWall (net) -> engine/core/Tables (core)"),
    ("engine/core/PlantedWall.h", "engine/rpc/EngineRpc.h",
     "layer: engine/core/PlantedWall (core) -> engine/rpc/EngineRpc (rpc)"),
    ("engine/rpc/PlantedWall.h", "engine/hist/HistStore.h",
     "layer: engine/rpc/PlantedWall (rpc) -> engine/hist/HistStore (not a layer)"),
]


class WalledFolders(unittest.TestCase):
    def test_tree_passes_and_each_planted_include_fails(self):
        with tempfile.TemporaryDirectory() as root:
            copy_sources(root)
            code, out = run_checker(root)
            self.assertEqual(code, 0, out)
            for path, included, _ in PLANTED:
                self.assertTrue(os.path.isfile(os.path.join(root, included)), included)
                write_tree(root, {path: '#pragma once\n#include "%s"\n' % included})
            code, out = run_checker(root)
            self.assertEqual(code, 1, out)
            for path, _, fault in PLANTED:
                with self.subTest(path):
                    self.assertIn(fault + "\n", out)


class RealTree(unittest.TestCase):
    def copy_engine(self, root):
        shutil.copytree(os.path.join(SOURCE, "engine"), os.path.join(root, "engine"),
                        ignore=shutil.ignore_patterns("corpus", "build*"))

    def test_engine_passes(self):
        with tempfile.TemporaryDirectory() as root:
            self.copy_engine(root)
            code, out = run_checker(root, "engine")
            self.assertEqual(code, 0, out)

    def test_planted_upward_include_fails(self):
        with tempfile.TemporaryDirectory() as root:
            self.copy_engine(root)
            records = os.path.join(root, "engine", "core", "Records.h")
            with open(records, "a", encoding="latin-1") as f:
                f.write('#include "engine/core/macro/ProgramRunner.h"\n')
            code, out = run_checker(root, "engine")
            self.assertEqual(code, 1, out)
            self.assertIn("layer: engine/core/Records (.) -> engine/core/macro/ProgramRunner (macro)", out)


if __name__ == "__main__":
    unittest.main()
