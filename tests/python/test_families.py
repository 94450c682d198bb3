"""One round trip per file family on the generated samples, and each
family's failures raised as its own Error subclass with the library's text."""

from __future__ import annotations

import array
import io
import json
import math
import struct
import wave

import pytest

import zarv

FAMILIES = (zarv.DungeonError, zarv.SavegameError, zarv.GraphicsError, zarv.MusicError, zarv.ResourceForkError,
            zarv.ExecutableError)


@pytest.mark.parametrize("name", ["dungeon-le.dat", "dungeon-be.dat"])
def test_dungeon_round_trip_with_one_tile_changed(name, samples) -> None:
    dungeon = samples[name]
    document = json.loads(zarv.dungeon_to_json(dungeon))
    assert zarv.dungeon_from_json(json.dumps(document)) == dungeon

    tiles = document["map_bodies"][0]["tiles"]
    tiles[1] ^= 0x20
    changed = zarv.dungeon_from_json(json.dumps(document))
    differing = [i for i, (a, b) in enumerate(zip(dungeon, changed)) if a != b]
    assert len(changed) == len(dungeon) and len(differing) == 1
    assert changed[differing[0]] == tiles[1]


def test_dungeon_editor_project_lists_every_map(samples) -> None:
    dungeon = samples["dungeon-le.dat"]
    project = json.loads(zarv.dungeon_voproject_json(dungeon))
    assert len(project["maps"]) == len(json.loads(zarv.dungeon_to_json(dungeon))["maps"]) == 3
    assert project == json.loads(zarv.dungeon_voproject_json(samples["dungeon-be.dat"]))


def png_size(png: bytes) -> tuple[int, int]:
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    return struct.unpack(">II", png[16:24])


@pytest.mark.parametrize("version, key", [("v4", (3, 0, 0)), ("v5", (4, 2, 0))])
def test_graphics_image_is_the_same_in_both_byte_orders(version, key, samples) -> None:
    little = samples[f"graphics-{version}-le.dat"]
    big = samples[f"graphics-{version}-be.dat"]
    assert json.loads(zarv.graphics_header_json(little))["byte_order"] == "LE"
    assert json.loads(zarv.graphics_header_json(big))["byte_order"] == "BE"
    assert json.loads(zarv.graphics_list_json(little)) == json.loads(zarv.graphics_list_json(big))
    png = zarv.graphics_decode_png(little, *key)
    assert png == zarv.graphics_decode_png(big, *key)
    width, height = png_size(png)
    assert width > 0 and height > 0


def test_music_hmp_becomes_a_midi_file_the_detector_names(samples) -> None:
    song = samples["song.hmp"]
    assert zarv.music_detect(song) == "hmp"
    midi = zarv.music_hmp_to_smf(song)
    assert midi[:4] == b"MThd"
    assert zarv.music_detect(midi) == "smf"


def test_music_writers_give_back_what_the_readers_read(samples) -> None:
    midi = zarv.music_hmp_to_smf(samples["song.hmp"])
    song = zarv.music_smf_to_hmp(midi)
    assert zarv.music_detect(song) == "hmp"
    assert zarv.music_hmp_to_smf(song) == midi
    clock = b"MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\6\0\xf8\0\xff\x2f\0"
    with pytest.raises(zarv.MusicError, match="status 0xf8 is a system message"):
        zarv.music_smf_to_hmp(clock)
    assert zarv.music_detect(zarv.music_smf_to_hmp(clock, drop_unsupported=True)) == "hmp"
    packed = zarv.music_mod_to_p41a(samples["song.mod"])
    assert packed[:4] == b"P41A"
    assert zarv.music_render_mod_wav(packed) == zarv.music_render_mod_wav(samples["song.mod"])
    with pytest.raises(TypeError, match="must be True or False"):
        zarv.music_smf_to_hmp(midi, 1)  # type: ignore[arg-type]


def test_executable_summary_and_round_trip_verdicts(samples) -> None:
    valid = samples["ovn-valid.ovn"]
    broken = samples["ovn-broken-checksum.ovn"]
    assert json.loads(zarv.ovn_info_json(valid))["checksums_ok"] is True
    assert json.loads(zarv.ovn_info_json(broken))["checksums_ok"] is False
    assert zarv.ovn_roundtrip_ok(valid) is True
    assert zarv.ovn_roundtrip_ok(valid + b"xyz") is False


SAVEGAMES = {"save-dos.dat": "DosRetail", "save-mac.dat": "MacRetail", "save-beta.dat": "DosBetaV09"}


def summary_values(summary: dict) -> dict:
    """The summary without each champion's raw record (the edited values
    sit inside it too)."""
    for champion in summary["gameplay"]["champions"]:
        del champion["raw"]
    return summary


@pytest.mark.parametrize("name, variant", SAVEGAMES.items())
def test_savegame_round_trip_and_an_edit_that_changes_only_itself(name, variant, samples) -> None:
    save = samples[name]
    text = zarv.save_to_json(save)
    document = json.loads(text)
    assert document["variant"] == variant
    assert zarv.save_from_json(text) == zarv.save_from_json(text.encode()) == save
    summary = json.loads(zarv.save_info_json(save))
    assert summary == {key: value for key, value in document.items() if key != "raw"}

    document["gameplay"]["champions"][0]["cur_hp"] = 99
    document["gameplay"]["savegamebuffer"]["player_x"] = 5
    edited = zarv.save_from_json(json.dumps(document))
    assert len(edited) == len(save) and edited != save
    expected = summary_values(summary)
    expected["gameplay"]["champions"][0]["cur_hp"] = 99
    expected["gameplay"]["savegamebuffer"]["player_x"] = 5
    assert summary_values(json.loads(zarv.save_info_json(edited))) == expected


def test_a_savegame_summary_does_not_import(samples) -> None:
    summary = zarv.save_info_json(samples["save-dos.dat"])
    with pytest.raises(zarv.SavegameError, match="^wrong SaveDump variant for this operation$"):
        zarv.save_from_json(summary)


FORKS = ["sounds.rsrc", "sounds.adf", "sounds.bin"]


def test_resource_forks_list_alike_in_every_wrapper(samples) -> None:
    listings = [json.loads(zarv.resfork_list_json(samples[name])) for name in FORKS]
    assert listings[0] == listings[1] == listings[2]
    assert [(r["type_code"], r["id"], r["name"]) for r in listings[0]] == [
        ("snd ", 128, "Tone"),
        ("snd ", 129, "Sweep"),
        ("snd ", 130, None),
        ("TEXT", 128, "Read Me"),
        ("TEXT", 129, None),
    ]


@pytest.mark.parametrize("name", FORKS)
def test_every_listed_resource_extracts_with_its_length(name, samples) -> None:
    fork = samples[name]
    bare = samples["sounds.rsrc"]
    for resource in json.loads(zarv.resfork_list_json(fork)):
        payload = zarv.resfork_extract(fork, resource["type_code"], resource["id"])
        assert len(payload) == resource["payload_len"]
        assert payload == zarv.resfork_extract(bare, resource["type_code"], resource["id"])
    assert zarv.resfork_extract(fork, "TEXT", 128) == b"Sounds made by the zarv sample generator.\r"


@pytest.mark.parametrize("type_code", ["TEXT", b"TEXT", bytearray(b"TEXT"), 0x54455854])
def test_a_resource_type_in_every_accepted_form(type_code, samples) -> None:
    assert zarv.resfork_extract(samples["sounds.adf"], type_code, 129) == b"A tone, a sweep and a chirp.\r"


@pytest.mark.parametrize("short", ["snd", b"snd", bytearray(b"snd")])
def test_a_short_resource_type_is_padded_with_spaces(short, samples) -> None:
    fork = samples["sounds.rsrc"]
    assert zarv.resfork_extract(fork, short, 128) == zarv.resfork_extract(fork, "snd ", 128)


@pytest.mark.parametrize("name", FORKS)
def test_a_resource_replaced_added_and_removed_in_its_wrapper(name, samples) -> None:
    fork = samples[name]
    listing = zarv.resfork_list(fork)
    for resource in listing:
        own = zarv.resfork_extract(fork, resource["type_code"], resource["id"])
        assert zarv.resfork_replace(fork, resource["type_code"], resource["id"], own) == fork

    replaced = zarv.resfork_replace(fork, "TEXT", 128, bytearray(b"new text\r"))
    expected = [dict(r, payload_len=9) if (r["type_code"], r["id"]) == ("TEXT", 128) else r for r in listing]
    assert zarv.resfork_list(replaced) == expected
    assert zarv.resfork_extract(replaced, "TEXT", 128) == b"new text\r"

    added = zarv.resfork_replace(fork, "snd", 300, b"")
    assert zarv.resfork_list(added) == listing[:3] + [
        {"type_code": "snd ", "id": 300, "name": None, "payload_len": 0}
    ] + listing[3:]
    assert zarv.resfork_remove(added, "snd ", 300) == fork
    with pytest.raises(zarv.ResourceForkError, match=r"^resource not found for the requested \(type, id\)$"):
        zarv.resfork_remove(fork, "snd ", 300)


def test_a_wav_becomes_a_sound_and_back(samples) -> None:
    sound = samples["beep.snd"]
    assert zarv.music_wav_to_snd(zarv.music_snd_to_wav(sound)) == sound
    stereo = io.BytesIO()
    with wave.open(stereo, "wb") as writer:
        writer.setnchannels(2)
        writer.setsampwidth(2)
        writer.setframerate(8000)
        writer.writeframes(bytes([0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0x80]))
    params, frames = wav_of(zarv.music_snd_to_wav(zarv.music_wav_to_snd(stereo.getvalue())))
    assert (params.nchannels, params.sampwidth, params.framerate) == (1, 1, 8000)
    assert frames == bytes([128 + 64, 128 - 96])
    fast = io.BytesIO()
    with wave.open(fast, "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(1)
        writer.setframerate(96000)
        writer.writeframes(b"\x80")
    with pytest.raises(zarv.MusicError, match="^a sample rate of 96000 Hz does not fit a sound header"):
        zarv.music_wav_to_snd(fast.getvalue())


def wav_of(data: bytes) -> tuple[wave._wave_params, bytes]:
    """The WAV file's parameters and samples, read by Python's own reader
    after the RIFF header is checked."""
    assert data[:4] == b"RIFF" and data[8:16] == b"WAVEfmt "
    with wave.open(io.BytesIO(data)) as reader:
        return reader.getparams(), reader.readframes(reader.getnframes())


def test_a_sound_resource_becomes_a_wav_of_its_own_samples(samples) -> None:
    sound = samples["beep.snd"]
    params, frames = wav_of(zarv.music_snd_to_wav(sound))
    assert (params.nchannels, params.sampwidth, params.framerate, params.nframes) == (1, 1, 22255, 2225)
    assert frames == sound[-2225:]  # copied unchanged


def test_sounds_extracted_from_a_fork_convert(samples) -> None:
    fork = samples["sounds.bin"]
    rates = [wav_of(zarv.music_snd_to_wav(zarv.resfork_extract(fork, "snd ", id)))[0].framerate for id in (128, 129)]
    assert rates == [22255, 11127]


def test_a_packed_module_plays_exactly_as_its_plain_form(samples) -> None:
    packed, plain = samples["song.p41a"], samples["song.mod"]
    assert (zarv.music_detect(packed), zarv.music_detect(plain)) == ("modplayer41a", "mod")
    recording = zarv.music_render_mod_wav(plain)
    assert zarv.music_render_mod_wav(packed) == recording
    params, frames = wav_of(recording)
    assert (params.nchannels, params.sampwidth, params.framerate) == (2, 2, 44100)
    assert params.nframes > 44100 and frames.strip(b"\0")  # a second or more, and not silence


def test_a_module_renders_with_headroom_and_within_a_limit(samples) -> None:
    plain = samples["song.mod"]
    rendering = zarv.music_render_mod_wav_with(plain)
    assert rendering == zarv.Rendering(zarv.music_render_mod_wav(plain), 0)
    quieter = zarv.music_render_mod_wav_with(plain, gain_db=-6)
    _, loud = wav_of(rendering.wav)
    _, quiet = wav_of(quieter.wav)
    assert len(quiet) == len(loud) and max(array.array("h", quiet)) < max(array.array("h", loud))
    with pytest.raises(zarv.MusicError, match=r"^song too long: 19\.2 s, at most 5\.0 s allowed$"):
        zarv.music_render_mod_wav_with(plain, max_seconds=5)
    with pytest.raises(zarv.MusicError, match=r"^gain must be from -100 to 100 dB, got 120$"):
        zarv.music_render_mod_wav_with(plain, 120)
    with pytest.raises(TypeError, match=r"gain_db must be a number, not str"):
        zarv.music_render_mod_wav_with(plain, "-6")  # type: ignore[arg-type]


def days_long_module() -> bytes:
    """A 2 KB ProTracker module that plays for 88 hours: one pattern 128
    times over at speed 31 and tempo 32, every row delayed 15 times."""
    header = b"long".ljust(20, b"\0") + b"square".ljust(22, b"\0") + bytes([0, 32, 0, 64, 0, 0, 0, 32])
    header += (bytes(28) + bytes([0, 1])) * 30 + bytes([128, 0x7F]) + bytes(128) + b"M.K."
    pattern = bytearray(1024)
    pattern[0:8] = bytes([0x01, 0xAC, 0x1F, 31, 0, 0, 0x0F, 32])
    for row in range(64):
        pattern[row * 16 + 8 : row * 16 + 12] = bytes([0, 0, 0x0E, 0xEF])
    return header + bytes(pattern) + bytes([0x40] * 32 + [0xC0] * 32)


def test_a_long_song_is_refused_by_default_and_rendered_only_when_asked() -> None:
    days = days_long_module()
    assert len(days) < 2200
    limits = zarv.limits()
    assert limits == zarv.Limits(max_song_seconds=3600.0, max_gain_db=100.0, output_ratio=64, max_image_side=1023)
    default = rf"^song too long: 317440\.0 s, at most {limits.max_song_seconds:.1f} s allowed$"
    with pytest.raises(zarv.MusicError, match=default):
        zarv.music_render_mod_wav(days)
    with pytest.raises(zarv.MusicError, match=default):
        zarv.music_render_mod_wav_with(days)
    with pytest.raises(zarv.MusicError, match=r"^song too long: 317440\.0 s, at most 24347\.8 s fit in a WAV file$"):
        zarv.music_render_mod_wav_with(days, max_seconds=math.inf)


def extract_sound_128(data: bytes) -> bytes:
    return zarv.resfork_extract(data, "snd ", 128)


ERRORS = [
    (zarv.dungeon_to_json, b"", zarv.DungeonError, "unrecognized dungeon.dat: no byte order produced a plausible header"),
    (zarv.dungeon_voproject_json, b"\0" * 44, zarv.DungeonError, "unrecognized dungeon.dat: no byte order produced a plausible header"),
    (zarv.dungeon_from_json, b"\xff\xfe", zarv.DungeonError, "input is not valid UTF-8 JSON"),
    (zarv.dungeon_from_json, '{"format": 1}', zarv.DungeonError, "invalid type: integer `1`, expected a string at line 1 column 12"),
    (zarv.graphics_header_json, b"abc", zarv.GraphicsError, "input ended before 4 bytes were available (got 3)"),
    (zarv.graphics_list_json, b"abc", zarv.GraphicsError, "input ended before 4 bytes were available (got 3)"),
    (zarv.graphics_header_json, b"\x05\x00\x10\x00", zarv.GraphicsError, "unrecognized graphics.dat signature: 0x0005"),
    (zarv.music_detect, b"", zarv.MusicError, "input ended before 8 bytes were available (got 0)"),
    (zarv.music_hmp_to_smf, b"", zarv.MusicError, "input ended before 904 bytes were available (got 0)"),
    (zarv.music_smf_to_hmp, b"MThd\0\0\0\6\0\2\0\0\0\x60", zarv.MusicError,
     "HMP cannot hold a format-2 MIDI file: its tracks are songs of their own"),
    (zarv.music_mod_to_p41a, b"", zarv.MusicError,
     "module cannot be packed: it is not a four-channel ProTracker module (no M.K. at offset 1080)"),
    (zarv.save_to_json, b"garbage" * 6, zarv.SavegameError, "unrecognized savegame: no byte order or variant predicate matched"),
    (zarv.save_info_json, b"", zarv.SavegameError, "unrecognized savegame: no byte order or variant predicate matched"),
    (zarv.save_from_json, b"\xff", zarv.SavegameError, "input is not valid UTF-8 JSON"),
    (zarv.save_from_json, "{}", zarv.SavegameError, "missing field `format` at line 1 column 2"),
    (zarv.resfork_list_json, b"garbage", zarv.ResourceForkError, "input ended before 16 bytes were available (got 7)"),
    (zarv.resfork_list_json, b"garbage" * 10, zarv.ResourceForkError, "offset 0x67617262 (data_offset) is outside the 70-byte input"),
    (extract_sound_128, b"garbage", zarv.ResourceForkError, "input ended before 16 bytes were available (got 7)"),
    (zarv.music_snd_to_wav, b"garbage", zarv.MusicError, "unsupported 'snd ' format: 26465 (only format 2 is decoded)"),
    (zarv.music_snd_to_wav, b"", zarv.MusicError, "input ended before 6 bytes were available (got 0)"),
    (zarv.music_render_mod_wav, b"garbage!", zarv.MusicError, "unrecognized music container format"),
    (zarv.music_render_mod_wav, b"MThd\0\0\0\6", zarv.MusicError, "unexpected music format for this operation: Smf"),
    (zarv.ovn_info_json, b"", zarv.ExecutableError, "bad magic: not an OVN structure"),
    (zarv.ovn_roundtrip_ok, b"", zarv.ExecutableError, "bad magic: not an OVN structure"),
]


@pytest.mark.parametrize("function, data, family, message", ERRORS, ids=[e[0].__name__ for e in ERRORS])
def test_failure_raises_its_family_with_the_library_message(function, data, family, message) -> None:
    with pytest.raises(zarv.Error) as caught:
        function(data)
    assert type(caught.value) is family
    assert str(caught.value) == caught.value.message == message
    assert [isinstance(caught.value, other) for other in FAMILIES].count(True) == 1


@pytest.mark.parametrize(
    "key, message",
    [
        ((1, 2, 0), "graphics image decode failed: FM-Towns C4towns unknown opcode 0xe"),
        ((1, 4, 0), "graphics image decode failed: overlay dimensions (24, 24) don't match underlay (16, 16)"),
        ((1, 5, 0), "no image record for the requested (cls1, cls2, cls4) tuple"),
        ((9, 9, 9), "no image record for the requested (cls1, cls2, cls4) tuple"),
    ],
)
def test_damaged_images_raise_graphics_errors(key, message, samples) -> None:
    archive = samples["graphics-damaged-v4-le.dat"]
    with pytest.raises(zarv.GraphicsError) as caught:
        zarv.graphics_decode_png(archive, *key)
    assert str(caught.value).startswith(message)
    assert png_size(zarv.graphics_decode_png(archive, 1, 1, 0))  # its sound image still decodes


# Damaged samples: cut short, each family names what it missed.
DAMAGED = [
    (zarv.save_to_json, "save-dos.dat", 200, zarv.SavegameError,
     "vosave truncated: bitstream_offset 369 >= file_len 200 (file too small for computed raw-section layout) at 0x171"),
    (zarv.resfork_list_json, "sounds.adf", 300, zarv.ResourceForkError,
     "offset 0x52 (apple_double_resource_fork) is outside the 300-byte input"),
    (zarv.music_snd_to_wav, "beep.snd", 100, zarv.MusicError, "offset 0x24 (sample_data) is outside the 100-byte input"),
    (zarv.music_render_mod_wav, "song.p41a", 600, zarv.MusicError,
     "Player 4.1A structure invalid: sample 3 address 0xc78 is outside the sample-data section"),
]  # fmt: skip


@pytest.mark.parametrize("function, name, kept, family, message", DAMAGED, ids=[row[1] for row in DAMAGED])
def test_a_sample_cut_short_raises_its_family(function, name, kept, family, message, samples) -> None:
    with pytest.raises(family) as caught:
        function(samples[name][:kept])
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "type_code, id, message",
    [
        # The fixed text of the C interface; the command names what the fork holds.
        ("snd", 999, "resource not found for the requested (type, id)"),
        ("SND ", 128, "resource not found for the requested (type, id)"),
        ("PICT", 1, "resource not found for the requested (type, id)"),
    ],
)  # fmt: skip
def test_a_missing_resource_raises_a_resource_fork_error(type_code, id, message, samples) -> None:
    with pytest.raises(zarv.ResourceForkError) as caught:
        zarv.resfork_extract(samples["sounds.rsrc"], type_code, id)
    assert str(caught.value) == message
