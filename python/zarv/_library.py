"""Finding and loading the zarv shared library, and its result record."""

from __future__ import annotations

import ctypes
import os
from pathlib import Path

# The shared library's file names: the versioned name a build or an install
# provides first, then the development symlink.
LIBRARY_NAMES = ("libzarv.so.0", "libzarv.so")


class ZarvBuffer(ctypes.Structure):
    """The record every converting export returns by value.

    The pointers stay raw addresses (c_void_p) so that reading a field never
    copies or converts what the library owns; the record itself is what goes
    back to zarv_buffer_free.
    """

    _fields_ = [
        ("data", ctypes.c_void_p),
        ("len", ctypes.c_size_t),
        ("error", ctypes.c_void_p),
    ]


def _open(path: str) -> ctypes.CDLL:
    library = ctypes.CDLL(path)
    library.zarv_version.argtypes = []
    library.zarv_version.restype = ctypes.c_char_p
    library.zarv_buffer_free.argtypes = [ZarvBuffer]
    library.zarv_buffer_free.restype = None
    return library


def _candidates() -> list[tuple[str, str]]:
    """Where to look, in order, as (path or name, how it was found)."""
    override = os.environ.get("ZARV_LIBRARY")
    if override:
        # An explicit choice is never second-guessed: when it fails to load,
        # falling back to another copy would hide the mistake.
        return [(override, "ZARV_LIBRARY")]
    beside = Path(__file__).resolve().parent
    found = [(str(beside / name), "beside the package") for name in LIBRARY_NAMES if (beside / name).exists()]
    return found + [(name, "the system loader") for name in LIBRARY_NAMES]


def load() -> tuple[ctypes.CDLL, str]:
    """Loads the library; returns it with the path or name it was loaded as.

    Raises ImportError naming every place tried when none of them works.
    """
    failures = []
    for where, how in _candidates():
        try:
            return _open(where), where
        except (OSError, AttributeError) as error:
            # AttributeError: a file that loads but lacks the two exports
            # every zarv library has is not a zarv library.
            failures.append(f"  {where} ({how}): {error}")
    raise ImportError(
        "zarv: cannot load the zarv shared library; set ZARV_LIBRARY to its path or install it "
        "(scripts/install.sh). Tried:\n" + "\n".join(failures)
    )
