"""A scratch source tree for a checker's test, and the checker run over it."""
import os
import subprocess
import sys
import tempfile


class ScratchTree:
    """Mix into a unittest.TestCase that names its CHECKER (a script's path)."""

    CHECKER = None

    def make_root(self, files):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = self.tmp.name
        for path, text in files.items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_checker(self):
        done = subprocess.run([sys.executable, self.CHECKER, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr
