"""MIDI files written by another program (mido) taken through the zarv
command into HMP songs and back: every note, controller and tempo comes back
at the same time in seconds, within one of the song's ticks, as mido reads
the file we give back.

Run by CTest with ZARV (the command) in the environment, under the system
Python, where Debian installs python3-mido."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import mido

ZARV = os.environ["ZARV"]
HMP_TICKS_PER_QUARTER = 60


def zarv(*args):
    proc = subprocess.run([ZARV, *map(str, args)], capture_output=True, text=True)
    return proc.returncode, proc.stderr


def timed_events(midi):
    """(seconds, track, message) for every channel message and tempo, in the
    order a player meets them, and the largest tempo the song uses."""
    merged = []
    for number, track in enumerate(midi.tracks):
        tick = 0
        for index, message in enumerate(track):
            tick += message.time
            if message.type == "end_of_track" or (message.is_meta and message.type != "set_tempo"):
                continue
            merged.append((tick, number, index, message))
    merged.sort(key=lambda item: (item[0], item[1], item[2]))
    # Seconds from the tempo map of all tracks, as format 1 has it.
    tempo, last_tick, seconds, slowest = 500000, 0, 0.0, 500000
    out = []
    for tick, number, _, message in merged:
        seconds += mido.tick2second(tick - last_tick, midi.ticks_per_beat, tempo)
        last_tick = tick
        if message.type == "set_tempo":
            tempo = message.tempo
            slowest = max(slowest, tempo)
        out.append((seconds, number, message))
    return out, slowest


def tempo_map(events):
    """Tempo changes as (seconds, tempo), the last one at each time winning,
    the default 500,000 at the start left implicit."""
    changes = {}
    for seconds, _, message in events:
        if message.type == "set_tempo":
            changes[round(seconds, 9)] = message.tempo
    tempo, out = 500000, []
    for seconds in sorted(changes):
        if changes[seconds] != tempo:
            tempo = changes[seconds]
            out.append((seconds, tempo))
    return out


def song(format, division, tempos, running_status_messages):
    """A song with notes and controllers on two channels over several
    tempos; times in the file's ticks that do not all fall on HMP ticks."""
    midi = mido.MidiFile(type=format, ticks_per_beat=division)
    conductor = mido.MidiTrack()
    midi.tracks.append(conductor)
    conductor.append(mido.MetaMessage("track_name", name="conductor", time=0))
    for i, tempo in enumerate(tempos):
        conductor.append(mido.MetaMessage("set_tempo", tempo=tempo, time=0 if i == 0 else division * 2 + 7))
    music = conductor if format == 0 else mido.MidiTrack()
    if format == 1:
        midi.tracks.append(music)
    step = division // 4 + 3  # off the HMP grid for most divisions
    music.append(mido.Message("program_change", channel=0, program=5, time=0))
    music.append(mido.Message("control_change", channel=0, control=7, value=100, time=0))
    for i in range(running_status_messages):
        music.append(mido.Message("note_on", channel=0, note=60 + i % 12, velocity=90, time=step if i else 1))
        music.append(mido.Message("note_on", channel=0, note=60 + i % 12, velocity=0, time=step // 2))
        if i % 5 == 0:
            music.append(mido.Message("control_change", channel=9, control=10, value=i % 128, time=1))
            music.append(mido.Message("pitchwheel", channel=9, pitch=i * 50 - 2000, time=0))
    if format == 0:
        # One track: its events in time order, the tempos among them.
        absolute, tick = [], 0
        for message in music:
            tick += message.time
            absolute.append((tick, message))
        absolute.sort(key=lambda item: item[0])
        music.clear()
        last = 0
        for tick, message in absolute:
            music.append(message.copy(time=tick - last))
            last = tick
    return midi


class MidToHmp(unittest.TestCase):
    def check(self, name, midi):
        with tempfile.TemporaryDirectory() as tmp:
            source, hmp, back = Path(tmp, "in.mid"), Path(tmp, "song.hmp"), Path(tmp, "out.mid")
            midi.save(str(source))
            status, err = zarv("music", "mid-to-hmp", source, "-o", hmp)
            self.assertEqual(status, 0, err)
            status, back_err = zarv("music", "hmp-to-mid", hmp, "-o", back)
            self.assertEqual(status, 0, back_err)
            original, slowest = timed_events(mido.MidiFile(str(source)))
            returned, _ = timed_events(mido.MidiFile(str(back)))
            # One HMP tick at the slowest tempo the song takes.
            tick = slowest / 1e6 / HMP_TICKS_PER_QUARTER
            channel = [(s, m) for s, _, m in original if not m.is_meta]
            channel_back = [(s, m) for s, _, m in returned if not m.is_meta]
            self.assertEqual([m.copy(time=0) for _, m in channel_back], [m.copy(time=0) for _, m in channel], name)
            worst = max(abs(a - b) for (a, _), (b, _) in zip(channel, channel_back))
            self.assertLessEqual(worst, tick + 1e-9, name)
            tempos, tempos_back = tempo_map(original), tempo_map(returned)
            self.assertEqual([t for _, t in tempos_back], [t for _, t in tempos], name)
            for (a, _), (b, _) in zip(tempos, tempos_back):
                self.assertLessEqual(abs(a - b), tick + 1e-9, name)
            return err

    def test_songs_come_back_at_the_same_time_in_seconds(self):
        cases = [
            ("format 0, 96", song(0, 96, [500000, 400000, 650000], 40)),
            ("format 1, 480", song(1, 480, [600000, 300000], 60)),
            ("format 1, 960", song(1, 960, [500000, 750000, 250000, 1000000], 80)),
            ("format 0, 960", song(0, 960, [428571], 30)),
        ]
        for name, midi in cases:
            with self.subTest(name):
                err = self.check(name, midi)
                if name.endswith("960"):
                    self.assertRegex(err, r"events moved to the nearest of the song's 60 ticks a quarter note, "
                                          r"by at most [0-9.]+ ticks of the file's 960 a quarter note")

    def test_system_messages_refused_or_dropped(self):
        with tempfile.TemporaryDirectory() as tmp:
            source, hmp = Path(tmp, "in.mid"), Path(tmp, "song.hmp")
            source.write_bytes(b"MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0a\0\xf8\0\x90\x3c\x40\0\xff\x2f\0")
            status, err = zarv("music", "mid-to-hmp", source, "-o", hmp)
            self.assertEqual(status, 1)
            self.assertIn("HMP cannot hold track 0 event 0 at offset 0x16: status 0xf8 is a system message", err)
            self.assertIn("--drop-unsupported", err)
            self.assertFalse(hmp.exists())
            status, err = zarv("music", "mid-to-hmp", "--drop-unsupported", source, "-o", hmp)
            self.assertEqual(status, 0, err)
            self.assertIn("1 system message left out", err)
            self.assertEqual(hmp.read_bytes()[:8], b"HMIMIDIP")


if __name__ == "__main__":
    unittest.main()
