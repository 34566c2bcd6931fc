#!/usr/bin/env python3
"""The modal-dialog checker fails on a dialog run past ExecModal and passes event
loops, applications, menus, ExecModal's own file, comments, texts and tests."""
import os
import unittest

from checker_tree import ScratchTree

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check-modal-dialogs")

CLEAN = {
    "controls/ModalRun.cpp": 'int ExecModal(QDialog& d) { return d.exec(); }\n',
    "config/run/Runner.cpp": (
        'void Wait() {\n'
        '    QEventLoop loop;\n'
        '    loop.exec();\n'
        '    auto other = std::make_shared<QEventLoop>();\n'
        '    other->exec();\n'
        '    if (ExecModal(dialog) == QDialog::Accepted) {}\n'
        '}\n'),
    "config/editor/app/Main.cpp": 'int main() { OwnApplication app(argc, argv); return app.exec(); }\n',
    "client/Popup.cpp": 'void Show() { QMenu menu; menu.exec(); QMenu* m = make(); m->exec(pos); }\n',
    "client/Words.cpp": (
        '// never dialog.exec() here\n'
        '/* nor QMessageBox::information(this, t, t)\n */\n'
        'const char* t = "box.exec() and QFileDialog::getOpenFileName(";\n'),
    "client/tests/ClientTest.cpp": 'void T() { dialog.exec(); QMessageBox::warning(0, t, t); }\n',
    "controls/README.md": 'Never dialog.exec().\n',
}


class CheckModalDialogsTest(ScratchTree, unittest.TestCase):
    CHECKER = CHECKER

    def make_tree(self):
        self.make_root(CLEAN)

    def test_clean_tree_passes(self):
        self.make_tree()
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)
        self.assertIn("0 error(s)", out)

    def test_planted_dialogs_fail(self):
        cases = [
            ("a dialog by value", "config/macroedit/Editor.cpp",
             'bool E() { TWaitF d(this); return d.exec() == QDialog::Accepted; }\n', 1),
            ("a dialog by pointer", "config/viewedit/Hooks.cpp",
             'bool H(QPointer<Chooser> guard) { return guard->exec() == 1; }\n', 1),
            ("a dialog in a header", "controls/Ask.h",
             '#pragma once\ninline int Ask(QDialog& d) { return d . exec ( ); }\n', 1),
            ("a dialog's own exec", "config/editor/ShowF.cpp", 'void TShowF::run() { exec(); }\n', 1),
            ("a dereferenced dialog", "client/dialogs/Times.cpp", 'void R() { (*dialog).exec(); }\n', 1),
            ("static helpers", "config/dialogs/Pick.cpp",
             'void P() {\n'
             '    QMessageBox::question(this, t, t);\n'
             '    auto f = QFileDialog::getSaveFileName(this);\n'
             '    QColorDialog::getColor(c, this); QFontDialog::getFont(&ok, f, this);\n'
             '}\n', 4),
            ("a dialog named like a loop elsewhere", "common/qt/Mixed.cpp",
             'void M() { QEventLoop loop; loop.exec(); box.exec(); }\n', 1),
        ]
        for name, path, text, count in cases:
            with self.subTest(name):
                self.make_tree()
                self.write(path, text)
                code, out = self.run_checker()
                self.assertEqual(code, 1, out)
                self.assertEqual(out.count(f"error: {path}:"), count, out)


if __name__ == "__main__":
    unittest.main()
