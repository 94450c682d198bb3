"""One round trip per file family on the generated samples, and each
family's failures raised as its own Error subclass with the library's text."""

from __future__ import annotations

import json
import struct

import pytest

import zarv

FAMILIES = (zarv.DungeonError, zarv.SavegameError, zarv.GraphicsError, zarv.MusicError, zarv.ExecutableError)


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


def test_executable_summary_and_round_trip_verdicts(samples) -> None:
    valid = samples["ovn-valid.ovn"]
    broken = samples["ovn-broken-checksum.ovn"]
    assert json.loads(zarv.ovn_info_json(valid))["checksums_ok"] is True
    assert json.loads(zarv.ovn_info_json(broken))["checksums_ok"] is False
    assert zarv.ovn_roundtrip_ok(valid) is True
    assert zarv.ovn_roundtrip_ok(valid + b"xyz") is False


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
    ],
)
def test_damaged_images_raise_graphics_errors(key, message, samples) -> None:
    archive = samples["graphics-damaged-v4-le.dat"]
    with pytest.raises(zarv.GraphicsError) as caught:
        zarv.graphics_decode_png(archive, *key)
    assert str(caught.value).startswith(message)
    assert png_size(zarv.graphics_decode_png(archive, 1, 1, 0))  # its sound image still decodes
