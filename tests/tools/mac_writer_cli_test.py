"""zarv resfork replace/add/remove and zarv sound wav-to-snd as a user runs
them, with what they write read by independent programs: sox (soxi) for the
WAV files, unar (lsar) for the MacBinary and AppleDouble files.

Run by CTest with ZARV (the command) and ZARV_SAMPLES (the sample
generator) in the environment."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

ZARV = os.environ["ZARV"]
SAMPLES = os.environ["ZARV_SAMPLES"]
FORKS = ["sounds.rsrc", "sounds.adf", "sounds.bin"]


def run(*args, cwd=None):
    """Runs zarv (in `cwd`, so that messages name files as given) and
    returns (status, stdout bytes, stderr text)."""
    proc = subprocess.run([ZARV, *map(str, args)], stdin=subprocess.DEVNULL, capture_output=True, check=False,
                          cwd=cwd)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


def mac_binary_ii(path: Path, out: Path) -> None:
    """The MacBinary sample made a MacBinary II file (version bytes and a
    header CRC), the form unar recognises."""
    data = bytearray(path.read_bytes())
    data[122] = data[123] = 129
    crc = 0
    for byte in data[:124]:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    data[124:126] = crc.to_bytes(2, "big")
    out.write_bytes(bytes(data))


class ForkEdits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = Path(cls.tmp.name)
        cls.samples = cls.dir / "samples"
        subprocess.run([SAMPLES, cls.samples], check=True, stdout=subprocess.DEVNULL)
        mac_binary_ii(cls.samples / "sounds.bin", cls.samples / "sounds2.bin")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def listing(self, path):
        status, out, err = run("resfork", "list", "--json", path)
        self.assertEqual(status, 0, err)
        return json.loads(out)

    def test_every_resource_replaced_by_itself_gives_the_file_back(self):
        for name in FORKS + ["sounds2.bin"]:
            fork = self.samples / name
            for resource in self.listing(fork):
                with self.subTest(name=name, id=resource["id"]):
                    payload = self.dir / "own.bin"
                    status, _, err = run("resfork", "extract", fork, resource["type_code"], resource["id"], "-o", payload)
                    self.assertEqual(status, 0, err)
                    out = self.dir / ("same-" + name)
                    status, _, err = run("resfork", "replace", fork, resource["type_code"], resource["id"], payload,
                                         "-o", out)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out.read_bytes(), fork.read_bytes())

    def test_replace_add_remove_say_what_they_did_and_keep_the_rest(self):
        payload = self.dir / "payload.bin"
        payload.write_bytes(b"x" * 1000)
        for name in FORKS:
            fork = self.samples / name
            before = self.listing(fork)
            with self.subTest(name=name):
                out = self.dir / ("replaced-" + name)
                status, _, err = run("resfork", "replace", name, "snd", 129, payload, "-o", out, cwd=self.samples)
                self.assertEqual((status, err), (0, f"{name}: replaced the payload of 'snd ' 129 (11163 bytes -> "
                                                    "1000 bytes)\n"))
                expected = [dict(r, payload_len=1000) if r["id"] == 129 and r["type_code"] == "snd " else r
                            for r in before]
                self.assertEqual(self.listing(out), expected)
                status, got, _ = run("resfork", "extract", out, "snd", 129)
                self.assertEqual(got, payload.read_bytes())

                added = self.samples / ("added-" + name)
                status, _, err = run("resfork", "add", name, "PICT", 1, payload, "-o", added, cwd=self.samples)
                self.assertEqual((status, err), (0, f"{name}: added 'PICT' 1 (1000 bytes)\n"))
                removed = self.dir / ("removed-" + name)
                status, _, err = run("resfork", "remove", added.name, "PICT", 1, "-o", removed, cwd=self.samples)
                self.assertEqual((status, err), (0, f"added-{name}: removed 'PICT' 1 (1000 bytes)\n"))
                self.assertEqual(removed.read_bytes(), fork.read_bytes())

    def test_refusals_name_the_next_step(self):
        fork = Path("sounds.rsrc")
        payload = self.dir / "one.bin"
        payload.write_bytes(b"1")
        out = self.dir / "refused.rsrc"
        cases = [
            (["replace", fork, "snd", 999, payload], 1,
             "zarv: sounds.rsrc: no resource 'snd ' 999; the fork's 'snd ' resources have ids 128, 129, 130; "
             "'zarv resfork add' adds a new resource\n"),
            (["remove", fork, "PICT", 1], 1,
             "zarv: sounds.rsrc: no resource 'PICT' 1; the fork holds types 'snd ', 'TEXT'; "
             "'zarv resfork list sounds.rsrc' shows every resource\n"),
            (["add", fork, "snd", 128, payload], 1,
             "zarv: sounds.rsrc: the fork already has resource 'snd ' 128; 'zarv resfork replace sounds.rsrc snd 128 "
             "PAYLOAD' replaces its payload\n"),
            (["replace", fork, "snd", 128, fork], 2, None),  # the output is an input
        ]
        for args, code, message in cases:
            with self.subTest(args=args[0]):
                target = fork if code == 2 else out
                status, _, err = run("resfork", *args, "-o", target, cwd=self.samples)
                self.assertEqual(status, code, err)
                if message is not None:
                    self.assertEqual(err, message)
                self.assertFalse(out.exists())

    @unittest.skipUnless(shutil.which("lsar"), "unar is not installed (scripts/install-deps.sh test installs it)")
    def test_unar_reads_the_edited_wrappers_with_the_fork_at_its_new_length(self):
        payload = self.dir / "big.bin"
        payload.write_bytes(bytes(range(256)) * 20)
        for name in ["sounds.adf", "sounds2.bin"]:
            with self.subTest(name=name):
                out = self.dir / ("unar-" + name)
                status, _, err = run("resfork", "replace", self.samples / name, "TEXT", 129, payload, "-o", out)
                self.assertEqual(status, 0, err)
                fork_size = len((self.samples / "sounds.rsrc").read_bytes()) - 29 + len(payload.read_bytes())
                listed = subprocess.run(["lsar", "-j", out], capture_output=True, check=True, text=True)
                entries = json.loads(listed.stdout)["lsarContents"]
                forks = [e for e in entries if e.get("XADIsResourceFork")]
                self.assertEqual([e["XADFileSize"] for e in forks], [fork_size], listed.stdout)
                unpacked = self.dir / ("unpacked-" + name)
                subprocess.run(["unar", "-q", "-f", "-o", unpacked, "-k", "hidden", out], check=True,
                               stdout=subprocess.DEVNULL)
                # unar keeps the fork it unpacked in an AppleDouble file of
                # its own: the fork it found is the one we wrote.
                kept = [path for path in unpacked.rglob("._*")]
                self.assertEqual(len(kept), 1, list(unpacked.rglob("*")))
                self.assertEqual(self.listing(kept[0]), self.listing(out))
                status, got, _ = run("resfork", "extract", kept[0], "TEXT", 129)
                self.assertEqual(got, payload.read_bytes())


@unittest.skipUnless(shutil.which("sox"), "sox is not installed (scripts/install-deps.sh test installs it)")
class SoundsBothWays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = Path(cls.tmp.name)
        cls.samples = cls.dir / "samples"
        subprocess.run([SAMPLES, cls.samples], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def soxi(self, path):
        rate = subprocess.run(["soxi", "-r", path], capture_output=True, check=True, text=True).stdout.strip()
        samples = subprocess.run(["soxi", "-s", path], capture_output=True, check=True, text=True).stdout.strip()
        return int(rate), int(samples)

    def test_every_sample_sound_comes_back_from_its_wav(self):
        fork = self.samples / "sounds.rsrc"
        for sound_id, rate, length in [(128, 22255, 11127), (129, 11127, 11127), (130, 22255, 2225)]:
            with self.subTest(id=sound_id):
                snd, wav, back = (self.dir / f"{sound_id}{ext}" for ext in (".snd", ".wav", "-back.snd"))
                self.assertEqual(run("resfork", "extract", fork, "snd", sound_id, "-o", snd)[0], 0)
                self.assertEqual(run("sound", "snd-to-wav", snd, "-o", wav)[0], 0)
                self.assertEqual(self.soxi(wav), (rate, length))
                status, _, err = run("sound", "wav-to-snd", wav, "-o", back)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(back.read_bytes(), snd.read_bytes())

    def test_a_wav_from_sox_becomes_a_sound_with_a_note(self):
        cases = [
            (["-b", "8", "-c", "1"], ""),
            (["-b", "16", "-c", "2"], "stereo mixed down to mono and 16-bit samples rounded to 8 bits"),
            (["-b", "16", "-c", "1"], "16-bit samples rounded to 8 bits"),
            (["-b", "8", "-c", "2"], "stereo mixed down to mono"),
        ]
        for options, note in cases:
            with self.subTest(options=options):
                made, snd, wav = self.dir / "sox.wav", self.dir / "sox.snd", self.dir / "sox-back.wav"
                subprocess.run(["sox", "-n", "-r", "8000", *options, "-e", "unsigned-integer" if "8" in options
                                else "signed-integer", made, "synth", "0.25", "sine", "440"], check=True)
                status, _, err = run("sound", "wav-to-snd", made.name, "-o", snd, cwd=self.dir)
                self.assertEqual(status, 0, err)
                self.assertEqual(err, f"zarv: sox.wav: {note}, as a sound resource holds 8-bit mono samples\n"
                                 if note else "")
                self.assertEqual(run("sound", "snd-to-wav", snd, "-o", wav)[0], 0)
                self.assertEqual(self.soxi(wav), (8000, 2000))

    def test_a_rate_the_header_cannot_hold_is_refused(self):
        made = self.dir / "fast.wav"
        subprocess.run(["sox", "-n", "-r", "96000", "-b", "16", made, "synth", "0.01", "sine", "440"], check=True)
        status, _, err = run("sound", "wav-to-snd", made, "-o", self.dir / "fast.snd")
        self.assertEqual(status, 1)
        self.assertIn("a sample rate of 96000 Hz does not fit a sound header, which holds 1 to 65535 Hz", err)
        self.assertFalse((self.dir / "fast.snd").exists())


if __name__ == "__main__":
    unittest.main()
