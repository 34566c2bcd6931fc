#!/usr/bin/env python3
"""run-fuzzer keeps a target's scratch files in its work folder and removes them,
and runs a finding again into the log."""
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "run-fuzzer")

# A stand-in target: makes a scratch folder in the temp folder, as targets do, and
# fails (a finding) when told to.
FAKE = """#!/bin/sh
mktemp -d "${TMPDIR:-/tmp}/fake-fuzz-XXXXXX" >/dev/null
for a in "$@"; do case "$a" in -artifact_prefix=*) prefix=${a#-artifact_prefix=};; -runs=1) echo "again: $ASAN_OPTIONS"; exit 1;; esac; done
if [ -n "${FAKE_FINDING:-}" ]; then echo x > "${prefix}crash-1"; exit 1; fi
echo "Done 1 runs in 1 second(s)"
"""


class RunFuzzerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.system_tmp = os.path.join(self.tmp.name, "system-tmp")
        os.mkdir(self.system_tmp)
        self.fake = os.path.join(self.tmp.name, "fake")
        with open(self.fake, "w") as f:
            f.write(FAKE)
        os.chmod(self.fake, 0o755)
        self.work = os.path.join(self.tmp.name, "work")

    def run_fuzzer(self, **env):
        environment = dict(os.environ, TMPDIR=self.system_tmp, HA_FUZZ_SECONDS="1", **env)
        return subprocess.run([RUNNER, self.fake, os.path.join(self.tmp.name, "no-seeds"), self.work],
                              capture_output=True, text=True, env=environment)

    def test_scratch_files_stay_in_the_work_folder_and_go(self):
        done = self.run_fuzzer()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(os.listdir(self.system_tmp), [])
        self.assertFalse(os.path.exists(os.path.join(self.work, "tmp")))

    def test_a_finding_is_kept_and_run_again_with_whole_stacks(self):
        done = self.run_fuzzer(FAKE_FINDING="1")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(os.listdir(os.path.join(self.work, "crashes")), ["crash-1"])
        with open(os.path.join(self.work, "log")) as f:
            log = f.read()
        self.assertIn("again with whole stacks", log)
        self.assertIn("again: fast_unwind_on_malloc=0", log)
        self.assertEqual(os.listdir(self.system_tmp), [])


if __name__ == "__main__":
    unittest.main()
