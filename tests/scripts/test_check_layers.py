#!/usr/bin/env python3
# scripts/check_layers on small planted trees, and on a copy of this repository's source folders
# with one include against the order planted in it.
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SCRIPT = REPO / "scripts" / "check_layers"

LAYERS = "# bottom first\ndecoder\nplatform\nplugins\nui qt\n"

# A tree that keeps to the order: each folder includes itself and those before it, ui (a Qt
# folder) includes Qt, the plug-in only the plug-in header, and the unchecked folders (and a
# build tree) anything.
CLEAN = {
    "decoder/frame.h": "#pragma once\n#include <cstdint>\n#include \"decoder/tables.h\"\n",
    "decoder/tables.h": "#pragma once\n",
    "platform/text.h": "#pragma once\n#include \"decoder/frame.h\"\n",
    "platform/text.cpp": "#include \"platform/text.h\"\n#include \"text_local.h\"\n"
                         "#include <sys/stat.h>\n#include \"net/socket.h\"\n",
    "platform/net/socket.h": "#pragma once\n",
    "plugins/plovex_plugin.h": "#pragma once\n#include <stdint.h>\n",
    "ui/main_window.h": "#pragma once\n#include <QMainWindow>\n",
    "ui/skin/skin.cpp": "#include <QtCore/QString>\n#include \"platform/text.h\"\n"
                        "#include \"ui/main_window.h\"\n#include \"skin.moc\"\n"
                        "#include \"autogen/include/skin_gen.moc\"\n",
    "bundled/vis.cpp": "#include <QDialog>\n#include <cstdio>\n#include \"bundled/config.h\"\n"
                       "#include \"plugins/plovex_plugin.h\"\n",
    "bundled/config.h": "#pragma once\n",
    "tools/decode.cpp": "#include \"ui/main_window.h\"\n#include \"tests/helper.h\"\n",
    "tests/ui/window_test.cpp": "#include <QWidget>\n#include \"ui/main_window.h\"\n",
    "docs/notes.md": "#include \"ui/main_window.h\"\n",
    "build/CMakeCache.txt": "",
    "build/moc_main_window.cpp": "#include \"ui/main_window.h\"\n",
}
CLEAN_SUMMARY = "check_layers: 10 files, 18 includes, no include against the order\n"

AFTER = "which comes after it in scripts/layers.txt"

# (what, files added to or replaced in CLEAN, layers.txt, exit status, lines expected on stderr)
CASES = [
    ("an upward include",
     {"platform/text.cpp": "#include \"platform/text.h\"\n\n#include \"ui/main_window.h\"\n"},
     LAYERS, 1,
     [f"platform/text.cpp:3: platform includes \"ui/main_window.h\" of ui, {AFTER}"]),
    ("an include of a later folder's subfolder, from a subfolder",
     {"decoder/layer3/huffman.cpp": "#include \"decoder/frame.h\"\n#include \"ui/skin/skin.h\"\n"},
     LAYERS, 1,
     [f"decoder/layer3/huffman.cpp:2: decoder includes \"ui/skin/skin.h\" of ui, {AFTER}"]),
    ("an upward include through .. beside the file",
     {"platform/text.cpp": "#include \"../ui/main_window.h\"\n#include \"../../outside.h\"\n"},
     LAYERS, 1, [f"platform/text.cpp:1: platform includes \"../ui/main_window.h\" of ui, {AFTER}",
                 "platform/text.cpp:2: platform includes \"../../outside.h\", which is outside the "
                 "tree"]),
    ("an upward include in angle brackets",
     {"platform/text.cpp": "#include <vector>\n#include <ui/main_window.h>\n"}, LAYERS, 1,
     [f"platform/text.cpp:2: platform includes <ui/main_window.h> of ui, {AFTER}"]),
    ("an include of tests from a layer",
     {"platform/text.cpp": "#include \"tests/ui/helper.h\"\n"}, LAYERS, 1,
     ["platform/text.cpp:1: platform includes \"tests/ui/helper.h\" of tests, which is not a "
      "folder in scripts/layers.txt"]),
    ("Qt headers in a core folder",
     {"decoder/frame.cpp": "#include <QString>\n#  include <QtCore/qglobal.h>\n#include <queue>\n"},
     LAYERS, 1, ["decoder/frame.cpp:1: decoder includes Qt header <QString> but is not a Qt folder",
                 "decoder/frame.cpp:2: decoder includes Qt header <QtCore/qglobal.h> but is not a "
                 "Qt folder"]),
    ("includes in comments and raw strings",
     {"platform/text.cpp": "// #include \"ui/a.h\"\n/* old:\n#include \"ui/b.h\"\n*/\n"
                           "// continued \\\n#include \"ui/c.h\"\nint x = 1'000; /* '\n"
                           "#include <QWidget> */\nauto help = R\"(\n#include \"ui/d.h\"\n)\";\n"},
     LAYERS, 0, []),
    ("includes after literals holding comment marks and quotes",
     {"platform/text.cpp": "const char* s = \"/* not a comment\";\n#include \"ui/a.h\"\n"
                           "char q = '\"';\n#  include \"ui/b.h\"\nauto r = R\"(// */)\";\n"
                           "\t#\tinclude <QWidget>\n"},
     LAYERS, 1, [f"platform/text.cpp:2: platform includes \"ui/a.h\" of ui, {AFTER}",
                 f"platform/text.cpp:4: platform includes \"ui/b.h\" of ui, {AFTER}",
                 "platform/text.cpp:6: platform includes Qt header <QWidget> but is not a Qt "
                 "folder"]),
    ("a bundled plug-in including the engine or the plug-in host",
     {"bundled/dsp.cpp": "#include \"plugins/plovex_plugin.h\"\n#include \"engine/x.h\"\n"
                         "#include \"plugins/plugin_host.h\"\n"}, LAYERS, 1,
     ["bundled/dsp.cpp:2: bundled includes \"engine/x.h\", but a bundled plug-in may include only",
      "bundled/dsp.cpp:3: bundled includes \"plugins/plugin_host.h\", but"]),
    ("a listed folder that is missing", {}, LAYERS + "vis\n", 2,
     ["check_layers: error: scripts/layers.txt names vis/, which is not a folder of the tree"]),
    ("a folder with code that is not listed",
     {"shell/startup.cpp": "#include \"ui/main_window.h\"\n"}, LAYERS, 2,
     ["check_layers: error: shell/ holds source files but is not in scripts/layers.txt"]),
    ("a malformed layers file", {}, LAYERS + "vis gui\n", 2,
     ["check_layers: scripts/layers.txt:6: expected a new folder name"]),
    ("a folder listed twice", {}, LAYERS + "decoder\n", 2,
     ["check_layers: scripts/layers.txt:6: expected a new folder name"]),
    ("no layers file", {}, None, 2, ["check_layers: cannot read"]),
]


def plant(root, files, layers):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    if layers is not None:
        (root / "scripts").mkdir(exist_ok=True)
        (root / "scripts" / "layers.txt").write_text(layers)


def check(root, *args):
    return subprocess.run([str(SCRIPT), "--root", str(root), *args], capture_output=True,
                          text=True, timeout=120)


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="check_layers."))
        self.addCleanup(shutil.rmtree, self.root)

    def test_clean_tree_passes_with_one_summary_line(self):
        plant(self.root, CLEAN, LAYERS)
        run = check(self.root)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, CLEAN_SUMMARY, ""))

    def test_planted_trees(self):
        for what, files, layers, status, expected in CASES:
            with self.subTest(what):
                root = Path(tempfile.mkdtemp(dir=self.root))
                plant(root, {**CLEAN, **files}, layers)
                run = check(root)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                for line in expected:
                    self.assertIn("\n" + line, "\n" + run.stderr)
                if status == 1:  # one line for each fault, then the summary
                    self.assertEqual(len(run.stderr.splitlines()), len(expected) + 1, run.stderr)

    def test_usage_error(self):
        plant(self.root, CLEAN, LAYERS)
        self.assertEqual(check(self.root, "--no-such-option").returncode, 2)

    def test_upward_include_planted_in_a_copy_of_this_tree(self):
        # The real folders with the real order: whatever the tree holds today, planting one
        # include of ui/ in platform/ adds exactly that one fault.
        words = [line.split("#", 1)[0].split() for line in
                 (REPO / "scripts" / "layers.txt").read_text().splitlines()]
        copy = self.root / "repo"
        for folder in [w[0] for w in words if w] + ["bundled"]:
            if (REPO / folder).is_dir():
                shutil.copytree(REPO / folder, copy / folder,
                                ignore=shutil.ignore_patterns(".*", "build*"))
        (copy / "scripts").mkdir()
        shutil.copy(REPO / "scripts" / "layers.txt", copy / "scripts")
        before = check(copy)
        text = copy / "platform" / "text.cpp"
        self.assertTrue(text.is_file(), "platform/text.cpp is not in the tree")
        source = text.read_text()
        line = source.count("\n") + 1 + (not source.endswith("\n"))
        text.write_text(source + ("" if source.endswith("\n") else "\n")
                        + "#include \"ui/main_window.h\"\n")
        after = check(copy)
        planted = (f"platform/text.cpp:{line}: platform includes \"ui/main_window.h\" of ui, "
                   f"{AFTER}")
        self.assertNotEqual(after.returncode, 0)
        self.assertIn(planted, after.stderr.splitlines())
        faults = lambda run: [line for line in run.stderr.splitlines()
                              if not line.startswith("check_layers")]
        self.assertEqual(sorted(faults(after)), sorted(faults(before) + [planted]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
