"""Commands that convert many files at once, and the messages every command
prints about files: threads that cannot start, interrupts, hostile names.

Run by CTest with ZARV (the command) and ZARV_SAMPLES (the sample
generator) in the environment."""

import os
import random
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]


def run(*args, preexec_fn=None):
    proc = subprocess.run([ZARV, *map(str, args)], capture_output=True, preexec_fn=preexec_fn, timeout=120,
                          stdin=subprocess.DEVNULL)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


def temporaries(folder):
    return list(Path(folder).rglob(".*.zarv-*"))


class Samples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.samples = Path(cls.tmp.name) / "samples"
        subprocess.run([SAMPLES, cls.samples], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.tmp.name))


class BatchThreads(Samples):
    @unittest.skipIf(os.environ.get("ZARV_SANITIZED") == "1",
                     "the address sanitizer needs more address space than the limit leaves")
    def test_a_thread_that_cannot_start_is_an_error_and_nothing_is_converted(self):
        def one_big_stack_only():
            # Each thread reserves a stack of RLIMIT_STACK: the address space
            # holds the first and not the second.
            resource.setrlimit(resource.RLIMIT_STACK, (1 << 30, 1 << 30))
            resource.setrlimit(resource.RLIMIT_AS, (1600 << 20, 1600 << 20))

        inputs = [self.samples / "dungeon-le.dat", self.samples / "dungeon-be.dat", self.samples / "save-dos.dat"]
        out = self.work / "out"
        status, _, err = run("dungeon", "to-json", *inputs, "-d", out, "-j", "4", preexec_fn=one_big_stack_only)
        self.assertEqual(status, 1, err)
        self.assertRegex(err, r"^zarv: cannot start thread 3 of 3: .*; nothing converted \(a lower -j needs fewer "
                              r"threads\)\n$")
        self.assertFalse(out.exists() and any(out.iterdir()))

    def test_jobs_beyond_four_a_core_are_capped_with_a_note(self):
        status, out, err = run("dungeon", "to-json", self.samples / "dungeon-le.dat", "-d", self.work, "-j", "1000")
        self.assertEqual(status, 0, err)
        self.assertRegex(err, r"^zarv: -j 1000 is more than 4 threads for each of the \d+ cores?; using -j \d+\n$")
        self.assertIn("converted 1 of 1 file", out)


class BatchInterrupts(Samples):
    def test_ctrl_c_leaves_no_temporary_file_at_any_jobs(self):
        songs = self.work / "songs"
        songs.mkdir()
        for n in range(40):
            shutil.copy(self.samples / "song.mod", songs / f"song-{n}.mod")
        inputs = sorted(songs.iterdir())
        rng = random.Random(11)
        for jobs in ("2", "4"):
            for n in range(12):
                out = self.work / f"out-{jobs}-{n}"
                proc = subprocess.Popen([ZARV, "music", "render", *inputs, "-d", out, "-j", jobs],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0.02, 0.4))
                proc.send_signal(signal.SIGINT)
                status = proc.wait()
                with self.subTest(jobs=jobs, run=n):
                    self.assertIn(status, (0, -signal.SIGINT))
                    self.assertEqual(temporaries(out) if out.exists() else [], [])


class NamesInMessages(Samples):
    def test_a_name_never_breaks_a_line_or_reaches_the_terminal_raw(self):
        hostile = "x\nzarv: fake message\x1b[31m\x9b"
        shown = "x\\x0azarv: fake message\\x1b[31m\\u009b"
        unknown = self.work / hostile
        unknown.write_bytes(b"not game data\n")
        folder = self.work / (hostile + "dir")
        folder.mkdir()
        cases = [
            (["info", unknown], 1, f"{unknown.parent}/{shown}: not a kind of file zarv knows"),
            (["dungeon", "to-json", self.work / "nowhere" / hostile], 1, f"cannot open {self.work}/nowhere/{shown}"),
            (["dungeon", "to-json", self.samples / "dungeon-le.dat", "-o", folder], 2,
             f"{self.work}/{shown}dir is a folder; -o names one output file"),
            (["dungeon", "to-json", self.samples / "dungeon-le.dat", "-o", self.work / hostile / "out.json"], 1,
             f"cannot create a file in {self.work}/{shown}"),
            (["atlas", self.work / "nowhere" / hostile, "-d", self.work / "site"], 1,
             f"{self.work}/nowhere/{shown}: not a folder"),
        ]
        for args, expected, message in cases:
            with self.subTest(args=args[:2], message=message):
                status, _, err = run(*args)
                self.assertEqual(status, expected, err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertNotIn("\x1b", err)
                self.assertNotIn("\x9b", err)
                self.assertIn(message, err)

if __name__ == "__main__":
    unittest.main()
