"""How inputs reach the library and results come back, whatever the export."""

from __future__ import annotations

import array
import ctypes
import re
from pathlib import Path

import pytest

import zarv
from zarv import _calls

HEADER = Path(__file__).resolve().parents[2] / "include" / "zarv" / "zarv.h"
C_TYPES = {"uint8_t": ctypes.c_uint8, "int16_t": ctypes.c_int16, "uint32_t": ctypes.c_uint32}


def header_exports() -> dict[str, list[str]]:
    """Each converting export of the public header with the C types of its
    parameters after (data, len)."""
    text = re.sub(r"\s+", " ", HEADER.read_text())
    found = {}
    for name, params in re.findall(r"ZARV_API ZarvBuffer zarv_(\w+)\(([^)]*)\);", text):
        parameters = [p.strip() for p in params.split(",")]
        assert parameters[:2] == ["const uint8_t *data", "size_t len"], name
        found[name] = [p.rsplit(" ", 1)[0] for p in parameters[2:]]
    return found


def test_every_export_of_the_header_is_declared_alike_and_loaded() -> None:
    exports = header_exports()
    assert len(exports) >= 9
    for name, c_params in exports.items():
        declaration = _calls.DECLARED.get(name)
        assert declaration is not None, f"zarv_{name} has no Python function"
        assert declaration.available, name
        assert [argument.ctype for argument in declaration.arguments] == [C_TYPES[t] for t in c_params], name
        assert name in zarv.__all__


def test_version_is_the_library_version() -> None:
    assert zarv.version() == "0.2.1"


def _not_contiguous(data: bytes) -> memoryview:
    doubled = bytes(b for byte in data for b in (byte, 0xEE))
    view = memoryview(doubled)[::2]
    assert not view.c_contiguous
    return view


# Every form a Python caller may hold a file in, each giving the same bytes:
# a slice must pass its own start, a strided view its own elements, and a
# view of wider items all of its bytes.
INPUT_FORMS = {
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview of bytes": memoryview,
    "memoryview of bytearray": lambda data: memoryview(bytearray(data)),
    "read-only slice": lambda data: memoryview(b"junk" + data + b"tail")[4:-4],
    "writable slice": lambda data: memoryview(bytearray(b"junk" + data + b"tail"))[4:-4],
    "strided view": _not_contiguous,
    "array of bytes": lambda data: array.array("B", data),
}


@pytest.mark.parametrize("form", INPUT_FORMS.values(), ids=INPUT_FORMS.keys())
def test_every_buffer_form_reads_the_same_bytes(form, samples) -> None:
    dungeon = samples["dungeon-le.dat"]
    document = zarv.dungeon_to_json(dungeon)
    assert zarv.dungeon_to_json(form(dungeon)) == document
    assert zarv.dungeon_from_json(form(document.encode())) == dungeon


def test_text_input_takes_str_and_a_view_of_wider_items(samples) -> None:
    dungeon = samples["dungeon-be.dat"]
    document = zarv.dungeon_to_json(dungeon)
    assert zarv.dungeon_from_json(document) == dungeon
    padded = document.encode() + b" " * (-len(document.encode()) % 4)
    assert zarv.dungeon_from_json(memoryview(array.array("I", padded))) == dungeon


@pytest.mark.parametrize("empty", [b"", bytearray(), memoryview(b""), "", memoryview(bytearray(4))[2:2]])
def test_empty_input_of_any_form_is_the_empty_file(empty) -> None:
    with pytest.raises(zarv.DungeonError, match="^EOF while parsing a value at line 1 column 0$"):
        zarv.dungeon_from_json(empty)


def test_a_bytearray_is_released_after_the_call(samples) -> None:
    archive = bytearray(samples["graphics-v4-le.dat"])
    zarv.graphics_header_json(archive)
    with pytest.raises(zarv.GraphicsError):
        zarv.graphics_decode_png(archive, 255, 255, 255)
    archive.extend(b"more")  # BufferError while a view of it were still held


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: zarv.dungeon_to_json("text"), TypeError, r"dungeon_to_json\(\) reads a file's bytes, not str"),
        (lambda: zarv.music_detect(None), TypeError, r"takes bytes, bytearray or memoryview, not NoneType"),
        (lambda: zarv.dungeon_from_json(42), TypeError, r"takes str, bytes, bytearray or memoryview, not int"),
        (lambda: zarv.graphics_decode_png(b"", 256, 0, 0), ValueError, r"cls1 must be in 0\.\.255, got 256"),
        (lambda: zarv.graphics_decode_png(b"", 0, -1, 0), ValueError, r"cls2 must be in 0\.\.255, got -1"),
        (lambda: zarv.graphics_decode_png(b"", 0, 0, "3"), TypeError, r"cls4 must be an int, not str"),
        (lambda: zarv.graphics_decode_png(b"", 0, True, 0), TypeError, r"cls2 must be an int, not bool"),
        (lambda: zarv.graphics_decode_png(b"", 0, 0), TypeError, r"missing a required argument: 'cls4'"),
        (lambda: zarv.music_detect(b"", b""), TypeError, r"too many positional arguments"),
    ],
)
def test_wrong_arguments_are_refused_before_the_call(call, error, message) -> None:
    with pytest.raises(error, match=message):
        call()


def test_arguments_may_be_named(samples) -> None:
    archive = samples["graphics-v4-le.dat"]
    assert zarv.graphics_decode_png(data=archive, cls4=0, cls2=0, cls1=3) == zarv.graphics_decode_png(archive, 3, 0, 0)


def test_a_function_the_library_lacks_fails_only_when_called() -> None:
    @_calls.export(_calls.Result.TEXT, zarv.DungeonError)
    def dungeon_from_the_future(data: zarv.Input) -> str:
        """Not in any library."""

    try:
        assert dungeon_from_the_future.__doc__ == "Not in any library."
        assert not zarv.available("dungeon_from_the_future")
        with pytest.raises(zarv.MissingExportError) as caught:
            dungeon_from_the_future(b"")
        assert str(caught.value) == (
            f"dungeon_from_the_future() needs zarv_dungeon_from_the_future, which the zarv library "
            f"{zarv.library_path()} (version 0.2.1) does not export"
        )
        assert isinstance(caught.value, zarv.Error)
    finally:
        del _calls.DECLARED["dungeon_from_the_future"]
