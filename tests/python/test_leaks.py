"""Every result buffer is freed: the heap does not grow over many calls."""

from __future__ import annotations

import ctypes

import pytest

import zarv
from zarv import _calls

CALLS = 2_000  # per case
ALLOWED_GROWTH = 64 * 1024  # a leak of 32 bytes per call would exceed it


def grow(heap_in_use, call) -> int:
    for _ in range(100):  # let the interpreter's caches settle first
        call()
    before = heap_in_use()
    for _ in range(CALLS):
        call()
    return heap_in_use() - before


def raises(function, data):
    def call():
        with pytest.raises(zarv.Error):
            function(data)

    return call


CASES = {
    "dungeon to JSON and back": lambda s: (lambda d=s["dungeon-le.dat"]: zarv.dungeon_from_json(zarv.dungeon_to_json(d))),
    "png": lambda s: (lambda a=s["graphics-v4-le.dat"]: zarv.graphics_decode_png(a, 3, 0, 0)),
    "savegame to JSON and back": lambda s: (lambda d=s["save-dos.dat"]: zarv.save_from_json(zarv.save_to_json(d))),
    "resource to WAV": lambda s: (lambda f=s["sounds.rsrc"]: zarv.music_snd_to_wav(zarv.resfork_extract(f, "snd ", 130))),
    "truth value": lambda s: (lambda m=s["ovn-valid.ovn"]: zarv.ovn_roundtrip_ok(m)),
    "error message": lambda s: raises(zarv.music_detect, b"short"),
    "error from bad text": lambda s: raises(zarv.dungeon_from_json, bytearray(b"\xff")),
}


@pytest.mark.parametrize("make_call", CASES.values(), ids=CASES.keys())
def test_heap_is_stable_over_many_calls(make_call, samples, heap_in_use) -> None:
    assert grow(heap_in_use, make_call(samples)) < ALLOWED_GROWTH


def test_the_heap_probe_sees_results_left_unfreed(heap_in_use) -> None:
    # The same measurement, with buffers that are deliberately not freed,
    # must show them: otherwise the checks above could not fail.
    detect = _calls.LIBRARY.zarv_music_detect
    detect.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    detect.restype = _calls.ZarvBuffer
    kept = []
    growth = grow(heap_in_use, lambda: kept.append(detect(b"short", 5)))
    for buffer in kept:
        _calls.LIBRARY.zarv_buffer_free(buffer)
    assert growth >= ALLOWED_GROWTH
