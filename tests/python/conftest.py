"""Shared fixtures: the sample files and a view of the process heap.

The test command sets ZARV_BUILD_DIR (the build whose sample generator
writes the inputs) and ZARV_LIBRARY (the library under test).
"""

from __future__ import annotations

import ctypes
import os
import subprocess
from pathlib import Path
from typing import Callable

import pytest


class Samples:
    """The generator's files, read by name."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder

    def __getitem__(self, name: str) -> bytes:
        return (self.folder / name).read_bytes()

    def names(self, pattern: str) -> list[str]:
        return sorted(path.name for path in self.folder.glob(pattern))


@pytest.fixture(scope="session")
def samples(tmp_path_factory: pytest.TempPathFactory) -> Samples:
    build = os.environ.get("ZARV_BUILD_DIR")
    if not build:
        pytest.fail("ZARV_BUILD_DIR is not set: run the tests through ctest or scripts/test.sh")
    folder = tmp_path_factory.mktemp("samples")
    # The generator is a program of its own: in a sanitizer build it carries
    # its runtime, and the one preloaded for the interpreter would clash.
    environment = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    generator = Path(build) / "tools" / "zarv-samples"
    subprocess.run([str(generator), str(folder)], check=True, stdout=subprocess.DEVNULL, env=environment)
    return Samples(folder)


class _Mallinfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")
    ]


def _heap_probe() -> Callable[[], int]:
    """Bytes the process has allocated with malloc and not freed.

    Under AddressSanitizer the allocator is the sanitizer's, which answers
    itself; otherwise glibc's counters: small blocks in use plus mapped ones.
    """
    process = ctypes.CDLL(None)
    sanitizer = getattr(process, "__sanitizer_get_current_allocated_bytes", None)
    if sanitizer is not None:
        sanitizer.argtypes = []
        sanitizer.restype = ctypes.c_size_t
        return lambda: int(sanitizer())
    mallinfo2 = process.mallinfo2
    mallinfo2.argtypes = []
    mallinfo2.restype = _Mallinfo2

    def in_use() -> int:
        info = mallinfo2()
        return int(info.uordblks + info.hblkhd)

    return in_use


@pytest.fixture(scope="session")
def heap_in_use() -> Callable[[], int]:
    return _heap_probe()
