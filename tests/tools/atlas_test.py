"""zarv atlas: the site it writes from a game folder, read back as files and
loaded in a real browser.

Run by CTest with ZARV (the command) and ZARV_SAMPLES (the sample generator)
in the environment; the browser test also needs CHROMIUM (the browser) and
ATLAS_ARTIFACTS (where its screenshots are kept)."""

import base64
import fcntl
import json
import os
import random
import re
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import unquote, urlsplit

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]


def atlas(folder, site, *extra, cwd=None):
    # A run that waits on a FIFO must fail the test, not hang it.
    proc = subprocess.run([ZARV, "atlas", str(folder), "-d", str(site), *extra], capture_output=True, text=True,
                          timeout=120, cwd=cwd)
    return proc.returncode, proc.stdout, proc.stderr


def game_folder(path):
    """Every sample file in a new folder `path`."""
    subprocess.run([SAMPLES, path], check=True, stdout=subprocess.DEVNULL)
    return path


def stamps(site):
    return {p.relative_to(site).as_posix(): p.stat().st_mtime_ns for p in site.rglob("*") if p.is_file()}


def temporaries(folder):
    return [p for p in folder.rglob(".*.zarv-*")]


def written_and_kept(stdout):
    match = re.search(r"(\d+) written, (\d+) kept", stdout)
    return int(match.group(1)), int(match.group(2))


class SampleFolder(unittest.TestCase):
    """A game folder of every sample file, one file in a subfolder, and two
    files the atlas cannot show."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.tmp.name) / "game"
        subprocess.run([SAMPLES, cls.folder], check=True, stdout=subprocess.DEVNULL)
        (cls.folder / "sub").mkdir()
        shutil.copy(cls.folder / "dungeon-le.dat", cls.folder / "sub" / "<b>dungeon & co.dat")
        (cls.folder / "readme.txt").write_text("not game data\n")
        # A savegame header with nothing behind it: recognised by no reader.
        (cls.folder / "broken.sav").write_bytes((cls.folder / "dungeon-le.dat").read_bytes()[:20])
        cls.site = Path(cls.tmp.name) / "site"
        cls.first = atlas(cls.folder, cls.site, "-j", "2")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()


class AtlasCommand(SampleFolder):
    def test_the_index_lists_every_file_with_its_page_or_its_reason(self):
        status, stdout, stderr = self.first
        self.assertEqual(status, 0, stderr)
        listed = json.loads((self.site / "atlas.json").read_text())
        found = sorted(p.relative_to(self.folder).as_posix() for p in self.folder.rglob("*") if p.is_file())
        self.assertEqual([e["file"] for e in listed], found)
        by_file = {e["file"]: e for e in listed}
        self.assertIsNone(by_file["readme.txt"]["kind"])
        self.assertEqual(by_file["readme.txt"]["problem"], "not a kind of file zarv knows")
        self.assertEqual(by_file["broken.sav"]["problem"], "not a kind of file zarv knows")
        for entry in listed:
            if entry["kind"] is not None:
                self.assertTrue((self.site / entry["page"]).is_file(), entry)
                self.assertIsNone(entry["problem"], entry)
        index = (self.site / "index.html").read_text()
        self.assertIn("readme.txt</td><td>not a kind of file zarv knows", index)
        # Names from the folder are text, never markup.
        self.assertIn("sub/&lt;b&gt;dungeon &amp; co.dat", index)
        self.assertNotIn("<b>dungeon", index)
        kinds = {e["kind"] for e in listed}
        for kind in ("dungeon", "savegame", "graphics archive", "HMP song", "resource fork", "hunk executable"):
            self.assertIn(kind, kinds)
        # A dungeon's page links it as a Tiled map, with the files Tiled opens it with.
        page = (self.site / by_file["dungeon-le.dat"]["page"]).read_text()
        for name in ("dungeon.tmj", "dungeon.tiled-project", "dungeon-squares.tsj", "dungeon-squares.png",
                     "dungeon-objecttypes.xml"):
            self.assertIn(f'href="dungeon-le.dat/{name}" download>{name}</a>', page)
        tiled_map = json.loads((self.site / "files/dungeon-le.dat/dungeon.tmj").read_text())
        self.assertEqual(tiled_map["tilesets"][0]["source"], "dungeon-squares.tsj")

    def test_an_unreadable_file_is_listed_with_its_reason(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp) / "game"
            folder.mkdir()
            shutil.copy(self.folder / "dungeon-le.dat", folder)
            os.mkfifo(folder / "pipe")  # never opened: reading it would wait for a writer
            os.symlink(folder / "gone", folder / "dangling")
            locked = folder / "locked.dat"
            locked.write_bytes(b"x")
            locked.chmod(0)
            status, stdout, _ = atlas(folder, Path(tmp) / "site")
            listed = {e["file"]: e for e in json.loads((Path(tmp) / "site" / "atlas.json").read_text())}
            self.assertEqual(status, 0)
            self.assertEqual(sorted(listed), ["dangling", "dungeon-le.dat", "locked.dat", "pipe"])
            self.assertEqual(listed["pipe"]["problem"], "not a regular file")
            self.assertEqual(listed["dangling"]["problem"], "a link to nothing")
            self.assertEqual(listed["dungeon-le.dat"]["kind"], "dungeon")
            if os.geteuid() != 0:  # root reads any file
                self.assertIn("cannot open", listed["locked.dat"]["problem"])

    def test_a_second_run_rewrites_nothing_and_a_change_rewrites_only_its_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            site = Path(tmp) / "site"
            status, stdout, _ = atlas(self.folder, site)
            self.assertEqual(status, 0)
            written, kept = written_and_kept(stdout)
            self.assertGreater(written, 0)
            self.assertEqual(kept, 0)
            stamps = {p: p.stat().st_mtime_ns for p in site.rglob("*") if p.is_file()}
            status, stdout, _ = atlas(self.folder, site)
            self.assertEqual(written_and_kept(stdout), (0, written))
            self.assertEqual({p: p.stat().st_mtime_ns for p in site.rglob("*") if p.is_file()}, stamps)

    def test_a_site_inside_the_folder_is_not_read_as_game_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp)
            shutil.copy(self.folder / "dungeon-le.dat", folder)
            for _ in range(2):
                status, stdout, stderr = atlas(folder, folder / "site")
                self.assertEqual(status, 0, stderr)
                self.assertTrue(stdout.startswith("1 files: 1 shown, 0 not"), stdout)

    def test_a_missing_folder_is_an_error(self):
        status, _, stderr = atlas(self.folder / "nowhere", self.site)
        self.assertEqual(status, 1)
        self.assertIn("not a folder", stderr)


class SiteUpdates(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.work = Path(self.tmp.name)
        self.folder = game_folder(self.work / "game")
        self.site = self.work / "site"

    def tearDown(self):
        self.tmp.cleanup()

    def test_an_edit_rewrites_only_its_page_and_a_rename_removes_the_old_page(self):
        self.assertEqual(atlas(self.folder, self.site)[0], 0)
        before = stamps(self.site)
        # Lower a champion's hit points: the page keeps its length.
        save = self.folder / "save-dos.dat"
        document = json.loads(subprocess.run([ZARV, "save", "to-json", save], capture_output=True,
                                             check=True).stdout)
        champion = document["gameplay"]["champions"][0]
        self.assertEqual(champion["cur_hp"], 87)
        champion["cur_hp"] = 80
        (self.work / "save.json").write_text(json.dumps(document))
        subprocess.run([ZARV, "save", "from-json", self.work / "save.json", "-o", save], check=True)
        status, stdout, stderr = atlas(self.folder, self.site)
        self.assertEqual((status, stderr), (0, ""))
        page = (self.site / "files/save-dos.dat.html").read_text()
        self.assertIn("80 / 120", page)
        self.assertNotIn("87 / 120", page)
        after = stamps(self.site)
        changed = {name for name in after if after[name] != before.get(name)}
        self.assertIn("files/save-dos.dat.html", changed)
        self.assertLessEqual(changed, {"files/save-dos.dat.html", "files/save-dos.dat/map-00.png", "atlas.json",
                                       "index.html"})

        # A renamed song: its new page in, its old page and assets out,
        # every other page untouched.
        (self.folder / "song.hmp").rename(self.folder / "tune.hmp")
        status, stdout, stderr = atlas(self.folder, self.site)
        self.assertEqual((status, stderr), (0, ""))
        self.assertIn("removed", stdout)
        self.assertFalse((self.site / "files/song.hmp.html").exists())
        self.assertFalse((self.site / "files/song.hmp").exists())
        self.assertTrue((self.site / "files/tune.hmp.html").is_file())
        self.assertTrue((self.site / "files/tune.hmp/song.mid").is_file())
        index = (self.site / "index.html").read_text()
        self.assertIn("tune.hmp", index)
        self.assertNotIn("song.hmp", index)
        last = stamps(self.site)
        self.assertEqual({n for n in last if last[n] != after.get(n)},
                         {"files/tune.hmp.html", "files/tune.hmp/song.mid", "index.html", "atlas.json",
                          ".zarv-atlas"})

    def test_the_site_folder_is_the_atlas_own(self):
        dungeon = self.folder / "dungeon-le.dat"
        cases = [
            # (name, command, how the folder is prepared, exit, what stderr says)
            ("foreign index", "atlas", "index.html", 2, "holds files that 'zarv atlas' did not write"),
            ("empty name", "atlas", "", 2, 'zarv: -d "" names no folder'),
            ("a file", "atlas", "file", 2, "is a file; -d names the site's folder"),
            ("a FIFO below", "atlas", "fifo", 2, "is a named pipe, not a file 'zarv atlas' writes"),
            ("foreign index", "draw", "index.html", 2, "holds files that 'zarv dungeon draw' did not write"),
            ("empty name", "draw", "", 2, "zarv dungeon draw needs -d DIR"),
            ("a file", "draw", "file", 2, "is a file; -d names the folder for the pictures"),
            ("a FIFO", "draw", "fifo", 2, "is a named pipe, not a file 'zarv dungeon draw' writes"),
        ]
        for n, (name, command, prepare, expected, message) in enumerate(cases):
            with self.subTest(name=name, command=command):
                out = self.work / f"out{n}"
                if prepare == "index.html":
                    out.mkdir()
                    (out / "index.html").write_text("my own page\n")
                elif prepare == "file":
                    out.write_text("my own file\n")
                elif prepare == "fifo":
                    # A folder of an earlier run, with a FIFO where a picture goes.
                    self.assertEqual(self.run_command(command, dungeon, out)[0], 0)
                    picture = out / ("files/dungeon-le.dat" if command == "atlas" else "") / "map-00.png"
                    picture.unlink()
                    os.mkfifo(picture)
                around = sorted(self.work.iterdir())
                before = stamps(out) if out.is_dir() else None
                content = out.read_bytes() if out.is_file() else None
                status, _, stderr = self.run_command(command, dungeon, "" if prepare == "" else out)
                self.assertEqual(status, expected, stderr)
                self.assertIn(message, stderr)
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                if before is not None:
                    self.assertEqual(stamps(out), before)
                    self.assertEqual(temporaries(out), [])
                if content is not None:
                    self.assertEqual(out.read_bytes(), content)
                self.assertEqual(sorted(self.work.iterdir()), around)

    def run_command(self, command, dungeon, out):
        # In a folder of the test's own: a refusal that failed would write
        # into the current folder.
        if command == "atlas":
            return atlas(self.folder, out, cwd=self.work)
        proc = subprocess.run([ZARV, "dungeon", "draw", dungeon, "-d", str(out)], capture_output=True, text=True,
                              timeout=120, cwd=self.work)
        return proc.returncode, proc.stdout, proc.stderr

    def test_with_force_the_site_goes_beside_files_it_never_replaces(self):
        self.site.mkdir()
        (self.site / "index.html").write_text("my own page\n")
        (self.site / "notes.txt").write_text("mine\n")
        status, _, stderr = atlas(self.folder, self.site, "--force")
        self.assertEqual(status, 1)
        self.assertIn("index.html was not written by 'zarv atlas'; left as it is", stderr)
        self.assertEqual((self.site / "index.html").read_text(), "my own page\n")
        self.assertTrue((self.site / "files/dungeon-le.dat.html").is_file())
        # Nor removed when the game files go: only what the atlas listed.
        for f in self.folder.iterdir():
            f.unlink()
        status, _, stderr = atlas(self.folder, self.site, "--force")
        self.assertEqual((self.site / "notes.txt").read_text(), "mine\n")
        self.assertEqual((self.site / "index.html").read_text(), "my own page\n")
        self.assertFalse((self.site / "files").exists())

    def test_dungeon_draw_removes_only_its_own_pictures(self):
        maps = self.work / "maps"
        draw = [ZARV, "dungeon", "draw", self.folder / "dungeon-le.dat", "-d", maps]
        subprocess.run(draw, check=True, capture_output=True)
        extra = maps / "map-99.png"  # as if left by a larger dungeon, but not listed as drawn
        extra.write_bytes(b"mine")
        listed = maps / ".zarv-maps"
        listed.write_text(listed.read_text() + "map-98.png\n../game/dungeon-le.dat\n")
        (maps / "map-98.png").write_bytes(b"drawn before")
        before = (maps / "map-00.png").stat().st_mtime_ns
        proc = subprocess.run(draw, capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertFalse((maps / "map-98.png").exists())
        self.assertEqual(extra.read_bytes(), b"mine")
        self.assertTrue((self.folder / "dungeon-le.dat").is_file())
        self.assertEqual((maps / "map-00.png").stat().st_mtime_ns, before)


class Threads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = game_folder(Path(cls.tmp.name) / "game")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    @unittest.skipIf(os.environ.get("ZARV_SANITIZED") == "1",
                     "the address sanitizer needs more address space than the limit leaves")
    def test_a_thread_that_cannot_start_is_an_error_not_a_crash(self):
        def one_big_stack_only():
            # Each thread reserves a stack of RLIMIT_STACK: the address space
            # holds the first and not the second.
            resource.setrlimit(resource.RLIMIT_STACK, (1 << 30, 1 << 30))
            resource.setrlimit(resource.RLIMIT_AS, (1600 << 20, 1600 << 20))

        site = Path(self.tmp.name) / "site"
        proc = subprocess.run([ZARV, "atlas", self.folder, "-d", site, "-j", "4"], capture_output=True, text=True,
                              preexec_fn=one_big_stack_only)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertRegex(proc.stderr, r"^zarv: cannot start thread 3 of 4: .*; nothing read \(a lower -j needs "
                                      r"fewer threads\)\n$")
        self.assertEqual([p.name for p in site.iterdir()], [".zarv-atlas"])

    def test_jobs_beyond_four_a_core_are_capped_with_a_note(self):
        status, stdout, stderr = atlas(self.folder, Path(self.tmp.name) / "capped", "-j", "1000")
        self.assertEqual(status, 0)
        self.assertRegex(stderr, r"^zarv: -j 1000 is more than 4 threads for each of the \d+ cores?; using -j \d+\n$")


class Interrupts(unittest.TestCase):
    def test_ctrl_c_leaves_no_temporary_file_at_any_jobs(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = game_folder(Path(tmp) / "game")
            for f in list(folder.iterdir()):
                for copy in range(3):
                    shutil.copy(f, folder / f"{copy}-{f.name}")
            rng = random.Random(7)
            for jobs in ("2", "4"):
                for n in range(12):
                    site = Path(tmp) / f"site-{jobs}-{n}"
                    proc = subprocess.Popen([ZARV, "atlas", folder, "-d", site, "-j", jobs],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(rng.uniform(0.05, 0.5))
                    proc.send_signal(signal.SIGINT)
                    status = proc.wait()
                    with self.subTest(jobs=jobs, run=n):
                        self.assertIn(status, (0, -signal.SIGINT))
                        self.assertEqual(temporaries(site) if site.exists() else [], [])


class Names(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.work = Path(self.tmp.name)
        self.samples = game_folder(self.work / "samples")
        self.folder = self.work / "game"
        self.folder.mkdir()
        self.site = self.work / "site"

    def tearDown(self):
        self.tmp.cleanup()

    def listed(self):
        # Strict: the document must be UTF-8 and JSON throughout.
        return {e["file"]: e for e in json.loads((self.site / "atlas.json").read_bytes().decode("utf-8"))}

    def test_a_page_never_collides_with_the_assets_of_another(self):
        shutil.copy(self.samples / "dungeon-le.dat", self.folder / "d")
        shutil.copy(self.samples / "dungeon-be.dat", self.folder / "d.html")
        shutil.copy(self.samples / "song.hmp", self.folder / "D.HTML-2")
        status, _, stderr = atlas(self.folder, self.site, "-j", "3")
        self.assertEqual((status, stderr), (0, ""))
        listed = self.listed()
        pages = {name: listed[name]["page"] for name in ("d", "d.html", "D.HTML-2")}
        self.assertEqual(len({p.lower() for p in pages.values()}), 3, pages)
        for name, page in pages.items():
            html = (self.site / page).read_text()
            self.assertIn(f"<h1>{name}</h1>", html)
            for link in re.findall(r'(?:src|href)="([^"]+\.(?:png|mid|json))"', html):
                self.assertTrue((self.site / "files" / link).is_file(), link)

    def test_links_are_titled_by_their_own_name_and_outside_ones_are_not_read(self):
        outside = self.work / "outside"
        outside.mkdir()
        shutil.copy(self.samples / "save-dos.dat", outside / "secret-save.dat")
        shutil.copy(self.samples / "song.hmp", self.folder / "song.hmp")
        os.symlink(self.folder / "song.hmp", self.folder / "tune")
        os.symlink(outside / "secret-save.dat", self.folder / "save")
        os.symlink("/proc/self/mem", self.folder / "mem")
        os.symlink(outside, self.folder / "more")
        status, _, stderr = atlas(self.folder, self.site)
        self.assertEqual((status, stderr), (0, ""))
        listed = self.listed()
        self.assertEqual(sorted(listed), ["mem", "more", "save", "song.hmp", "tune"])
        self.assertEqual(listed["tune"]["kind"], "HMP song")
        for name in ("save", "mem", "more"):
            self.assertIsNone(listed[name]["page"])
            self.assertIn("a link leading outside the folder", listed[name]["problem"])
        everything = "".join(p.read_text() for p in self.site.rglob("*.html"))
        self.assertNotIn("secret", everything)
        self.assertNotIn("/proc", everything)
        self.assertFalse(any("secret" in p.name for p in self.site.rglob("*")))

        status, _, stderr = atlas(self.folder, self.site, "--follow-links")
        self.assertEqual((status, stderr), (0, ""))
        listed = self.listed()
        self.assertEqual(sorted(listed), ["mem", "more/secret-save.dat", "save", "song.hmp", "tune"])
        self.assertEqual(listed["save"]["kind"], "savegame")
        self.assertEqual(listed["more/secret-save.dat"]["kind"], "savegame")

    def test_an_unreadable_folder_is_listed_with_its_reason(self):
        locked = self.folder / "locked"
        locked.mkdir()
        shutil.copy(self.samples / "song.hmp", locked)
        locked.chmod(0)
        # Root reads any folder: the atlas then runs as nobody.
        as_root = os.geteuid() == 0
        if as_root:
            for path in (self.work, self.folder):
                path.chmod(0o777)
        proc = subprocess.run([ZARV, "atlas", self.folder, "-d", self.site], capture_output=True, text=True,
                              preexec_fn=(lambda: os.setuid(65534)) if as_root else None)
        locked.chmod(0o755)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(self.listed()["locked"]["problem"], "a folder that cannot be read: Permission denied")

    def test_names_that_are_not_utf8_or_hold_controls_stay_valid_json_and_one_line(self):
        folder = os.fsencode(self.folder)
        with open(folder + b"/bad\xff\xfe\x1b[2J\n.dat", "wb") as f:
            f.write(b"not game data\n")
        shutil.copy(self.samples / "dungeon-le.dat", folder + b"/ok\xe9.dat")
        status, _, stderr = atlas(self.folder, self.site)
        self.assertEqual((status, stderr), (0, ""))
        listed = self.listed()
        self.assertEqual(sorted(listed), ["bad\\xff\\xfe\x1b[2J\n.dat", "ok\\xe9.dat"])
        self.assertEqual(listed["ok\\xe9.dat"]["kind"], "dungeon")
        self.assertIn("<h1>ok\\xe9.dat</h1>", (self.site / listed["ok\\xe9.dat"]["page"]).read_bytes().decode())
        (self.site / "index.html").read_bytes().decode("utf-8")

        info = subprocess.run([ZARV, "info", "--json", folder + b"/ok\xe9.dat", folder + b"/bad\xff\xfe\x1b[2J\n.dat"],
                              capture_output=True)
        self.assertEqual(info.returncode, 1)
        self.assertEqual([e["file"] for e in json.loads(info.stdout.decode("utf-8"))],
                         [str(self.folder) + "/ok\\xe9.dat", str(self.folder) + "/bad\\xff\\xfe\x1b[2J\n.dat"])
        self.assertEqual(info.stderr.decode("utf-8"),
                         f"zarv: {self.folder}/bad\\xff\\xfe\\x1b[2J\\x0a.dat: not a kind of file zarv knows\n")


def long_module():
    """A 2 KB ProTracker module that claims five and a half hours: 128
    positions of one pattern whose first row sets 31 ticks a row at 32 beats
    a minute (2.42 seconds a row)."""
    sample = b"\0" * 22 + (2).to_bytes(2, "big") + bytes([0, 64]) + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
    header = b"long".ljust(20, b"\0") + sample + b"\0" * 30 * 30 + bytes([128, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    pattern[0:4] = bytes([0x01, 0xAC, 0x1F, 0x1F])  # sample 1, period 428, speed 31
    pattern[4:8] = bytes([0x00, 0x00, 0x0F, 0x20])  # tempo 32
    return header + bytes(pattern) + bytes([0, 0, 40, 80])


def archive_with_shared_records(archive, copies):
    """The archive with `copies` more image records, of new class numbers,
    all naming the item of its largest image."""
    n = int.from_bytes(archive[2:4], "little")
    size0 = int.from_bytes(archive[4:8], "little")
    header_end = 2 * n + 6
    ent1 = archive[header_end:header_end + size0]
    n_raw, n_types = int.from_bytes(ent1[2:4], "big"), int.from_bytes(ent1[4:6], "big")
    first = 6 + 2 * n_types
    entries = [ent1[first + 8 * i:first + 8 * i + 8] for i in range(n_raw)]
    image = next(e for e in entries if e[:4] == bytes([2, 0, 1, 0]))  # 300 x 240
    added = [bytes([2, 1 + i // 256, 1, i % 256]) + image[4:] for i in range(copies)]
    new_ent1 = ent1[:2] + (n_raw + copies).to_bytes(2, "big") + ent1[4:first] + b"".join(entries + added)
    return (archive[:4] + len(new_ent1).to_bytes(4, "little") + archive[8:header_end] + new_ent1 +
            archive[header_end + size0:])


def fork_with_shared_payload(payload, copies):
    """A bare resource fork of `copies` 'snd ' resources that all name one
    payload."""
    data = len(payload).to_bytes(4, "big") + payload
    refs = b"".join(i.to_bytes(2, "big", signed=True) + b"\xff\xff" + bytes(4) + bytes(4) for i in range(copies))
    types = (0).to_bytes(2, "big") + b"snd " + (copies - 1).to_bytes(2, "big") + (10).to_bytes(2, "big")
    rest = bytes(4) + bytes(2) + bytes(2) + (28).to_bytes(2, "big")
    rest += (28 + len(types) + len(refs)).to_bytes(2, "big") + types + refs
    header = (256).to_bytes(4, "big") + (256 + len(data)).to_bytes(4, "big") + len(data).to_bytes(4, "big")
    header += (16 + len(rest)).to_bytes(4, "big")
    # The map starts with a copy of the header.
    return header.ljust(256, b"\0") + data + header + rest


class Limits(unittest.TestCase):
    """Files that ask for far more than they hold are listed with the reason,
    as the single commands refuse them, and nothing large is written."""

    def test_files_beyond_the_limits_are_listed_with_the_reason(self):
        with tempfile.TemporaryDirectory() as tmp:
            work = Path(tmp)
            samples = game_folder(work / "samples")
            folder = work / "game"
            folder.mkdir()
            (folder / "long.mod").write_bytes(long_module())
            (folder / "shared.dat").write_bytes(
                archive_with_shared_records((samples / "graphics-v4-le.dat").read_bytes(), 3000))
            subprocess.run([ZARV, "resfork", "extract-all", samples / "sounds.rsrc", "-d", work / "res"],
                           check=True, capture_output=True)
            sound = next((work / "res").glob("snd_*.bin")).read_bytes()
            (folder / "shared.rsrc").write_bytes(fork_with_shared_payload(sound, 2700))
            shutil.copy(samples / "song.mod", folder / "fine.mod")
            for name in ("long.mod", "shared.dat", "shared.rsrc"):
                self.assertLess((folder / name).stat().st_size, 40_000, name)

            # The single commands refuse each of them.
            for args in (["music", "render", folder / "long.mod", "-o", work / "long.wav"],
                         ["graphics", "extract", folder / "shared.dat", "-d", work / "png"],
                         ["resfork", "extract-all", folder / "shared.rsrc", "-d", work / "all"]):
                self.assertEqual(subprocess.run([ZARV, *args], capture_output=True).returncode, 1, args)

            site = work / "site"
            status, stdout, stderr = atlas(folder, site, "-j", "2")
            self.assertEqual((status, stderr), (0, ""))
            self.assertIn("4 files: 1 shown, 3 not", stdout)
            listed = {e["file"]: e for e in json.loads((site / "atlas.json").read_text())}
            expected = {"long.mod": ("ProTracker module", "song too long"),
                        "shared.dat": ("graphics archive", "more than 64 times the"),
                        "shared.rsrc": ("resource fork", "share payload bytes")}
            index = (site / "index.html").read_text()
            for name, (kind, reason) in expected.items():
                with self.subTest(file=name):
                    self.assertEqual(listed[name]["kind"], kind)
                    self.assertIsNone(listed[name]["page"])
                    self.assertIn(reason, listed[name]["problem"])
                    self.assertIn(reason, index)
                    self.assertFalse((site / "files" / f"{name}.html").exists())
                    self.assertFalse((site / "files" / name).exists())
            self.assertEqual(listed["fine.mod"]["problem"], None)
            # The pages and index, beside the fine song played.
            written = sum(p.stat().st_size for p in site.rglob("*") if p.is_file() and "fine.mod" not in p.parts)
            self.assertLess(written, 100_000)


class Browser:
    """Headless Chromium driven over its debugging pipe (file descriptors 3
    and 4, one JSON message per NUL-terminated record)."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser's ends move above 4, so that placing them on 3 and 4
        # cannot close one of them.
        to_browser_r, from_browser_w = (self._above_4(fd) for fd in (to_browser_r, from_browser_w))
        flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--remote-debugging-pipe", "--window-size=1280,900", f"--user-data-dir={profile}", "about:blank"]
        shell = f'exec "$0" "$@" 3<&{to_browser_r} 4>&{from_browser_w} {to_browser_r}<&- {from_browser_w}>&-'
        self.proc = subprocess.Popen(["bash", "-c", shell, chromium, *flags], pass_fds=(to_browser_r, from_browser_w),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable", session=True)

    @staticmethod
    def _above_4(fd):
        high = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
        os.close(fd)
        return high

    def close(self):
        self.proc.kill()
        self.proc.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=False, timeout=30, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def wait_for(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self._read(deadline))

    def load(self, url):
        self.events.clear()
        self.call("Page.navigate", session=True, url=url)
        self.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def errors(self):
        """The console errors, uncaught exceptions and failed loads seen
        since the last load."""
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "exception"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append(str(params.get("args")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text", "") + " " + params["entry"].get("url", ""))
        return found

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", session=True, format="png", captureBeyondViewport=False)["data"]
        Path(path).write_bytes(base64.b64decode(data))


@unittest.skipUnless(os.environ.get("CHROMIUM"), "no browser")
class AtlasInBrowser(SampleFolder):
    def test_every_page_loads_cleanly_with_every_picture_and_sound(self):
        self.assertEqual(self.first[0], 0, self.first[2])
        artifacts = Path(os.environ["ATLAS_ARTIFACTS"])
        artifacts.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
            browser = Browser(os.environ["CHROMIUM"], profile)
            try:
                self.walk_site(browser, artifacts)
            finally:
                browser.close()

    def walk_site(self, browser, artifacts):
        index = (self.site / "index.html").resolve()
        pages, seen, map_shown = [index], set(), False
        while pages:
            page = pages.pop()
            if page in seen:
                continue
            seen.add(page)
            with self.subTest(page=page.name):
                browser.load(page.as_uri())
                self.assertEqual(browser.errors(), [])
                broken = browser.evaluate(
                    "Array.from(document.images).filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.src)")
                self.assertEqual(broken, [])
                links = browser.evaluate(
                    "Array.from(document.querySelectorAll('a[href], img[src], audio[src], link[href]'))"
                    ".map(e => e.href || e.src)")
                for link in links:
                    target = Path(unquote(urlsplit(link).path))
                    self.assertTrue(target.is_file(), f"{page.name} links to {link}")
                    if target.suffix == ".html":
                        pages.append(target)
                if page == index:
                    browser.screenshot(artifacts / "index.png")
                elif not map_shown and browser.evaluate("document.getElementById('square') !== null"):
                    self.point_at_a_square(browser)
                    browser.screenshot(artifacts / "map.png")
                    map_shown = True
        self.assertTrue(map_shown, "no page with a map")
        self.assertGreater(len(seen), 10)

    def point_at_a_square(self, browser):
        """Pointing at the party's starting square shows what lies there."""
        text = browser.evaluate("""(() => {
            const img = document.querySelector('img[data-map]');
            img.scrollIntoView();
            const box = img.getBoundingClientRect();
            img.dispatchEvent(new MouseEvent('click', {clientX: box.left + 3, clientY: box.top + 3, bubbles: true}));
            return document.getElementById('square').textContent;
        })()""")
        self.assertIn("square (0, 0)", text)
        self.assertEqual(browser.errors(), [])


if __name__ == "__main__":
    unittest.main()
