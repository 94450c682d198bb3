"""How inputs reach the library and results come back, whatever the export."""

from __future__ import annotations

import array
import ctypes
import inspect
import os
import re
import typing
from pathlib import Path

import pytest

import zarv
from zarv import _calls

PROJECT_VERSION = os.environ["ZARV_PROJECT_VERSION"]
HEADER = Path(__file__).resolve().parents[2] / "include" / "zarv" / "zarv.h"
C_TYPES = {
    "uint8_t": ctypes.c_uint8,
    "int16_t": ctypes.c_int16,
    "uint32_t": ctypes.c_uint32,
    "double": ctypes.c_double,
    "uint64_t *": ctypes.POINTER(ctypes.c_uint64),
    "const uint8_t *": ctypes.c_char_p,  # a second input's pointer ("const uint8_t *png")
    "size_t": ctypes.c_size_t,
}
# The two exports that convert nothing, and the Python function behind each
# (the package calls zarv_buffer_free itself, once per result).
PLAIN_EXPORTS = {
    "version": ("const char *", "void", zarv.version),
    "buffer_free": ("void", "ZarvBuffer buf", None),
    "limit": ("double", "const char *name", None),
}


def header_exports() -> dict[str, tuple[str, list[str]]]:
    """Every export of the public header, by name without "zarv_", with
    its return type and its parameter declarations."""
    source = HEADER.read_text()
    text = re.sub(r"\s+", " ", re.sub(r"/\*.*?\*/", " ", source, flags=re.S))
    found = {
        name: (returns, [p.strip() for p in params.split(",")])
        for returns, name, params in re.findall(r"ZARV_API ([^;()]*?) ?\bzarv_(\w+)\(([^)]*)\);", text)
    }
    # A declaration this pattern cannot read must not slip through unseen.
    assert len(found) == len(re.findall(r"^ZARV_API ", source, flags=re.M))
    return found


def converting_exports() -> dict[str, list[str]]:
    """The exports returning a ZarvBuffer, with the C types of their
    parameters after (data, len)."""
    found = {}
    for name, (returns, parameters) in header_exports().items():
        if returns == "ZarvBuffer":
            assert parameters[:2] == ["const uint8_t *data", "size_t len"], name
            found[name] = [re.sub(r" ?\w+$", "", p) for p in parameters[2:]]
    return found


def test_every_export_of_the_header_is_declared_alike_and_loaded() -> None:
    exports = converting_exports()
    assert len(exports) >= 17
    for name, c_params in exports.items():
        declaration = _calls.DECLARED.get(name)
        assert declaration is not None, f"zarv_{name} has no Python function"
        assert declaration.available, name
        c_types = [t for argument in declaration.arguments for t in _calls._c_types(argument)]
        assert c_types == [C_TYPES[t] for t in c_params], name
        assert name in zarv.__all__
    assert set(_calls.DECLARED) == set(exports), "a Python function for an export the header does not declare"


def test_the_header_has_no_other_kind_of_export() -> None:
    plain = {name: declared[:2] for name, declared in header_exports().items() if declared[0] != "ZarvBuffer"}
    assert plain == {name: (returns, [params]) for name, (returns, params, _) in PLAIN_EXPORTS.items()}


def test_every_function_has_type_hints_and_a_docstring() -> None:
    plain = [name for name, (*_, function) in PLAIN_EXPORTS.items() if function is not None]
    for name in [*converting_exports(), *plain]:
        function = getattr(zarv, name)
        hints = typing.get_type_hints(function)
        assert set(hints) == {*inspect.signature(function).parameters, "return"}, name
        assert hints["return"] in (str, bytes, bool, zarv.Rendering), name
        assert (inspect.getdoc(function) or "").strip(), f"{name} has no docstring"


def test_version_is_the_library_version() -> None:
    assert zarv.version() == PROJECT_VERSION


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


@pytest.mark.parametrize("form", INPUT_FORMS.values(), ids=INPUT_FORMS.keys())
def test_every_buffer_form_reaches_every_family(form, samples) -> None:
    save, fork, sound = samples["save-mac.dat"], samples["sounds.bin"], samples["beep.snd"]
    document = zarv.save_to_json(save)
    assert zarv.save_to_json(form(save)) == document
    assert zarv.save_from_json(form(document.encode())) == save
    assert zarv.resfork_extract(form(fork), "snd ", 130) == zarv.resfork_extract(fork, "snd ", 130)
    assert zarv.music_snd_to_wav(form(sound)) == zarv.music_snd_to_wav(sound)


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


@pytest.mark.parametrize("form", INPUT_FORMS.values(), ids=INPUT_FORMS.keys())
def test_a_second_input_is_passed_like_the_first(form, samples) -> None:
    archive = samples["graphics-v5-be.dat"]
    png = zarv.graphics_decode_png(archive, 4, 0, 0)
    assert zarv.graphics_replace_png(archive, 4, 0, 0, form(png)) == archive
    with pytest.raises(zarv.GraphicsError, match="^PNG does not decode: "):
        zarv.graphics_replace_png(archive, 4, 0, 0, form(png[:30]))
    with pytest.raises(TypeError, match=r"reads a file's bytes, not str"):
        zarv.graphics_replace_png(archive, 4, 0, 0, "png")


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
        (lambda: zarv.save_to_json("text"), TypeError, r"save_to_json\(\) reads a file's bytes, not str"),
        (lambda: zarv.resfork_list_json("text"), TypeError, r"resfork_list_json\(\) reads a file's bytes, not str"),
        (lambda: zarv.resfork_extract(b"", "", 128), ValueError, r"type_code must be one to four bytes, got 0"),
        (lambda: zarv.resfork_extract(b"", "sndé", 128), ValueError, r"type_code must be one to four bytes, got 5"),
        (lambda: zarv.resfork_extract(b"", 1 << 32, 128), ValueError, r"type_code must be in 0\.\.4294967295, got 4294967296"),
        (lambda: zarv.resfork_extract(b"", None, 128), TypeError, r"type_code must be a str, bytes or int, not NoneType"),
        (lambda: zarv.resfork_extract(b"", "snd ", 32768), ValueError, r"id must be in -32768\.\.32767, got 32768"),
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
            f"{zarv.library_path()} (version {PROJECT_VERSION}) does not export"
        )
        assert isinstance(caught.value, zarv.Error)
    finally:
        del _calls.DECLARED["dungeon_from_the_future"]
