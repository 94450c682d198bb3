"""zarv atlas: the site it writes from a game folder, read back as files and
loaded in a real browser.

Run by CTest with ZARV (the command) and ZARV_SAMPLES (the sample generator)
in the environment; the browser test also needs CHROMIUM (the browser) and
ATLAS_ARTIFACTS (where its screenshots are kept)."""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import unquote, urlsplit

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]


def atlas(folder, site, *extra):
    proc = subprocess.run([ZARV, "atlas", str(folder), "-d", str(site), *extra], capture_output=True, text=True)
    return proc.returncode, proc.stdout, proc.stderr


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
