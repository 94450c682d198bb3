"""The zarv command as a user runs it: exit statuses, messages, and the files
it leaves behind when reading or writing goes wrong.

Run by CTest with ZARV (the command), ZARV_SAMPLES (the sample generator) and
ZARV_PROJECT_VERSION in the environment."""

import json
import os
import re
import resource
import signal
import struct
import subprocess
import tempfile
import unittest
import wave
import zlib
from pathlib import Path

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]
PROJECT_VERSION = os.environ["ZARV_PROJECT_VERSION"]


def run(*args, stdin=None, stdout=subprocess.PIPE, limit_file_size=None, cwd=None):
    """Runs zarv and returns (status, stdout bytes, stderr text)."""

    def limit():
        if limit_file_size is not None:
            # Writes past the limit fail with EFBIG instead of killing us,
            # which is how a full disk looks to the command.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))

    proc = subprocess.Popen([ZARV, *map(str, args)], stdin=stdin if stdin is not None else subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE, preexec_fn=limit, cwd=cwd)
    out, err = proc.communicate()
    return proc.returncode, out or b"", err.decode("utf-8", "replace")


def peak_rss_kib(*args):
    """Peak resident memory of one zarv run, in KiB, and its status."""
    pid = os.fork()
    if pid == 0:  # pragma: no cover - child
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        os.execv(ZARV, [ZARV, *map(str, args)])
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


class CommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.samples = Path(cls.tmp.name) / "samples"
        subprocess.run([SAMPLES, cls.samples], check=True, stdout=subprocess.DEVNULL)
        cls.dungeon = cls.samples / "dungeon-le.dat"
        cls.archive = cls.samples / "graphics-v4-le.dat"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(dir=self.tmp.name))

    def leftovers(self, folder):
        return [p.name for p in Path(folder).rglob(".*zarv-*")]


class WritingOutput(CommandTest):
    def test_a_failed_write_keeps_the_old_file_and_fails(self):
        target = self.work / "dungeon.json"
        target.write_text("old contents")
        status, _, err = run("dungeon", "to-json", self.dungeon, "-o", target, limit_file_size=4096)
        self.assertEqual(status, 1)
        self.assertIn(f"zarv: cannot write {target}", err)
        self.assertEqual(target.read_text(), "old contents")
        self.assertEqual(self.leftovers(self.work), [])

    def test_a_full_device_is_reported(self):
        status, _, err = run("dungeon", "to-json", self.dungeon, "-o", "/dev/full")
        self.assertEqual(status, 1)
        self.assertIn("zarv: cannot write /dev/full", err)

    def test_a_full_standard_output_is_reported(self):
        with open("/dev/full", "wb") as full:
            status, _, err = run("dungeon", "to-json", self.dungeon, stdout=full)
        self.assertEqual(status, 1)
        self.assertIn("zarv: cannot write standard output", err)

    def test_a_complete_write_replaces_the_file_and_keeps_its_mode(self):
        target = self.work / "dungeon.json"
        target.write_text("old contents")
        target.chmod(0o640)
        status, _, err = run("dungeon", "to-json", self.dungeon, "-o", target)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(target.read_text().startswith("{"))
        self.assertEqual(target.stat().st_mode & 0o777, 0o640)
        self.assertEqual(self.leftovers(self.work), [])

    def test_batch_commands_report_each_failed_file(self):
        for command in (["graphics", "extract", self.archive, "-d", self.work / "x"],
                        ["graphics", "contact-sheet", self.archive, "-d", self.work / "s"],
                        ["dungeon", "draw", self.dungeon, "-d", self.work / "d"]):
            with self.subTest(command=command[:2]):
                status, _, err = run(*command, limit_file_size=64)
                self.assertEqual(status, 1)
                self.assertIn("cannot write", err)
                self.assertEqual(self.leftovers(self.work), [])


class ReadingInput(CommandTest):
    def test_a_directory_is_refused(self):
        status, _, err = run("dungeon", "to-json", self.work)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {self.work}: is a directory, not a file\n")

    def test_an_endless_device_stops_at_the_limit(self):
        status, _, err = run("--max-input", "1M", "music", "detect", "/dev/zero")
        self.assertEqual(status, 1)
        self.assertEqual(err, "zarv: /dev/zero: more than 1048576 bytes from a stream; "
                              "raise --max-input to read more\n")

    def test_standard_input_is_read(self):
        with open(self.dungeon, "rb") as f:
            status, out, err = run("dungeon", "to-json", "-", stdin=f)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith(b"{"))

    def test_a_sparse_file_costs_no_memory_to_reject(self):
        sparse = self.work / "sparse.dat"
        with open(sparse, "wb") as f:
            f.truncate(2 << 30)
        rss, status = peak_rss_kib("graphics", "header", sparse)
        self.assertEqual(status, 1)
        self.assertLess(rss, 100 * 1024)


class OutputPaths(CommandTest):
    def test_a_dot_dot_stem_stays_inside_the_folder(self):
        (self.work / "traversal").mkdir()
        archive = self.work / "traversal" / "...dat"
        archive.write_bytes(self.archive.read_bytes())
        (self.work / "sheet").mkdir()
        status, _, err = run("graphics", "contact-sheet", "-d", self.work / "sheet", archive)
        self.assertEqual((status, err), (0, ""))
        outside = [p for p in self.work.iterdir() if p.name not in ("traversal", "sheet")]
        self.assertEqual(outside, [])
        self.assertTrue(list((self.work / "sheet").glob("*/*.png")))

    def test_archives_of_one_name_get_their_own_folders(self):
        for release in ("dos", "mac"):
            (self.work / release).mkdir()
            (self.work / release / "graphics.dat").write_bytes(self.archive.read_bytes())
        status, _, err = run("graphics", "contact-sheet", "-d", self.work / "sheet",
                                self.work / "dos" / "graphics.dat", self.work / "mac" / "graphics.dat")
        self.assertEqual((status, err), (0, ""))
        folders = sorted(p.name for p in (self.work / "sheet").iterdir() if p.is_dir())
        self.assertEqual(folders, ["graphics", "graphics-2"])
        counts = [len(list((self.work / "sheet" / f).glob("*.png"))) for f in folders]
        self.assertEqual(counts[0], counts[1])
        self.assertGreater(counts[0], 0)


class TerminalMessages(CommandTest):
    def test_control_characters_from_the_input_are_escaped(self):
        document = self.work / "hostile.json"
        document.write_bytes(b'{"byte_order": "\\u001b]0;pwned\\u0007\\u001b[2J"}')
        status, _, err = run("dungeon", "from-json", document, "-o", self.work / "out.dat")
        self.assertEqual(status, 1)
        self.assertNotIn("\x1b", err)
        self.assertNotIn("\x07", err)
        self.assertIn("\\x1b]0;pwned\\x07\\x1b[2J", err)
        self.assertFalse((self.work / "out.dat").exists())


class Mistakes(CommandTest):
    def test_unknown_names_are_named_back_with_the_nearest_valid_one(self):
        cases = [
            (["dungen", "to-json", "x"], "zarv: unknown command 'dungen'; did you mean 'dungeon'?\n"),
            (["grpahics", "header", "x"], "zarv: unknown command 'grpahics'; did you mean 'graphics'?\n"),
            (["dungeon", "to-jsn", "x"], "zarv: unknown command 'to-jsn' for 'zarv dungeon'; did you mean 'to-json'?\n"),
            (["dungeon", "to-json", "--ouput", "x", "y"],
             "zarv: unknown option '--ouput' for 'zarv dungeon to-json'; did you mean '--output'?\n"),
            (["qqq"], "zarv: unknown command 'qqq' (one of: "),
            (["dungeon", "to-json", "--frobnicate", "x"],
             "zarv: unknown option '--frobnicate' for 'zarv dungeon to-json' (one of: --help, --output, --dir, "
             "--recursive, --jobs, --version, --max-input, --quiet, --verbose)"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith(expected), err)

    def test_version_names_the_program(self):
        status, out, _ = run("--version")
        self.assertEqual((status, out), (0, f"zarv {PROJECT_VERSION}\n".encode()))

    def test_binary_output_to_a_terminal_is_refused_by_every_command(self):
        import pty
        documents = {}
        for group, sample in (("dungeon", "dungeon-le.dat"), ("save", "save-dos.dat")):
            documents[group] = self.work / f"{group}.json"
            self.assertEqual(run(group, "to-json", self.samples / sample, "-o", documents[group])[0], 0)
        images = self.work / "images"
        self.assertEqual(run("graphics", "extract", "--manifest", self.archive, "-d", images)[0], 0)
        for args in (["dungeon", "from-json", documents["dungeon"]], ["save", "from-json", documents["save"]],
                     ["music", "hmp-to-mid", self.samples / "song.hmp"],
                     ["music", "p41a-to-mod", self.samples / "song.p41a"],
                     ["music", "render", self.samples / "song.mod"],
                     ["sound", "snd-to-wav", self.samples / "beep.snd"],
                     ["graphics", "png", self.archive, "3", "0", "0"],
                     ["graphics", "replace", self.archive, "1-2-0", images / "001-002-000.png"],
                     ["graphics", "pack", images],
                     ["resfork", "extract", self.samples / "sounds.rsrc", "snd", "128"]):
            with self.subTest(args=args[:2]):
                controller, terminal = pty.openpty()
                try:
                    status, _, err = run(*args, stdout=terminal)
                finally:
                    os.close(controller)
                    os.close(terminal)
                self.assertEqual(status, 2)
                self.assertEqual(err, "zarv: not writing binary output to a terminal; use -o FILE or a pipe\n")


class Batch(CommandTest):
    def test_several_inputs_each_get_an_output_and_failures_do_not_stop_the_others(self):
        broken = self.work / "broken.dat"
        broken.write_bytes(b"not a dungeon")
        out = self.work / "out"
        status, listing, err = run("dungeon", "to-json", "-j", "2", self.dungeon, broken,
                                   self.samples / "dungeon-be.dat", "-d", out)
        self.assertEqual(status, 1)
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["dungeon-be.json", "dungeon-le.json"])
        # The files written are listed with -v only; the summary always.
        self.assertEqual(listing, f"converted 2 of 3 files into {out}, 1 failed\n".encode())
        status, listing, _ = run("dungeon", "to-json", self.dungeon, "-d", out, "-v")
        self.assertEqual(listing, f"{self.dungeon} -> {out / 'dungeon-le.json'}\n"
                                  f"converted 1 of 1 file into {out}\n".encode())
        self.assertIn("zarv: 1 of 3 files failed:\n", err)
        self.assertIn(f"zarv:   {broken}: unrecognized dungeon.dat", err)

    def test_folders_are_converted_with_r_keeping_their_layout(self):
        tree = self.work / "tree"
        (tree / "mac").mkdir(parents=True)
        (tree / "dos.dat").write_bytes(self.dungeon.read_bytes())
        (tree / "mac" / "dungeon.dat").write_bytes((self.samples / "dungeon-be.dat").read_bytes())
        status, listing, err = run("dungeon", "to-json", "-r", "-q", tree, "-d", self.work / "out")
        self.assertEqual((status, listing, err), (0, b"", ""))
        self.assertTrue((self.work / "out" / "dos.json").is_file())
        self.assertTrue((self.work / "out" / "mac" / "dungeon.json").is_file())

    def test_a_folder_without_r_and_several_inputs_without_d_are_refused(self):
        status, _, err = run("dungeon", "to-json", self.work, "-d", self.work / "out")
        self.assertEqual(status, 1)
        self.assertIn("is a directory; add -r", err)
        status, _, err = run("dungeon", "to-json", self.dungeon, self.dungeon)
        self.assertEqual((status, err), (2, "zarv: several inputs need -d DIR for their outputs\n"))

    def test_an_output_never_replaces_its_input(self):
        copy = self.work / "doc.json"
        status, _, _ = run("dungeon", "to-json", self.dungeon, "-o", copy)
        self.assertEqual(status, 0)
        before = copy.read_bytes()
        status, _, err = run("dungeon", "voproject", copy, "-d", self.work)
        self.assertEqual(status, 1)
        status, _, err = run("dungeon", "to-json", copy, "-d", self.work)
        self.assertEqual(status, 2)
        self.assertIn("would overwrite the input", err)
        self.assertEqual(copy.read_bytes(), before)


class Discover(CommandTest):
    def test_info_tells_each_kind_and_json_is_for_scripts(self):
        import json
        expected = [
            ("dungeon-le.dat", "dungeon", "dungeon", "little-endian, 3 maps"),
            ("dungeon-be.dat", "dungeon", "dungeon", "big-endian, 3 maps"),
            ("graphics-v4-le.dat", "graphics archive", "graphics", "format 4, little-endian"),
            ("song.hmp", "HMP song", "music", "bytes"),
            ("ovn-valid.ovn", "hunk executable", "ovn", "checksums valid"),
            ("save-dos.dat", "savegame", "save", "DosRetail, little-endian, "),
            ("save-mac.dat", "savegame", "save", "MacRetail, big-endian, "),
            ("save-beta.dat", "savegame", "save", "DosBetaV09, little-endian, "),
            ("sounds.rsrc", "resource fork", "resfork", "bare, "),
            ("sounds.adf", "resource fork", "resfork", "in AppleDouble, "),
            ("sounds.bin", "resource fork", "resfork", "in MacBinary, "),
            ("beep.snd", "Macintosh sound", "sound", "8-bit, 22255 Hz, 2225 samples"),
        ]
        files = [self.samples / name for name, *_ in expected]
        status, out, err = run("info", "--json", *files)
        self.assertEqual((status, err), (0, ""))
        found = json.loads(out)
        for (name, kind, command, summary), entry in zip(expected, found, strict=True):
            with self.subTest(name=name):
                self.assertEqual((entry["kind"], entry["command"]), (kind, command))
                self.assertIn(summary, entry["summary"])
        status, out, _ = run("info", self.samples / "dungeon-be.dat", self.samples / "save-dos.dat")
        self.assertEqual(status, 0)
        self.assertIn(b": dungeon, big-endian, 3 maps", out)
        self.assertRegex(out, rb"save-dos.dat: savegame, DosRetail, little-endian, \d+ champions?, party on map")

    def test_an_unknown_file_is_named_and_counted(self):
        unknown = self.work / "notes.txt"
        unknown.write_text("hello")
        status, out, err = run("info", unknown, self.dungeon)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {unknown}: not a kind of file zarv knows\n")
        self.assertIn(b"dungeon", out)

    def test_zeros_are_no_resource_fork_however_many(self):
        # Zeros read as a fork of one empty resource; a sparse 100 GB file
        # must be turned away by its header as cheaply as a small one.
        small, sparse = self.work / "zeros.bin", self.work / "sparse.bin"
        small.write_bytes(bytes(100))
        with open(sparse, "wb") as f:
            f.truncate(100 << 30)
        for path in (small, sparse):
            with self.subTest(path=path.name):
                status, out, err = run("info", path)
                self.assertEqual((status, out, err), (1, b"", f"zarv: {path}: not a kind of file zarv knows\n"))

    def test_a_file_of_another_kind_names_the_command_that_fits(self):
        status, _, err = run("dungeon", "to-json", self.archive)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {self.archive}: unrecognized dungeon.dat: no byte order produced a plausible "
                              "header (this looks like a graphics archive; see 'zarv graphics --help')\n")

    def test_graphics_list_shows_every_image(self):
        status, out, err = run("graphics", "list", self.archive)
        self.assertEqual((status, err), (0, ""))
        lines = out.decode().splitlines()
        self.assertEqual(lines[-1], "8 images")
        self.assertIn("   3    0    0     9     64x48  4-bit body          item 2", lines)


class ErrorsNameTheNextStep(CommandTest):
    def test_each_error_names_the_file_and_what_to_do(self):
        damaged = self.samples / "graphics-damaged-v4-le.dat"
        fork = self.samples / "sounds.rsrc"
        song = self.samples / "song.hmp"
        out = self.work / "out"
        cases = [
            (["graphics", "png", damaged, "1", "5", "0", "-o", out], 1,
             f"zarv: {damaged}: the image record (1, 5, 0) is damaged: it names item 999, which the archive does not "
             f"have (it has 8 items); 'zarv graphics list {damaged}' shows every image record\n"),
            (["graphics", "png", self.archive, "9", "9", "9", "-o", out], 1,
             f"zarv: {self.archive}: no image record for (9, 9, 9): the archive lists no image of these class "
             f"numbers; 'zarv graphics list {self.archive}' shows every image record\n"),
            (["resfork", "extract", fork, "SND", "128", "-o", out], 1,
             f"zarv: {fork}: no resource 'SND ' 128; the fork holds types 'snd ', 'TEXT' (types are case-sensitive: "
             f"'snd ' differs only in case); 'zarv resfork list {fork}' shows every resource\n"),
            (["resfork", "extract", fork, "snd", "999", "-o", out], 1,
             f"zarv: {fork}: no resource 'snd ' 999; the fork's 'snd ' resources have ids 128, 129, 130; "
             f"'zarv resfork list {fork}' shows every resource\n"),
            (["ovn", "roundtrip", song], 1,
             f"zarv: {song}: bad magic: not an OVN structure (this looks like a HMP song; see 'zarv music --help')\n"),
            (["resfork", "list", song], 1, "(this looks like a HMP song; see 'zarv music --help')\n"),
            (["dungeon", "draw", song, "-d", out], 1, "(this looks like a HMP song; see 'zarv music --help')\n"),
            (["dungeon", "from-json", self.dungeon, "-o", out], 1,
             "(this is a dungeon, not its JSON document; 'zarv dungeon to-json' makes one)\n"),
            (["dungeon"], 2, "zarv: A subcommand is required (see 'zarv dungeon --help')\n"),
            (["resfork", "extract-all", fork], 2, "--dir is required (see 'zarv resfork extract-all --help')\n"),
            (["dungeon", "to-json", self.dungeon, "-o", self.work], 2,
             f"zarv: {self.work} is a folder; -o names one output file (-d DIR writes into a folder)\n"),
            (["dungeon", "draw", self.dungeon, "-o", out], 2,
             "zarv: zarv dungeon draw writes several files; name their folder with -d DIR, not -o\n"),
        ]  # fmt: skip
        for args, status, message in cases:
            with self.subTest(args=args[:2]):
                got, _, err = run(*args, cwd=self.work)
                self.assertEqual(got, status, err)
                self.assertTrue(err.endswith(message), err)
                self.assertEqual(sorted(p.name for p in self.work.iterdir()), [], "nothing is written")

    def test_help_says_zarv_lists_help_once_and_ends_with_examples(self):
        status, out, _ = run("dungeon", "to-json", "--help")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(b"Convert a dungeon file to its lossless JSON document\n"
                                       b"Usage: zarv dungeon to-json "), out[:120])
        self.assertNotIn(b"--help", out)
        status, out, _ = run("--help")
        self.assertIn(b"-h,--help", out)
        for group in ("info", "dungeon", "save", "graphics", "music", "ovn", "resfork", "sound"):
            with self.subTest(group=group):
                status, out, _ = run(group, "--help")
                text = out.decode()
                self.assertEqual(status, 0)
                self.assertIn("\nEXAMPLES:\n  zarv " + group, text)
                self.assertIn("\nSEE ALSO:\n", text)
                self.assertNotIn("-h,--help", text)
                # Every command of the group shows how it is run.
                listing = text.split("\nSubcommands:\n")[1].split("\n\n")[0] if "\nSubcommands:\n" in text else ""
                for leaf in [line.split()[0] for line in listing.splitlines() if line.startswith("  ")]:
                    status, out, _ = run(group, leaf, "--help")
                    self.assertEqual(status, 0)
                    self.assertRegex(out.decode(), rf"\nEXAMPLES:\n  .*zarv {group} {leaf}[ \n]", f"{group} {leaf}")

    def test_numeric_options_refuse_what_is_not_a_number_in_their_range(self):
        song, archive, fork = self.samples / "song.mod", self.samples / "graphics-v4-le.dat", self.samples / "sounds.rsrc"
        out = self.work / "out"
        size = "a size in bytes (K, M, G and T multiply by 1024) from 1 to 18446744073709551615"
        gain = "a number from -100 to 100"
        cases = [
            (["--max-input", "-1000", "info", song], "--max-input", size, "-1000"),
            (["--max-input", "18446744073709551616", "info", song], "--max-input", size, "18446744073709551616"),
            (["--max-input", "16777216T", "info", song], "--max-input", size, "16777216T"),
            (["--max-input", "1.5M", "info", song], "--max-input", size, "1.5M"),
            (["music", "render", "--gain", "nan", song, "-o", out], "--gain", gain, "nan"),
            (["music", "render", "--gain", "abc", song, "-o", out], "--gain", gain, "abc"),
            (["music", "render", "--gain", "1e999", song, "-o", out], "--gain", gain, "1e999"),
            (["music", "render", "--gain", "-inf", song, "-o", out], "--gain", gain, "-inf"),
            (["music", "render", "--max-seconds", "-5", song, "-o", out], "--max-seconds",
             "a number from 0 to 1000000000", "-5"),
            (["graphics", "extract", "--max-ratio", "-1", archive, "-d", out], "--max-ratio",
             "a whole number from 0 to 4294967295", "-1"),
            (["graphics", "extract", "--max-ratio", "4294967296", archive, "-d", out], "--max-ratio",
             "a whole number from 0 to 4294967295", "4294967296"),
            (["dungeon", "to-json", "-j", "0", self.dungeon, "-d", out], "--jobs", "a whole number from 1 to 1024", "0"),
            (["dungeon", "to-json", "-j", "2x", self.dungeon, "-d", out], "--jobs", "a whole number from 1 to 1024", "2x"),
            (["graphics", "png", archive, "256", "0", "0", "-o", out], "cls1", "a whole number from 0 to 255", "256"),
            (["graphics", "png", archive, "0", "-1", "0", "-o", out], "cls2", "a whole number from 0 to 255", "-1"),
            (["resfork", "extract", fork, "snd", "32768", "-o", out], "id",
             "a whole number from -32768 to 32767", "32768"),
            (["dungeon", "draw", self.dungeon, "--cell", "0", "-d", out], "--cell", "a whole number from 1 to 64", "0"),
            (["atlas", self.samples, "-d", out, "-j", "-2"], "--jobs", "a whole number from 1 to 1024", "-2"),
        ]  # fmt: skip
        for args, option, accepted, value in cases:
            with self.subTest(args=args[:4]):
                status, _, err = run(*args)
                self.assertEqual(status, 2)
                self.assertTrue(err.startswith(f"zarv: {option}: expected {accepted}, got '{value}' (see 'zarv "), err)
                self.assertFalse(out.exists())
        # What the ranges allow still works, suffixes and signs included.
        for args in (["--max-input", "1K", "info", song], ["--max-input", "2MiB", "info", song],
                     ["music", "render", "--gain", "-6.5", "--max-seconds", "60", song, "-o", out],
                     ["resfork", "extract", fork, "snd", "-32768", "-o", out]):
            with self.subTest(args=args[:4]):
                status, _, err = run(*args)
                self.assertNotEqual(status, 2, err)

    def test_help_shows_the_library_limits_as_defaults(self):
        header = (Path(__file__).resolve().parents[2] / "include" / "zarv" / "limits.h").read_text()
        limit = {name: value for name, value in re.findall(r"#define ZARV_(\w+) (\d+)", header)}
        cases = [
            (["music", "render"], [f"(default {limit['MAX_SONG_SECONDS']};",
                                   f"from -{limit['MAX_GAIN_DB']} to {limit['MAX_GAIN_DB']}"]),
            (["graphics", "extract"], [f"--max-ratio UINT={limit['OUTPUT_RATIO']} "]),
            (["graphics", "contact-sheet"], [f"--max-ratio UINT={limit['OUTPUT_RATIO']} "]),
            (["resfork", "extract-all"], [f"--max-ratio UINT={limit['OUTPUT_RATIO']} "]),
        ]  # fmt: skip
        for command, shown in cases:
            with self.subTest(command=command):
                status, out, _ = run(*command, "--help")
                text = " ".join(out.decode().split())
                self.assertEqual(status, 0)
                for value in shown:
                    self.assertIn(value, text)

    def test_every_listed_command_is_declared_when_named_alone(self):
        # Only the named group is declared, found by its name before the
        # option parser runs; global options and their values come first.
        status, out, _ = run("--help")
        listing = out.decode().split("\nSubcommands:\n")[1]
        names = [line.split()[0] for line in listing.splitlines() if line.startswith("  ")]
        self.assertIn("sound", names)
        prefixes = ([], ["-q", "--max-input", "1M"], ["--max-input=1M", "-v"])
        for i, name in enumerate(names):
            prefix = prefixes[i % len(prefixes)]
            with self.subTest(name=name, prefix=prefix):
                status, out, err = run(*prefix, name, "--help")
                self.assertEqual(status, 0, err)
                self.assertIn(f"Usage: zarv {name} ".encode(), out)
        status, out, _ = run("-q", "--version")
        self.assertEqual(status, 0)
        self.assertEqual(out, f"zarv {PROJECT_VERSION}\n".encode())

    def test_the_manual_page_has_examples_see_also_and_the_map_legend(self):
        status, out, _ = run("--generate-man")
        self.assertEqual(status, 0)
        page = out.decode()
        for section in (".SH OPTIONS", ".SH EXAMPLES", ".SH SEE ALSO"):
            self.assertIn(section + "\n", page)
        self.assertIn(".B zarv dungeon draw dungeon.dat \\-d maps\n", page)
        self.assertIn("1 floor: rgb(206, 199, 178)", page)
        self.assertIn("square (x, y) is tile x * height + y", page)
        # Prose is filled by the reader; only laid-out lines stay as they are.
        inside_no_fill = False
        for line in page.splitlines():
            inside_no_fill = (inside_no_fill or line == ".nf") and line != ".fi"
            if inside_no_fill:
                self.assertLessEqual(len(line), 100, line)


class Folders(CommandTest):
    def tree(self):
        """A game folder: a dungeon, an archive and notes at the top, a
        savegame below."""
        tree = self.work / "game"
        (tree / "saves").mkdir(parents=True)
        (tree / "dungeon.dat").write_bytes(self.dungeon.read_bytes())
        (tree / "graphics.dat").write_bytes(self.archive.read_bytes())
        (tree / "notes.txt").write_text("hello")
        (tree / "saves" / "save.dat").write_bytes((self.samples / "save-dos.dat").read_bytes())
        return tree

    def test_info_tells_what_a_folder_holds_and_with_r_what_is_below(self):
        tree = self.tree()
        status, out, err = run("info", tree)
        self.assertEqual(status, 0, err)
        self.assertEqual([line.split(":")[0] for line in out.decode().splitlines()],
                         [str(tree / "dungeon.dat"), str(tree / "graphics.dat")])
        self.assertEqual(err, "zarv: 2 files of a kind zarv knows, 1 skipped (-v lists them); "
                              "-r looks into sub-folders too\n")
        status, out, err = run("info", "-r", "-v", tree)
        self.assertEqual(status, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 4)
        self.assertIn(f"{tree / 'notes.txt'}: not a kind of file zarv knows (skipped)", lines)
        self.assertTrue(any(line.startswith(f"{tree / 'saves' / 'save.dat'}: savegame") for line in lines))
        self.assertEqual(err, "zarv: 3 files of a kind zarv knows, 1 skipped\n")
        status, out, err = run("info", "-r", "-q", "--json", tree)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([entry["kind"] for entry in json.loads(out)], ["dungeon", "graphics archive", "savegame"])

    def test_a_batch_takes_only_its_kind_below_folders_and_skips_the_rest(self):
        tree = self.tree()
        out = self.work / "json"
        status, listing, err = run("dungeon", "to-json", "-r", tree, "-d", out)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(listing, f"converted 1 of 4 files into {out}, 3 skipped (not of the command's kind); "
                                  "-v lists them\n".encode())
        self.assertEqual([p.name for p in out.rglob("*") if p.is_file()], ["dungeon.json"])
        status, listing, _ = run("save", "to-json", "-r", "-v", tree, "-d", self.work / "saves")
        self.assertEqual(status, 0)
        self.assertIn(f"skipped {tree / 'graphics.dat'}: a graphics archive, for 'zarv graphics'\n".encode(), listing)
        self.assertIn(f"skipped {tree / 'notes.txt'}: not a kind of file zarv knows\n".encode(), listing)
        # A file named on the command line is always tried.
        status, _, err = run("dungeon", "to-json", tree / "notes.txt", "-d", out)
        self.assertEqual(status, 1)

    def test_q_is_accepted_everywhere_and_silences_summaries(self):
        tree = self.tree()
        cases = [
            ["dungeon", "draw", self.dungeon, "-d", self.work / "maps", "-q"],
            ["-q", "resfork", "extract-all", self.samples / "sounds.rsrc", "-d", self.work / "res"],
            ["graphics", "contact-sheet", "-q", self.archive, "-d", self.work / "sheet"],
            ["dungeon", "to-json", "-q", "-r", tree, "-d", self.work / "json"],
            ["atlas", tree, "-d", self.work / "atlas", "-q"],
            ["dungeon", "to-json", self.dungeon, "-o", self.work / "one.json", "-q"],
        ]
        for args in cases:
            with self.subTest(args=args[:2]):
                status, out, err = run(*args)
                self.assertEqual((status, out, err), (0, b"", ""))

    def test_graphics_extract_takes_several_archives_one_folder_each(self):
        archives = [self.archive, self.samples / "graphics-v5-be.dat"]
        status, out, err = run("graphics", "extract", *archives, "-d", self.work / "png")
        self.assertEqual((status, err), (0, ""))
        folders = sorted(p.name for p in (self.work / "png").iterdir())
        self.assertEqual(folders, ["graphics-v4-le", "graphics-v5-be"])
        for folder in folders:
            self.assertTrue(list((self.work / "png" / folder).glob("*.png")), folder)
        self.assertEqual(len(out.splitlines()), 2)  # a summary per archive

    def test_no_command_writes_into_the_current_folder_unasked(self):
        for args in (["graphics", "extract", self.archive], ["resfork", "extract-all", self.samples / "sounds.rsrc"],
                     ["dungeon", "draw", self.dungeon], ["atlas", self.samples]):
            with self.subTest(args=args[:2]):
                status, _, err = run(*args, cwd=self.work)
                self.assertEqual(status, 2, err)
                self.assertEqual(list(self.work.iterdir()), [])

    def test_byte_order_is_spelled_one_way(self):
        _, text, _ = run("info", self.archive, self.samples / "dungeon-be.dat")
        self.assertIn(b"format 4, little-endian", text)
        self.assertIn(b"big-endian, 3 maps", text)
        # The documents keep their fixed spellings: the header summary's short
        # one, and the dungeon document's full one.
        _, header, _ = run("graphics", "header", self.archive)
        _, document, _ = run("dungeon", "to-json", self.samples / "dungeon-be.dat")
        self.assertEqual(json.loads(header)["byte_order"], "LE")
        self.assertEqual(json.loads(document)["byte_order"], "Big")


class SafeEditing(CommandTest):
    def edited(self, group, sample, change):
        import json
        status, out, _ = run(group, "to-json", self.samples / sample)
        self.assertEqual(status, 0)
        document = json.loads(out)
        change(document)
        path = self.work / "edited.json"
        path.write_text(json.dumps(document))
        return path

    def test_a_consistent_edit_is_written(self):
        def tile(d):
            d["map_bodies"][0]["tiles"][3] = 32

        def hit_points(d):
            d["gameplay"]["champions"][0]["cur_hp"] = 7
        for group, sample, change, shown in [("dungeon", "dungeon-le.dat", tile, None),
                                             ("save", "save-dos.dat", hit_points, ("save", "info", "--json"))]:
            with self.subTest(group=group):
                target = self.work / "out.dat"
                status, _, err = run(group, "from-json", self.edited(group, sample, change), "-o", target)
                self.assertEqual((status, err), (0, ""))
                if shown:
                    status, out, _ = run(*shown, target)
                    self.assertIn(b'"cur_hp": 7', out)

    def test_a_champion_is_renamed_as_text(self):
        def rename(d):
            d["gameplay"]["champions"][0].update(name="HAWK", title="OF THE NORTH")
        target = self.work / "out.dat"
        status, _, err = run("save", "from-json", self.edited("save", "save-dos.dat", rename), "-o", target)
        self.assertEqual((status, err), (0, ""))
        status, out, _ = run("save", "info", target)
        self.assertRegex(out.decode(), r"\n\* HAWK +OF THE NORTH ")

        def too_wide(d):
            d["gameplay"]["champions"][2]["title"] = "T" * 20
        status, _, err = run("save", "from-json", self.edited("save", "save-dos.dat", too_wide), "-o", target)
        self.assertEqual(status, 1)
        self.assertIn(f'field `gameplay.champions[2].title`: "{"T" * 20}" is not a name the game can show: at most 19 '
                      "printable ASCII characters\n", err)

    def test_a_fixed_length_list_of_the_wrong_length_names_its_length(self):
        for count, change in ((17, lambda d: d["header"]["n_records"].append(0)),
                              (15, lambda d: d["header"]["n_records"].pop())):
            with self.subTest(count=count):
                document = self.edited("dungeon", "dungeon-le.dat", change)
                status, _, err = run("dungeon", "from-json", document, "-o", self.work / "out.dat")
                self.assertEqual(status, 1)
                self.assertRegex(err, rf"^zarv: {document}: invalid length {count}, expected an array of length 16 "
                                      r"at line 1 column \d+\n$")
                self.assertFalse((self.work / "out.dat").exists())

    def test_inconsistent_documents_are_refused_with_every_reason(self):
        def extra_tile(d):
            d["map_bodies"][1]["tiles"].append(32)

        def wrong_counts(d):
            d["header"]["n_records"][0] += 6
            d["map_bodies"][0]["width"] += 1

        def shown_only(d):
            d["gameplay"]["champions"][0]["heroflag"] ^= 1

        def header_counts(d):
            d["dungeon_state"]["obj_list_size"] += 1
            d["dungeon_state"]["n_maps"] += 2

        def champion_count(d):
            d["gameplay"]["champions"].pop()

        def impossible_values(d):
            d["gameplay"]["champions"][2]["cur_hp"] = 151
            d["gameplay"]["savegamebuffer"]["player_y"] = 30

        def misspelt_save_key(d):
            d["gameplay"]["champions"][0]["curhp"] = 120

        def misspelt_dungeon_key(d):
            d["map_bodies"][0]["tilez"] = []
        cases = [
            ("dungeon", "dungeon-le.dat", extra_tile,
             ["\n  map 1: 21 tiles for 5 x 4 squares (20)",
              "\n  the written file reads back differently from line"]),
            ("dungeon", "dungeon-le.dat", wrong_counts,
             ["\n  records of type 0: the header says 7, the document lists 1",
              "\n  map 0: the body says 9 x 6 squares, its descriptor 8 x 6"]),
            ("save", "save-dos.dat", shown_only,
             ["\n  the written file reads back differently from line",
              "(as converting it to JSON lays it out): `\"heroflag\": 1,` reads back as `\"heroflag\": 0,`"]),
            ("save", "save-dos.dat", header_counts,
             ["\n  dungeon_state.n_maps: the header says ",
              "\n  dungeon_state.obj_list_size: the header says "]),
            ("save", "save-dos.dat", champion_count,
             ["\n  gameplay.champions: 3 listed, but savegamebuffer.heros_in_party_raw counts 4; the game reads as "
              "many as it counts"]),
            ("save", "save-dos.dat", impossible_values,
             ["\n  gameplay.savegamebuffer: the party stands at (3, 30), outside map 0 (7 x 1 squares)",
              "\n  gameplay.champions[2] (KADRU): cur_hp 151 is above max_hp 150"]),
            ("save", "save-dos.dat", misspelt_save_key,
             ["\n  unknown key `.gameplay.champions[0].curhp`: the file would not keep its value (did you mean "
              "`cur_hp`?)"]),
            ("dungeon", "dungeon-le.dat", misspelt_dungeon_key,
             ["\n  unknown key `.map_bodies[0].tilez`: the file would not keep its value (did you mean `tiles`?)"]),
        ]
        for group, sample, change, reasons in cases:
            with self.subTest(change=change.__name__):
                document = self.edited(group, sample, change)
                target = self.work / "out.dat"
                target.write_bytes(b"old")
                status, _, err = run(group, "from-json", document, "-o", target)
                self.assertEqual(status, 1)
                self.assertTrue(err.startswith(f"zarv: {document}: the document is inconsistent; nothing written "
                                               "(--force writes it as it stands):\n"), err)
                for reason in reasons:
                    self.assertIn(reason, err)
                self.assertEqual(target.read_bytes(), b"old")
                status, _, err = run(group, "from-json", "--force", document, "-o", target)
                self.assertEqual((status, err), (0, ""))
                self.assertNotEqual(target.read_bytes(), b"old")


    def test_a_document_of_another_kind_is_named_with_the_command_that_takes_it(self):
        status, project, _ = run("dungeon", "voproject", self.samples / "dungeon-le.dat")
        self.assertEqual(status, 0)
        (self.work / "project.json").write_bytes(project)
        documents = {}
        for group, sample in (("dungeon", "dungeon-le.dat"), ("save", "save-dos.dat")):
            documents[group] = self.edited(group, sample, lambda d: None).rename(self.work / f"{group}.json")
        cases = [
            ("dungeon", documents["save"], "this is a savegame document, not a dungeon document: "
                                           "`zarv save from-json` converts it back"),
            ("save", documents["dungeon"], "this is a dungeon document, not a savegame document: "
                                           "`zarv dungeon from-json` converts it back"),
            ("dungeon", self.work / "project.json",
             "this is an editor-project document, not a dungeon document: it has no way back to a file; "
             "`zarv dungeon to-json` gives the document that does"),
        ]
        for group, document, message in cases:
            for force in ([], ["--force"]):
                with self.subTest(group=group, document=document.name, force=force):
                    status, _, err = run(group, "from-json", *force, document, "-o", self.work / "out.dat")
                    self.assertEqual((status, err), (1, f"zarv: {document}: {message}\n"))
                    self.assertFalse((self.work / "out.dat").exists())


class SaveInfo(CommandTest):
    def test_a_table_for_players_and_json_for_scripts(self):
        save = self.samples / "save-dos.dat"
        status, out, err = run("save", "info", save)
        self.assertEqual((status, err), (0, ""))
        lines = out.decode().splitlines()
        self.assertEqual(lines[0], "variant:   DosRetail")
        self.assertEqual(lines[1], "name:      deep in the vaults")
        self.assertEqual(lines[2], "party:     map 0 (7 x 1 squares), square (3, 0), facing east")
        self.assertEqual(lines[3:6], ["clock:     tick 74565", "timers:    3", "champions: 4"])
        self.assertEqual(lines[6].split(), ["champion", "title", "hit", "points", "stamina", "mana", "food", "water"])
        self.assertEqual(lines[7].split(), ["*", "ORLIM", "OF", "THE", "GREY", "HILLS", "87/120", "540/700", "12/30",
                                            "1600", "1800"])
        self.assertEqual(lines[9].split(), ["KADRU", "130/150", "800/800", "0/0", "900", "1000"])
        self.assertEqual(len(lines), 11)
        status, out, err = run("save", "info", "--json", save)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(json.loads(out)["gameplay"]["savegamebuffer"]["player_x"], 3)

    def test_impossible_values_are_warned_about(self):
        status, out, _ = run("save", "to-json", self.samples / "save-mac.dat")
        document = json.loads(out)
        document["gameplay"]["savegamebuffer"]["player_map"] = 7
        edited = self.work / "edited.json"
        edited.write_text(json.dumps(document))
        target = self.work / "edited.dat"
        self.assertEqual(run("save", "from-json", edited, "-o", target)[0], 1)
        status, _, err = run("save", "from-json", "--force", edited, "-o", target)
        self.assertEqual((status, err), (0, ""))
        status, out, err = run("save", "info", target)
        self.assertEqual((status, err), (0, ""))
        self.assertIn("party:     map 7 (not in the savegame), square (3, 0)", out.decode())
        self.assertTrue(out.decode().endswith(
            "\nwarning: gameplay.savegamebuffer.player_map: the party is on map 7, but the savegame has 3 maps\n"))


def snd_resource(samples):
    """A format 2 'snd ' resource holding 8-bit samples at 22,254.5 Hz."""
    import struct
    return (struct.pack(">HHH", 2, 0, 1) + struct.pack(">HHI", 0x8051, 0, 14) +
            struct.pack(">III", 0, len(samples), 0x56EE8BA3) + struct.pack(">IIBB", 0, 0, 0, 60) + samples)


def read_terminal(controller):
    """Everything written to a pseudo-terminal whose writer has exited."""
    import select
    data = b""
    while select.select([controller], [], [], 0)[0]:
        try:
            chunk = os.read(controller, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


class InputsAreNeverOverwritten(CommandTest):
    def test_an_output_that_is_an_input_is_refused_before_anything_is_written(self):
        module = self.work / "keep.mod"
        module.write_bytes((self.samples / "song.mod").read_bytes())
        hard_link = self.work / "hard.mod"
        os.link(module, hard_link)
        symbolic_link = self.work / "symbolic.mod"
        symbolic_link.symlink_to(module.name)
        song = self.samples / "song.hmp"
        cases = [
            (["music", "render", module, "-o", module], f"{module} would overwrite the input {module}"),
            (["music", "render", module, "-o", hard_link], f"{hard_link} would overwrite the input {module}"),
            (["music", "render", symbolic_link, "-o", self.work / "." / "keep.mod"],
             f"{self.work / 'keep.mod'} would overwrite the input {symbolic_link}"),
            (["music", "detect", song, module, "-o", module], f"{module} would overwrite the input {module}"),
            (["resfork", "list", module, "-o", hard_link], f"{hard_link} would overwrite the input {module}"),
        ]
        before = module.read_bytes()
        for args, message in cases:
            with self.subTest(args=args[:2]):
                status, out, err = run(*args)
                self.assertEqual((status, out, err), (2, b"", f"zarv: {message}; nothing written\n"))
                self.assertEqual(module.read_bytes(), before)
        # Standard input and standard output are files too.
        with open(module, "rb") as source:
            status, _, err = run("music", "render", "-", "-o", module, stdin=source)
        self.assertEqual((status, err), (2, f"zarv: {module} would overwrite the input standard input; nothing written\n"))
        with open(module, "ab") as appended:
            status, _, err = run("music", "detect", module, stdout=appended)
        self.assertEqual((status, err), (2, f"zarv: standard output would overwrite the input {module}; nothing written\n"))
        self.assertEqual(module.read_bytes(), before)
        self.assertEqual(self.leftovers(self.work), [])

    def test_a_batch_checks_every_output_against_every_input_and_output(self):
        folder = self.work / "folder"
        folder.mkdir()
        status, _, _ = run("dungeon", "to-json", self.dungeon, "-o", self.work / "x.json")
        self.assertEqual(status, 0)
        dungeon = folder / "x.dat"
        dungeon.write_bytes(self.dungeon.read_bytes())
        # x.json's output is folder/x.dat: the other job's input.
        status, out, err = run("dungeon", "from-json", "-d", folder, self.work / "x.json", dungeon)
        self.assertEqual((status, out), (2, b""))
        self.assertEqual(err, f"zarv: {dungeon} would overwrite the input {dungeon}; nothing written\n")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["x.dat"])
        self.assertEqual(dungeon.read_bytes(), self.dungeon.read_bytes())
        # Two outputs that are one file by two names (a hard link).
        out_dir = self.work / "out"
        out_dir.mkdir()
        (out_dir / "a.json").write_text("old")
        os.link(out_dir / "a.json", out_dir / "b.json")
        inputs = []
        for name in ("a.dat", "b.dat"):
            inputs.append(self.work / name)
            inputs[-1].write_bytes(self.dungeon.read_bytes())
        status, _, err = run("dungeon", "to-json", "-d", out_dir, *inputs)
        self.assertEqual(status, 2)
        self.assertEqual(err, f"zarv: {out_dir / 'a.json'} and {out_dir / 'b.json'} are one file; nothing written\n")
        self.assertEqual((out_dir / "a.json").read_text(), "old")


    def test_commands_that_write_a_folder_check_its_files_before_writing_any(self):
        cases = [
            (["dungeon", "draw", "{input}", "-d", "{dir}"], self.dungeon, "map-00.png"),
            (["graphics", "extract", "{input}", "-d", "{dir}"], self.archive, "003-000-000.png"),
            (["graphics", "contact-sheet", "{input}", "-d", "{dir}"], self.archive, "index.html"),
            (["resfork", "extract-all", "{input}", "-d", "{dir}"], self.samples / "sounds.rsrc", "snd_129.wav"),
        ]
        for args, sample, name in cases:
            with self.subTest(args=args[:2]):
                folder = self.work / args[1]
                folder.mkdir()
                victim = folder / name
                victim.write_bytes(sample.read_bytes())
                status, out, err = run(*(str(a).format(input=victim, dir=folder) for a in args))
                self.assertEqual((status, out), (2, b""))
                self.assertEqual(err, f"zarv: {victim} would overwrite the input {victim}; nothing written\n")
                self.assertEqual([p.name for p in folder.iterdir()], [name])
                self.assertEqual(victim.read_bytes(), sample.read_bytes())


class Interrupted(CommandTest):
    """A real signal sent while a temporary file is being written."""

    def wait_until_stopped(self, pid):
        """False when the process ended instead."""
        while True:
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state in "TtZX":
                return state in "Tt"

    def interrupt_a_write(self, args, folder, signum):
        """Runs zarv until a temporary file shows in folder, stops it there,
        sends signum and returns (status, stderr, what is left)."""
        for _ in range(10):
            proc = subprocess.Popen([ZARV, *map(str, args)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            caught = False
            while not caught and proc.poll() is None:
                if not any(".zarv-" in name for name in os.listdir(folder)):
                    continue
                proc.send_signal(signal.SIGSTOP)
                caught = self.wait_until_stopped(proc.pid) and any(".zarv-" in name for name in os.listdir(folder))
                if caught:
                    proc.send_signal(signum)
                proc.send_signal(signal.SIGCONT)
            _, err = proc.communicate()
            if caught:
                return proc.returncode, err.decode(), sorted(os.listdir(folder))
            for name in os.listdir(folder):
                os.unlink(os.path.join(folder, name))
        self.skipTest("the writes ended before the signal could be sent")

    def test_a_signal_during_a_write_removes_the_temporary_files(self):
        # 24 MB of samples: a write long enough to be caught in the act.
        sounds = []
        for name in ("one.snd", "two.snd"):
            sounds.append(self.work / name)
            sounds[-1].write_bytes(snd_resource(bytes(range(256)) * 96 * 1024))
        for args, signum in ((["sound", "snd-to-wav", sounds[0], "-o"], signal.SIGINT),
                             (["sound", "snd-to-wav", "-j", "2", *sounds, "-d"], signal.SIGTERM)):
            with self.subTest(signal=signum.name):
                out = self.work / f"out-{signum.name}"
                out.mkdir()
                target = out / "one.wav" if args[-1] == "-o" else out
                status, err, left = self.interrupt_a_write([*args, target], out, signum)
                # Killed by the signal itself, as a shell's 130 and 143 report.
                self.assertEqual((status, err), (-signum, ""))
                # No temporary file is left; with -j 2 the other song may have
                # been finished and renamed before the signal, and stays whole.
                self.assertEqual([name for name in left if ".zarv-" in name], [])
                for name in left:
                    with wave.open(str(out / name)) as finished:
                        self.assertEqual(finished.getnframes(), 256 * 96 * 1024)


    def test_a_signal_during_a_render_removes_the_file_being_written(self):
        # Five minutes of one note: the file is written for as long as the
        # song takes to render.
        song = self.work / "long.mod"
        song.write_bytes(protracker({"order": 40, (0, 0): (True, 0, 0)}, [0x20] * 32 + [0xE0] * 32))
        out = self.work / "out"
        out.mkdir()
        status, err, left = self.interrupt_a_write(["music", "render", song, "-o", out / "long.wav"], out,
                                                   signal.SIGTERM)
        self.assertEqual((status, err, left), (-signal.SIGTERM, "", []))


class NamesOnTheTerminal(CommandTest):
    def test_names_are_escaped_in_every_listing_and_summary(self):
        folder = self.work / "in\x1b[1m\x1b[2J\x07"
        folder.mkdir()
        dungeon = folder / "d\x1b]0;x\x07.dat"
        dungeon.write_bytes(self.dungeon.read_bytes())
        song = folder / "s\x1b.hmp"
        song.write_bytes((self.samples / "song.hmp").read_bytes())
        fork = folder / "f.rsrc"
        fork.write_bytes((self.samples / "sounds.rsrc").read_bytes())
        archive = folder / "g\x9b.dat"
        archive.write_bytes(self.archive.read_bytes())
        for args in (["info", dungeon, song],
                     ["music", "detect", song, song],
                     ["dungeon", "to-json", dungeon, "-d", folder / "json"],
                     ["dungeon", "draw", dungeon, "-d", folder / "maps"],
                     ["graphics", "extract", archive, "-d", folder / "png"],
                     ["graphics", "contact-sheet", archive, "-d", folder / "sheet"],
                     ["resfork", "extract-all", fork, "-d", folder / "res"]):
            with self.subTest(args=args[:2]):
                status, out, err = run(*args)
                self.assertEqual((status, err), (0, ""))
                self.assertNotRegex(out, rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")
                self.assertIn(b"in\\x1b[1m\\x1b[2J\\x07", out)


class ErrorBanner(CommandTest):
    def test_record_errors_are_bold_only_on_a_terminal(self):
        import pty
        cut = self.work / "cut\x07.ovn"
        cut.write_bytes((self.samples / "ovn-valid.ovn").read_bytes()[:8])
        status, _, err = run("ovn", "info", cut)
        self.assertEqual(status, 1)
        self.assertIn("Backtrace", err)
        self.assertIn("Error: failed to fill whole buffer\n", err)
        self.assertNotIn("\x1b", err)
        self.assertNotIn("\\x1b", err)
        self.assertIn("cut\\x07.ovn", err)
        controller, terminal = pty.openpty()
        try:
            proc = subprocess.Popen([ZARV, "ovn", "info", cut], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=terminal)
            proc.wait()
            shown = read_terminal(controller)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"\x1b[1m\x1b[1mError: failed to fill whole buffer\x1b[22m", shown)
        self.assertIn(b"cut\\x07.ovn", shown)
        self.assertNotIn(b"\x07", shown)


class TextOutput(CommandTest):
    def test_text_ends_with_a_newline_in_pipes_and_files_too(self):
        for args in (["dungeon", "to-json", self.dungeon], ["save", "info", self.samples / "save-dos.dat"],
                     ["graphics", "header", self.archive], ["music", "detect", self.samples / "song.hmp"],
                     ["resfork", "list", "--json", self.samples / "sounds.rsrc"],
                     ["ovn", "info", self.samples / "ovn-valid.ovn"]):
            with self.subTest(args=args[:2]):
                status, piped, err = run(*args)
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(piped.endswith(b"\n") and not piped.endswith(b"\n\n"), piped[-20:])
                target = self.work / "out.txt"
                self.assertEqual(run(*args, "-o", target)[0], 0)
                self.assertEqual(target.read_bytes(), piped)
        status, piped, _ = run("dungeon", "to-json", self.dungeon)
        self.assertEqual(run("dungeon", "to-json", "-q", self.dungeon, "-d", self.work / "batch")[0], 0)
        self.assertEqual((self.work / "batch" / "dungeon-le.json").read_bytes(), piped)
        # What the command wrote reads back.
        status, _, err = run("dungeon", "from-json", self.work / "batch" / "dungeon-le.json", "-o", self.work / "d.dat")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual((self.work / "d.dat").read_bytes(), self.dungeon.read_bytes())


def resource_fork(references, payloads, name=None):
    """A bare resource fork. references: (type, id, payload number) in map
    order, types grouped by first appearance; payloads: bytes, each stored
    once after its length, so references may share one. With a name, every
    reference names that one name."""
    data = b"".join(len(p).to_bytes(4, "big") + p for p in payloads)
    payload_at = [sum(4 + len(p) for p in payloads[:i]) for i in range(len(payloads))]
    types = list(dict.fromkeys(t for t, _, _ in references))
    type_list = (len(types) - 1).to_bytes(2, "big")
    lists = b""
    for t in types:
        mine = [r for r in references if r[0] == t]
        type_list += t + (len(mine) - 1).to_bytes(2, "big") + (2 + 8 * len(types) + len(lists)).to_bytes(2, "big")
        for _, rid, p in mine:
            name_offset = 0 if name is not None else 0xFFFF
            lists += (rid.to_bytes(2, "big", signed=True) + name_offset.to_bytes(2, "big") +
                      payload_at[p].to_bytes(4, "big") + bytes(4))
    # The name list goes first: its offset and the type list's are 16-bit.
    names = bytes([len(name)]) + name if name is not None else b""
    name_list_at = 28
    type_list_at = name_list_at + len(names)
    map_ = bytes(24) + type_list_at.to_bytes(2, "big") + name_list_at.to_bytes(2, "big") + names + type_list + lists
    map_at = 256 + len(data)
    header = (256).to_bytes(4, "big") + map_at.to_bytes(4, "big") + len(data).to_bytes(4, "big") + \
        len(map_).to_bytes(4, "big")
    return header.ljust(256, b"\0") + data + map_


class ForkOutputs(CommandTest):
    def fork_file(self, *args, **kwargs):
        path = self.work / "fork.rsrc"
        path.write_bytes(resource_fork(*args, **kwargs))
        return path

    def test_a_count_past_the_fork_keeps_the_librarys_message_and_explains_it(self):
        fork = bytearray(resource_fork([(b"TEXT", 1, 0)], [b"x"]))
        map_at = int.from_bytes(fork[4:8], "big")
        fork[map_at + 28 + 2 + 4:map_at + 28 + 2 + 6] = (999).to_bytes(2, "big")  # 1,000 references
        path = self.work / "fork.rsrc"
        path.write_bytes(fork)
        where = f"offset 0x{1000 * 12:x} (reference_list_entries) is outside the {len(fork)}-byte input"
        for command in (["resfork", "list"], ["resfork", "list", "--json"], ["resfork", "extract", path, "TEXT", "1"]):
            with self.subTest(command=command):
                status, _, err = run(*command, *([] if path in command else [path]))
                self.assertEqual((status, err), (1, f"zarv: {path}: {where}; the type list counts 1000 references of "
                                                   "12 bytes each, more than the fork holds\n"))

    def test_payloads_shared_between_resources_are_written_only_when_asked(self):
        fork = self.fork_file([(b"TEXT", 1, 0), (b"TEXT", 2, 0), (b"TEXT", 3, 0)], [b"x" * 100])
        out = self.work / "out"
        status, _, err = run("resfork", "extract-all", fork, "-d", out)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {fork}: 2 resources share payload bytes with another ('TEXT' 1 and 'TEXT' 2, "
                              "for one); nothing written (--allow-shared-payloads writes each one out anyway)\n")
        self.assertFalse(out.exists())
        status, _, err = run("resfork", "extract-all", fork, "-d", out, "--allow-shared-payloads")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["TEXT_1.bin", "TEXT_2.bin", "TEXT_3.bin"])

    def test_output_beyond_the_ratio_is_refused_before_writing(self):
        # 200 references to one 4 KiB payload: 800 KiB out of a 7 KiB fork.
        fork = self.fork_file([(b"DATA", i, 0) for i in range(200)], [bytes(4096)])
        size = fork.stat().st_size
        out = self.work / "out"
        status, _, err = run("resfork", "extract-all", fork, "-d", out, "--allow-shared-payloads")
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {fork}: writing every resource would take 819200 bytes, more than 64 times the "
                              f"{size}-byte input; nothing written (--max-ratio N allows N times the input, 0 any "
                              "size)\n")
        self.assertFalse(out.exists())
        status, _, err = run("resfork", "extract-all", fork, "-d", out, "--allow-shared-payloads", "--max-ratio", "0")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(len(list(out.iterdir())), 200)

    def test_the_summary_counts_what_was_written_and_groups_failures(self):
        payloads = [b"a" * 100, b"b" * 100] + [bytes([i]) * 100 for i in range(8)] + [b"small"]
        references = [(b"TEXT", 5, 0), (b"TEXT", 5, 1)] + [(b"DATA", i, 2 + i) for i in range(8)] + [(b"tiny", 1, 10)]
        fork = self.fork_file(references, payloads)
        out = self.work / "out"
        status, stdout, err = run("resfork", "extract-all", fork, "-d", out)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(stdout.decode(), f"{fork}: extracted 11 of 11 resources and 0 of 0 sounds as WAV to {out}\n")
        # One type and id twice: the second gets a name of its own.
        self.assertEqual((out / "TEXT_5.bin").read_bytes(), b"a" * 100)
        self.assertEqual((out / "TEXT_5~2.bin").read_bytes(), b"b" * 100)

        out = self.work / "full"
        status, stdout, err = run("resfork", "extract-all", fork, "-d", out, limit_file_size=64)
        self.assertEqual(status, 1)
        self.assertEqual(stdout.decode(), f"{fork}: extracted 1 of 11 resources and 0 of 0 sounds as WAV to {out}\n")
        self.assertEqual(err, f"zarv: {fork}: 10 files failed:\n"
                              "zarv:   cannot write: File too large (10 files): TEXT_5.bin, TEXT_5~2.bin, DATA_0.bin, "
                              "DATA_1.bin, DATA_2.bin and 5 more\n")
        self.assertEqual(self.leftovers(out), [])

    def test_a_listing_stops_where_references_share_one_long_name(self):
        fork = self.fork_file([(b"TEXT", i, 0) for i in range(300)], [b""], name=b"\x01" * 255)
        size = fork.stat().st_size
        for extra in ([], ["--json"]):
            with self.subTest(extra=extra):
                status, out, err = run("resfork", "list", fork, *extra)
                self.assertEqual((status, out), (1, b""))
                self.assertIn(f"the resource list passes {64 * size} bytes, 64 times the {size}-byte input, at "
                              "resource ", err)

    def test_reference_lists_that_overlap_are_refused(self):
        fork = bytearray(resource_fork([(b"TEXT", 1, 0), (b"snd ", 2, 0)], [b"x"]))
        map_at = int.from_bytes(fork[4:8], "big")
        type_list = map_at + 28
        fork[type_list + 16:type_list + 18] = fork[type_list + 8:type_list + 10]  # type 1 takes type 0's list
        path = self.work / "overlap.rsrc"
        path.write_bytes(fork)
        status, _, err = run("resfork", "list", path)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {path}: the reference lists of types 0 and 1 overlap (0x{type_list + 18:x} to "
                              f"0x{type_list + 30:x} and 0x{type_list + 18:x} to 0x{type_list + 30:x}); each type "
                              "needs a list of its own\n")


def graphics_archive(keys):
    """A little-endian format-4 archive whose every key (cls1, cls2, cls4)
    names one 1023 x 1023 image: a payload of its header alone, 4 bytes, that
    decodes to colour 0 throughout. A master palette colours it."""
    image = (1023).to_bytes(2, "little") * 2
    palette = bytes(1024)
    entries = [(0, 0, 9, 0, 2)] + [(c1, c2, 1, c4, 1) for c1, c2, c4 in keys]
    ent1 = b"\x80\x01" + len(entries).to_bytes(2, "big") + bytes(2) + b"".join(
        bytes([c1, c2, c3, c4, 0, 0]) + item.to_bytes(2, "big") for c1, c2, c3, c4, item in entries)
    header = (0x8004).to_bytes(2, "little") + (3).to_bytes(2, "little") + len(ent1).to_bytes(4, "little") + \
        len(image).to_bytes(2, "little") + len(palette).to_bytes(2, "little")
    return header + ent1 + image + palette


class ImageOutputs(CommandTest):
    def test_many_failed_images_are_named_a_few_at_a_time(self):
        # Twelve records naming items the archive lacks: one reason each, of
        # which the first ten are shown and the rest counted.
        archive = self.work / "graphics.dat"
        good = graphics_archive([(1, 0, 0)])
        ent1_end = 12 + int.from_bytes(good[4:8], "little")
        entries = [(0, 0, 9, 0, 2), (1, 0, 1, 0, 1)] + [(2, k, 1, 0, 100 + k) for k in range(12)]
        ent1 = b"\x80\x01" + len(entries).to_bytes(2, "big") + bytes(2) + b"".join(
            bytes([c1, c2, c3, c4, 0, 0]) + item.to_bytes(2, "big") for c1, c2, c3, c4, item in entries)
        archive.write_bytes(good[:4] + len(ent1).to_bytes(4, "little") + good[8:12] + ent1 + good[ent1_end:])
        status, _, err = run("graphics", "extract", archive, "-d", self.work / "out")
        lines = err.splitlines()
        self.assertEqual((status, lines[0]), (1, f"zarv: {archive}: 12 of 13 images failed:"))
        self.assertEqual(len(lines), 12)
        self.assertIn("(2, 0, 0): the image record (2, 0, 0) is damaged: it names item 100", lines[1])
        self.assertEqual(lines[-1], "zarv:   and 2 images more, for 2 other reasons")

    def test_one_image_under_many_keys_is_bounded_by_the_ratio(self):
        archive = self.work / "graphics.dat"
        archive.write_bytes(graphics_archive([(1, k // 256, k % 256) for k in range(300)]))
        size = archive.stat().st_size
        out = self.work / "out"
        status, stdout, err = run("graphics", "extract", archive, "-d", out)
        self.assertEqual((status, stdout), (1, b""))
        self.assertTrue(err.startswith(f"zarv: {archive}: the PNG files of 300 of its 300 images would take "), err)
        self.assertTrue(err.endswith(f"bytes, more than 64 times the {size}-byte input; nothing written (--max-ratio "
                                     "N allows N times the input, 0 any size)\n"), err)
        self.assertFalse(out.exists())

        status, stdout, err = run("graphics", "extract", archive, "-d", out, "--max-ratio", "0")
        self.assertEqual((status, err), (0, ""))
        pngs = [p.read_bytes() for p in out.iterdir()]
        self.assertEqual(len(pngs), 300)
        self.assertEqual(len(set(pngs)), 1)
        self.assertEqual(pngs[0][16:24], (1023).to_bytes(4, "big") * 2)


def protracker(cells, sample):
    """A four-channel ProTracker module of one pattern played `len(order)`
    times: `cells` maps (row, channel) to (note sounds, effect, parameter);
    one looped sample of 64 signed bytes at full volume."""
    header = b"zarv test".ljust(20, b"\0")
    header += b"square".ljust(22, b"\0") + bytes([0, 32, 0, 64, 0, 0, 0, 32])
    header += (bytes(28) + bytes([0, 1])) * 30
    order = cells.pop("order", 1)
    header += bytes([order, 0x7F]) + bytes(128) + b"M.K."
    pattern = bytearray(1024)
    for (row, channel), (sounds, effect, parameter) in cells.items():
        at = (row * 4 + channel) * 4
        pattern[at:at + 4] = bytes([0x01 if sounds else 0, 0xAC if sounds else 0, (0x10 if sounds else 0) | effect,
                                    parameter])
    return header + bytes(pattern) + bytes(sample)


# Every channel at full level on a full-scale square: the mix clips.
LOUD = protracker({(0, c): (True, 0, 0) for c in range(4)}, [0x7F] * 32 + [0x80] * 32)
# Speed 31, tempo 32 and a pattern delay of 15 on every row, 128 times over:
# 2 KB that play for 88 hours.
DAYS = protracker({"order": 128, (0, 0): (True, 0xF, 31), (0, 1): (False, 0xF, 32),
                   **{(row, 2): (False, 0xE, 0xEF) for row in range(64)}}, [0x40] * 32 + [0xC0] * 32)


class Music(CommandTest):
    def test_loop_markers_are_counted_and_the_midi_file_loads_in_a_strict_reader(self):
        target = self.work / "song.mid"
        song = self.samples / "song.hmp"
        status, _, err = run("music", "hmp-to-mid", song, "-o", target)
        self.assertEqual((status, err), (0, f"zarv: {song}: 2 channel events with a data byte of 0x80 or more "
                                            "(loop markers) kept as sequencer-specific meta events\n"))
        check = subprocess.run(["/usr/bin/python3", "-c", "import sys, mido; midi = mido.MidiFile(sys.argv[1]); "
                                "print(sum(m.type == 'note_on' for t in midi.tracks for m in t), "
                                "[m.data for t in midi.tracks for m in t if m.type == 'sequencer_specific'])",
                                target], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        # 11 melody, 4 bass and 32 drum notes, each struck and released by a
        # note-on; the markers whole, under the non-commercial id 0x7D.
        self.assertEqual(check.stdout, "94 [(125, 177, 110, 128), (125, 177, 111, 128)]\n")
        status, out, err = run("music", "hmp-to-mid", song, "-d", self.work / "batch")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(b"song.mid (2 channel events with a data byte", out)

    def test_a_render_that_clips_says_so_and_the_gain_makes_room(self):
        loud = self.work / "loud.mod"
        loud.write_bytes(LOUD)
        target = self.work / "loud.wav"
        status, _, err = run("music", "render", loud, "-o", target)
        self.assertEqual(status, 0)
        self.assertRegex(err, rf"^zarv: {loud}: \d{{1,3}}(,\d{{3}})* samples clipped; try --gain -6\n$")
        status, _, err = run("music", "render", "--gain", "-6", loud, "-o", target)
        self.assertEqual((status, err), (0, ""))
        status, out, _ = run("music", "render", loud, "-d", self.work / "wav")
        self.assertRegex(out.decode(), r"loud.wav \([\d,]+ samples clipped; try --gain -6\)\nconverted 1 of 1 file into ")
        status, _, err = run("music", "render", "--gain", "-101", loud, "-o", target)
        self.assertEqual(status, 2)
        self.assertIn("--gain", err)

    def test_a_render_written_as_it_plays_is_the_file_made_in_memory(self):
        song = self.samples / "song.mod"
        # Standard output cannot go back to the header: there the whole file
        # is made in memory first, as the library's export makes it.
        status, in_memory, err = run("music", "render", song)
        self.assertEqual((status, err), (0, ""))
        target = self.work / "song.wav"
        self.assertEqual(run("music", "render", song, "-o", target)[:3:2], (0, ""))
        self.assertEqual(run("music", "render", song, "-d", self.work / "batch")[0], 0)
        self.assertEqual(target.read_bytes(), in_memory)
        self.assertEqual((self.work / "batch" / "song.wav").read_bytes(), in_memory)
        with wave.open(str(target)) as wav:
            self.assertEqual((wav.getnchannels(), wav.getsampwidth(), wav.getframerate(), wav.getnframes()),
                             (2, 2, 44100, (len(in_memory) - 44) // 4))
        self.assertEqual(self.leftovers(self.work), [])

    def test_a_render_that_cannot_be_written_leaves_nothing_and_keeps_the_old_file(self):
        song = self.samples / "song.mod"
        target = self.work / "song.wav"
        target.write_bytes(b"old")
        batch = self.work / "batch"
        cases = [
            (["-o", target], 65536, f"zarv: cannot write {target}: File too large\n"),
            (["-o", self.work / "missing" / "song.wav"], None,
             f"zarv: cannot create a file in {self.work / 'missing'}: No such file or directory\n"),
            (["-d", batch], 65536, f"zarv: 1 of 1 file failed:\nzarv:   {song}: cannot write {batch / 'song.wav'}: "
                                   "File too large\n"),
        ]
        for output, limit, message in cases:
            with self.subTest(output=output[0]):
                status, _, err = run("music", "render", "-q", song, *output, limit_file_size=limit)
                self.assertEqual((status, err), (1, message))
                self.assertEqual(target.read_bytes(), b"old")
                self.assertEqual(self.leftovers(self.work), [])
        self.assertEqual(list(batch.iterdir()), [])

    def test_songs_too_long_are_refused_before_they_play(self):
        days = self.work / "days.mod"
        days.write_bytes(DAYS)
        self.assertLess(len(DAYS), 2200)
        target = self.work / "days.wav"
        cases = [
            ([], "song too long: 317440.0 s, at most 3600.0 s allowed; raise --max-seconds to render it"),
            (["--max-seconds", "0"], "song too long: 317440.0 s, at most 24347.8 s fit in a WAV file"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                rss, status = peak_rss_kib("music", "render", *options, days, "-o", target)
                self.assertEqual(status, 1)
                self.assertLess(rss, 64 * 1024)  # nothing rendered, nothing reserved
                status, _, err = run("music", "render", *options, days, "-o", target)
                self.assertEqual((status, err), (1, f"zarv: {days}: {message}\n"))
                self.assertFalse(target.exists())
        status, _, err = run("music", "render", "--max-seconds", "5", self.samples / "song.mod", "-o", target)
        self.assertEqual(status, 1)
        self.assertIn("song too long: 19.2 s, at most 5.0 s allowed; raise --max-seconds", err)


def read_png_rgb(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB PNG that is not interlaced, as zarv writes them."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), 3 * width, [], bytearray(3 * width)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b, c = (line[i - 3] if i >= 3 else 0), prev[i], (prev[i - 3] if i >= 3 else 0)
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, 3)])
        prev = line
    return width, height, rows


def write_png_rgb(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class GraphicsEditing(CommandTest):
    def extracted(self, archive=None, status=0):
        folder = self.work / "images"
        code, _, err = run("graphics", "extract", "--manifest", archive or self.archive, "-d", folder)
        self.assertEqual(code, status, err)
        return folder

    def test_an_untouched_extract_packs_to_the_same_bytes(self):
        # Both formats and byte orders; the damaged archive's images that
        # fail to extract are kept as they are.
        cases = {"graphics-v4-le.dat": "8 images", "graphics-v4-be.dat": "8 images", "graphics-v5-le.dat": "6 images",
                 "graphics-v5-be.dat": "6 images", "graphics-v5-16c-be.dat": "4 images",
                 "graphics-damaged-v4-le.dat": "1 image"}
        for name, images in cases.items():
            with self.subTest(name):
                self.setUp()
                archive = self.samples / name
                folder = self.extracted(archive, 1 if "damaged" in name else 0)
                out = self.work / "packed.dat"
                status, _, err = run("graphics", "pack", folder, "-o", out)
                self.assertEqual((status, err), (0, f"packed {images}: 0 re-encoded, {images[0]} unchanged\n"))
                self.assertEqual(out.read_bytes(), archive.read_bytes())

    def test_pack_re_encodes_only_the_changed_png(self):
        folder = self.extracted()
        # (1, 2, 1) has the size and palette of (1, 2, 0): its picture is a
        # repaint of (1, 2, 0) that uses only the palette's colours.
        (folder / "001-002-000.png").write_bytes((folder / "001-002-001.png").read_bytes())
        out = self.work / "packed.dat"
        status, _, err = run("graphics", "pack", folder, "-o", out)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "image (1, 2, 0) replaced (item 4, C4towns)\n"
                              "packed 8 images: 1 re-encoded, 7 unchanged\n")
        status, png, _ = run("graphics", "png", out, "1", "2", "0")
        self.assertEqual((status, png), (0, (folder / "001-002-001.png").read_bytes()))
        status, png, _ = run("graphics", "png", out, "1", "1", "0")
        self.assertEqual(png, (folder / "001-001-000.png").read_bytes())

    def test_replace_refuses_a_png_of_another_size_unless_asked(self):
        folder = self.extracted()
        out = self.work / "new.dat"
        status, _, err = run("graphics", "replace", self.archive, "1-2-1", folder / "002-000-000.png", "-o", out)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zarv: {folder / '002-000-000.png'}: PNG is 300 x 240 pixels but the image is 37 x 23, "
                              "and resizing it was not asked for (--resize-slot lets the PNG set the image's size)\n")
        self.assertFalse(out.exists())
        status, _, err = run("graphics", "replace", "--resize-slot", "--nearest", self.archive, "001-002-001",
                             folder / "002-000-000.png", "-o", out)
        self.assertEqual(status, 0, err)
        self.assertTrue(err.startswith("image (1, 2, 1) replaced (item 5, C4towns), "), err)
        self.assertTrue(err.endswith(" moved to the nearest palette colour\n"), err)
        status, out_text, _ = run("graphics", "list", out)
        self.assertIn("   1    2    1     5   300x240", out_text.decode())

    def test_replace_names_the_file_at_fault(self):
        status, _, err = run("graphics", "replace", self.archive, "1-2", "x.png", "-o", self.work / "o.dat")
        self.assertEqual((status, err), (2, "zarv: image key '1-2' is not CLS1-CLS2-CLS4 with three numbers 0 to 255\n"))
        png = self.extracted() / "001-002-000.png"
        status, _, err = run("graphics", "replace", self.dungeon, "1-2-0", png, "-o", self.work / "o.dat")
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(f"zarv: {self.dungeon}: "), err)
        self.assertIn("see 'zarv dungeon --help'", err)
        status, _, err = run("graphics", "replace", self.archive, "1-2-0", self.dungeon, "-o", self.work / "o.dat")
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(f"zarv: {self.dungeon}: PNG does not decode: "), err)
        self.assertFalse((self.work / "o.dat").exists())

    def test_pack_refuses_a_manifest_that_names_files_outside_its_folder(self):
        folder = self.extracted()
        manifest = (folder / "manifest.json").read_text()
        cases = [
            (('"png": "001-001-000.png"', '"png": "../001-001-000.png"'), "unsafe PNG name in the manifest at line 11"),
            (('"archive": "archive.dat"', '"archive": "/etc/passwd"'), "the manifest's archive is not a plain file name"),
            (('"format": "zarv-graphics-extract"', '"format": "other"'), "not a manifest of zarv graphics extract"),
        ]
        for (old, new), message in cases:
            with self.subTest(message):
                self.assertIn(old, manifest)
                (folder / "manifest.json").write_text(manifest.replace(old, new))
                status, _, err = run("graphics", "pack", folder, "-o", self.work / "out.dat")
                self.assertEqual(status, 1)
                self.assertTrue(err.startswith(f"zarv: {folder / 'manifest.json'}: {message}"), err)
                self.assertFalse((self.work / "out.dat").exists())

    def test_pack_refuses_an_image_listed_twice_naming_both_lines(self):
        folder = self.extracted()
        manifest = json.loads((folder / "manifest.json").read_text())
        manifest["images"].append(dict(manifest["images"][0], png="001-002-001.png"))
        text = json.dumps(manifest, indent=2)
        (folder / "manifest.json").write_text(text)
        starts = [n for n, line in enumerate(text.splitlines(), 1) if line.strip() == "{"][1:]
        out = self.work / "out.dat"
        status, _, err = run("graphics", "pack", folder, "-o", out)
        self.assertEqual((status, err), (1, f"zarv: {folder / 'manifest.json'}: image (1, 1, 0) is listed at line "
                                            f"{starts[0]} and again at line {starts[-1]}; list each image once\n"))
        self.assertFalse(out.exists())

    def test_pack_refuses_special_files_before_reading_them(self):
        folder = self.extracted()
        png = folder / "001-002-000.png"
        out = self.work / "out.dat"

        def fifo():
            png.unlink()
            os.mkfifo(png)

        def endless():
            png.unlink()
            png.symlink_to("/dev/zero")

        def large():
            png.unlink()
            png.write_bytes(bytes(2_000_000))

        cases = [(fifo, [], "is a named pipe, not a regular file; pack reads only regular files"),
                 (endless, [], "is a character device, not a regular file; pack reads only regular files"),
                 (large, ["--max-input", "1M"],
                  "2000000 bytes, more than --max-input allows (1048576); raise --max-input to read it")]
        for make, options, message in cases:
            with self.subTest(message):
                make()
                # A pipe with no writer must not hold the command up.
                proc = subprocess.run([ZARV, *options, "graphics", "pack", str(folder), "-o", str(out)],
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
                self.assertEqual((proc.returncode, proc.stderr.decode()), (1, f"zarv: {png}: {message}\n"))
                self.assertFalse(out.exists())

    def test_pack_and_replace_say_which_other_images_a_change_touched(self):
        folder = self.extracted()
        # The top rows of (1, 1, 0) recoloured; the overlay (3, 0, 0) is drawn
        # over its item and shows some of them.
        base = folder / "001-001-000.png"
        width, height, rows = read_png_rgb(base.read_bytes())
        colours = sorted({pixel for row in rows for pixel in row})
        following = {colour: colours[(k + 1) % len(colours)] for k, colour in enumerate(colours)}
        base.write_bytes(write_png_rgb(width, height, [[following[p] for p in row] if y < 10 else row
                                                       for y, row in enumerate(rows)]))
        packed = self.work / "packed.dat"
        status, _, err = run("graphics", "pack", folder, "-o", packed)
        self.assertEqual(status, 0, err)
        _, overlay_now, _ = run("graphics", "png", packed, "3", "0", "0")
        before, after = read_png_rgb((folder / "003-000-000.png").read_bytes())[2], read_png_rgb(overlay_now)[2]
        changed = sum(p != q for row, new_row in zip(before, after) for p, q in zip(row, new_row))
        self.assertGreater(changed, 0)
        note = (f"image (3, 0, 0) also changes: {changed} pixels look different (it is drawn over item 2, which was "
                "re-encoded)\n")
        self.assertEqual(err, "image (1, 1, 0) replaced (item 2, C4towns)\n" + note +
                         "packed 8 images: 1 re-encoded, 7 unchanged\n")

        replaced = self.work / "replaced.dat"
        status, _, err = run("graphics", "replace", self.archive, "1-1-0", base, "-o", replaced)
        self.assertEqual((status, err), (0, "image (1, 1, 0) replaced (item 2, C4towns)\n" + note))
        self.assertEqual(replaced.read_bytes(), packed.read_bytes())
        # A PNG as extracted gives the archive back, byte for byte.
        status, _, err = run("graphics", "replace", self.archive, "1-2-0", folder / "001-002-000.png", "-o", replaced)
        self.assertEqual((status, err), (0, "image (1, 2, 0) unchanged\n"))
        self.assertEqual(replaced.read_bytes(), self.archive.read_bytes())

    def test_no_output_is_written_over_an_input(self):
        folder = self.extracted()
        archive, png = folder / "archive.dat", folder / "001-002-000.png"
        cases = [
            (["replace", archive, "1-2-0", png, "-o", archive], archive, archive),
            (["replace", archive, "1-2-0", png, "-o", png], png, png),
            (["pack", folder, "-o", archive], archive, archive),
            (["pack", folder, "-o", png], png, png),
            (["extract", "--manifest", archive, "-d", folder], archive, archive),
        ]
        before = {p: p.read_bytes() for p in folder.iterdir()}
        for args, output, source in cases:
            with self.subTest(args=args[:2]):
                status, out, err = run("graphics", *args)
                self.assertEqual((status, out, err),
                                 (2, b"", f"zarv: {output} would overwrite the input {source}; nothing written\n"))
        self.assertEqual({p: p.read_bytes() for p in folder.iterdir()}, before)


if __name__ == "__main__":
    unittest.main()
