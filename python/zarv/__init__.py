"""Read, convert and write the game's data files from Python.

One function per export of the zarv shared library, named without the
"zarv_" prefix. Each takes one input file as bytes, bytearray or memoryview
(the functions that read a JSON document take a str too) and returns str for
text output, bytes for a file, or bool. A failed conversion raises the
Error subclass of the file family, carrying the library's message:

    >>> import zarv
    >>> zarv.graphics_header_json(b"\\x05\\x80\\x10\\x00")
    '{\\n  "format_version": 5,\\n  "byte_order": "LE",\\n  "entry_count": 16\\n}'

dungeon_to_dict, dungeon_from_dict, save_to_dict and save_from_dict do the
same with the document held as Python dicts and lists; save_info_dict,
graphics_header_dict, graphics_list, resfork_list and ovn_info_dict give the
other JSON results as Python objects.

dungeon_from_json and save_from_json (and the _from_dict helpers) check an
edited document before they convert it: one that the file would not keep
as it stands (a count that its list contradicts, a value the file does not
store, the party off its map) raises InconsistentEdit naming every problem,
unless force=True is given.

The library is looked up at import: the path in the environment variable
ZARV_LIBRARY when it is set, else libzarv.so beside this package (where
scripts/install.sh puts it), else the system's loader. A function whose
export the loaded library lacks raises MissingExportError when called.
"""

# The functions below are declarations: `export` replaces each body.
# mypy: disable-error-code="empty-body"

from __future__ import annotations

import base64
import ctypes
import json
from dataclasses import dataclass
from typing import Any, cast

from ._calls import COUNT_OUT as _COUNT_OUT
from ._calls import DECLARED as _DECLARED
from ._calls import F64 as _F64
from ._calls import FLAG as _FLAG
from ._calls import I16 as _I16
from ._calls import LIBRARY as _LIBRARY
from ._calls import LIBRARY_PATH as _LIBRARY_PATH
from ._calls import LIBRARY_VERSION as _LIBRARY_VERSION
from ._calls import SECOND_INPUT as _SECOND_INPUT
from ._calls import TYPE_CODE as _TYPE_CODE
from ._calls import U8 as _U8
from ._calls import Input, Result, TextInput, TypeCode, checked, export
from ._errors import (
    DungeonError,
    Error,
    ExecutableError,
    GraphicsError,
    InconsistentEdit,
    MissingExportError,
    MusicError,
    ResourceForkError,
    SavegameError,
)

__all__ = [
    "Error", "DungeonError", "SavegameError", "GraphicsError", "MusicError", "ResourceForkError", "ExecutableError",
    "MissingExportError", "InconsistentEdit", "Input", "TextInput", "TypeCode", "version", "library_path", "available",
    "Limits", "limits",
    "dungeon_to_json", "dungeon_from_json", "dungeon_json_problems", "dungeon_voproject_json",
    "dungeon_to_dict", "dungeon_from_dict", "dungeon_dict_problems", "dungeon_voproject_dict",
    "dungeon_to_tiled_json", "dungeon_tiled_tileset_json", "dungeon_tiled_tileset_png", "dungeon_tiled_project_json",
    "dungeon_tiled_object_types_xml", "dungeon_from_tiled_json", "dungeon_tiled_problems",
    "save_to_json", "save_from_json", "save_json_problems", "save_info_json", "save_to_dict", "save_from_dict",
    "save_dict_problems",
    "graphics_header_json", "graphics_list_json", "graphics_decode_png", "graphics_replace_png", "graphics_header_dict",
    "graphics_list",
    "music_detect", "music_hmp_to_smf", "music_smf_to_hmp", "music_mod_to_p41a", "music_render_mod_wav",
    "music_render_mod_wav_with", "Rendering",
    "music_snd_to_wav", "music_wav_to_snd",
    "resfork_list_json", "resfork_extract", "resfork_list", "resfork_replace", "resfork_remove",
    "ovn_info_json", "ovn_roundtrip_ok", "ovn_info_dict", "save_info_dict",
]  # fmt: skip

_TEXT, _BYTES, _BOOL = Result.TEXT, Result.BYTES, Result.BOOL


def version() -> str:
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    return _LIBRARY_VERSION


def library_path() -> str:
    """The path (or, when the system's loader found it, the name) of the loaded library."""
    return _LIBRARY_PATH


def available(name: str) -> bool:
    """Whether the loaded library has the export behind the function `name`.

    Raises KeyError for a name that is no function of this package.
    """
    return _DECLARED[name].available


@dataclass(frozen=True)
class Limits:
    """The limits the library applies unless its caller asks for others."""

    max_song_seconds: float
    """The longest song a module rendering gives by default, in seconds."""
    max_gain_db: float
    """A rendering's gain runs from minus this to this, in decibels."""
    output_ratio: int
    """A conversion that writes many files writes at most this many times its input."""
    max_image_side: int
    """The widest and tallest image, in pixels."""


def limits() -> Limits:
    """The loaded library's limits, as it defines them.

    Raises MissingExportError when the library is too old to say.
    """
    try:
        limit = _LIBRARY.zarv_limit
    except AttributeError:
        raise MissingExportError(
            f"limits() needs zarv_limit, which the zarv library {_LIBRARY_PATH} "
            f"(version {_LIBRARY_VERSION}) does not export"
        ) from None
    limit.argtypes = [ctypes.c_char_p]
    limit.restype = ctypes.c_double
    return Limits(
        max_song_seconds=limit(b"max_song_seconds"),
        max_gain_db=limit(b"max_gain_db"),
        output_ratio=int(limit(b"output_ratio")),
        max_image_side=int(limit(b"max_image_side")),
    )


# Dungeon files ------------------------------------------------------------


@export(_TEXT, DungeonError)
def dungeon_to_json(data: Input) -> str:
    """A dungeon file (either byte order) as the lossless JSON document.

    Every structure is written in readable form, the tile data block as
    Base64; dungeon_from_json turns the document back into the same file,
    byte for byte.
    """


@export(_TEXT, DungeonError, text=True)
def dungeon_json_problems(text: TextInput) -> str:
    """What an edited lossless dungeon document would lose or garble, as a
    JSON array of strings, one per problem ("[]" when there is none).

    Header counts that the lists contradict, a body whose size is not its
    descriptor's, a file that would read back differently. Raises
    DungeonError where dungeon_from_json would.
    """


@checked(dungeon_json_problems)
@export(_BYTES, DungeonError, text=True)
def dungeon_from_json(text: TextInput, *, force: bool = False) -> bytes:
    """The lossless JSON document back to the dungeon file.

    Bytes must be UTF-8 ("input is not valid UTF-8 JSON" otherwise); a
    damaged document fails with "{description} at line L column C". An
    inconsistent document (see dungeon_json_problems) raises
    InconsistentEdit naming every problem, unless force=True writes it as
    it stands.
    """


@export(_TEXT, DungeonError)
def dungeon_voproject_json(data: Input) -> str:
    """A dungeon file as an editor-project JSON document.

    Maps as text grids of tile bytes with each square's first object, and
    every object reachable from a square, decoded and listed depth first.
    """


def dungeon_to_dict(data: Input) -> dict[str, Any]:
    """dungeon_to_json as Python objects (json.loads of the document)."""
    return cast("dict[str, Any]", json.loads(dungeon_to_json(data)))


def dungeon_from_dict(document: dict[str, Any], *, force: bool = False) -> bytes:
    """dungeon_from_json for a document held as Python objects, checked the
    same way: InconsistentEdit unless force=True."""
    return dungeon_from_json(json.dumps(document), force=force)


def dungeon_dict_problems(document: dict[str, Any]) -> list[str]:
    """dungeon_json_problems for a document held as Python objects: the
    problems as a list of strings (empty when there is none)."""
    return cast("list[str]", json.loads(dungeon_json_problems(json.dumps(document))))


def dungeon_voproject_dict(data: Input) -> dict[str, Any]:
    """dungeon_voproject_json as Python objects (json.loads of the document)."""
    return cast("dict[str, Any]", json.loads(dungeon_voproject_json(data)))


@export(_TEXT, DungeonError)
def dungeon_to_tiled_json(data: Input) -> str:
    """A dungeon file as a Tiled map (.tmj): a group layer per level with
    its squares and objects, every field a named property.

    A file whose stored derived data disagrees with its content carries an
    "exportNote" map property saying where.
    """


@export(_TEXT, DungeonError)
def dungeon_tiled_tileset_json(data: Input) -> str:
    """The tileset the map names ("dungeon-squares.tsj"): each tile's type
    named, its flag bits as properties."""


@export(_BYTES, DungeonError)
def dungeon_tiled_tileset_png(data: Input) -> bytes:
    """The tileset picture the map names ("dungeon-squares.png")."""


@export(_TEXT, DungeonError)
def dungeon_tiled_project_json(data: Input) -> str:
    """The Tiled project file: every object kind a class with its members."""


@export(_TEXT, DungeonError)
def dungeon_tiled_object_types_xml(data: Input) -> str:
    """The object types file the project names ("dungeon-objecttypes.xml")."""


@export(_TEXT, DungeonError, text=True)
def dungeon_tiled_problems(text: TextInput) -> str:
    """What dungeon_from_tiled_json would refuse a map for, as a JSON array
    of strings, one per problem ("[]" when there is none)."""


@export(_BYTES, DungeonError, text=True)
def dungeon_from_tiled_json(text: TextInput) -> bytes:
    """A Tiled map made by dungeon_to_tiled_json (edited or not) back to
    the dungeon file; raises DungeonError naming every problem of a map
    the file cannot hold."""


# Savegames ----------------------------------------------------------------


@export(_TEXT, SavegameError)
def save_to_json(data: Input) -> str:
    """A savegame (DOS retail, Macintosh retail or DOS beta, detected from the
    file) as a self-contained JSON document; save_from_json rebuilds the file
    byte for byte."""


@export(_TEXT, SavegameError, text=True)
def save_json_problems(text: TextInput) -> str:
    """What an edited savegame document would lose or garble, as a JSON
    array of strings, one per problem ("[]" when there is none).

    Dungeon header counts that the sections contradict, champion or timer
    lists that their counts contradict, impossible values (the party off
    its map, hit points above their maximum), a file that would read back
    differently. Raises SavegameError where save_from_json would.
    """


@checked(save_json_problems)
@export(_BYTES, SavegameError, text=True)
def save_from_json(text: TextInput, *, force: bool = False) -> bytes:
    """The self-contained savegame JSON document back to the savegame file.

    Bytes must be UTF-8 ("input is not valid UTF-8 JSON" otherwise). An
    inconsistent document (see save_json_problems) raises InconsistentEdit
    naming every problem, unless force=True writes it as it stands.
    """


@export(_TEXT, SavegameError)
def save_info_json(data: Input) -> str:
    """A savegame's gameplay sections (party, champions, timers...) as a
    summary JSON document, without the raw sections."""


def _name_text(block: str) -> str | None:
    """What a champion's Base64 name block shows before its first NUL, when
    that is printable ASCII (the only text the library takes back)."""
    shown = base64.b64decode(block).split(b"\0", 1)[0]
    return shown.decode("ascii") if all(0x20 <= b < 0x7F for b in shown) else None


def save_to_dict(data: Input) -> dict[str, Any]:
    """save_to_json as Python objects (json.loads of the document), with each
    champion's name and title also as text ("name", "title"): set those to
    rename a champion; save_from_dict checks that the game can hold them."""
    document = cast("dict[str, Any]", json.loads(save_to_json(data)))
    for champion in document.get("gameplay", {}).get("champions", []):
        for key, block in (("name", "name1"), ("title", "name2")):
            text = _name_text(champion[block])
            if text is not None:
                champion[key] = text
    return document


def save_from_dict(document: dict[str, Any], *, force: bool = False) -> bytes:
    """save_from_json for a document held as Python objects, checked the
    same way: InconsistentEdit unless force=True."""
    return save_from_json(json.dumps(document), force=force)


def save_dict_problems(document: dict[str, Any]) -> list[str]:
    """save_json_problems for a document held as Python objects: the
    problems as a list of strings (empty when there is none)."""
    return cast("list[str]", json.loads(save_json_problems(json.dumps(document))))


# Graphics archives --------------------------------------------------------


@export(_TEXT, GraphicsError)
def graphics_header_json(data: Input) -> str:
    """A graphics archive's header as JSON: format_version, byte_order
    ("Little" or "Big", as every document spells it) and entry_count, read from the first four bytes only."""


@export(_TEXT, GraphicsError)
def graphics_list_json(data: Input) -> str:
    """Every image record of a graphics archive as a JSON array, each class
    key once, in index order: cls1, cls2, cls4, item, width and height (null
    when the payload is cut short), payload (the form it is stored in) and
    underlay (the item it is drawn over, or null)."""


@export(_BYTES, GraphicsError, _U8, _U8, _U8)
def graphics_decode_png(data: Input, cls1: int, cls2: int, cls4: int) -> bytes:
    """One image of a graphics archive as a PNG file (8-bit RGB).

    The image is chosen by its class numbers, each 0 to 255, drawn over its
    underlays and coloured with the palette the archive assigns it. Raises
    GraphicsError "no image record for the requested (cls1, cls2, cls4)
    tuple" when there is no image to draw: no such record, or one whose item,
    underlay or palette is missing (`zarv graphics png` says which).
    """


@export(_BYTES, GraphicsError, _U8, _U8, _U8, _SECOND_INPUT)
def graphics_replace_png(data: Input, cls1: int, cls2: int, cls4: int, png: Input) -> bytes:
    """The graphics archive with one image replaced by a PNG file.

    The PNG must be the image's size and use only colours of the image's
    palette; the image keeps its payload form, and a PNG showing the image
    unchanged gives back the archive byte for byte. Raises GraphicsError
    naming the first pixel (x, y) and colour the palette lacks, or why the
    PNG or the image cannot be used.
    """


# Music and sound ----------------------------------------------------------


@export(_TEXT, MusicError)
def music_detect(data: Input) -> str:
    """The music container's kind: "hmp", "smf" (Standard MIDI File),
    "mod" (ProTracker) or "modplayer41a" (a packed module)."""


@export(_BYTES, MusicError)
def music_hmp_to_smf(data: Input) -> bytes:
    """An HMP song as a format-1 Standard MIDI File."""


@export(_BYTES, MusicError, _FLAG)
def music_smf_to_hmp(data: Input, drop_unsupported: bool = False) -> bytes:
    """A Standard MIDI File (format 0 or 1) as an HMP song, the inverse of
    music_hmp_to_smf. With drop_unsupported, system messages (which no HMP
    event holds) are left out instead of failing the call."""


@export(_BYTES, MusicError)
def music_mod_to_p41a(data: Input) -> bytes:
    """A four-channel ProTracker module packed as a "P41A" module."""


@export(_BYTES, MusicError)
def music_render_mod_wav(data: Input) -> bytes:
    """A tracker module (ProTracker or packed) played once through and
    recorded as a 16-bit stereo WAV file at 44,100 Hz. A song longer than
    limits().max_song_seconds (one hour) is refused before it plays
    ("song too long: ..."); music_render_mod_wav_with renders longer ones."""


@dataclass(frozen=True)
class Rendering:
    """A module rendered with settings: the WAV file, and how many of its
    samples (left and right counted apart) the mix put at full scale, where
    it clipped."""

    wav: bytes
    clipped_samples: int


@export(_BYTES, MusicError, _F64, _F64, _COUNT_OUT, make=Rendering)
def music_render_mod_wav_with(data: Input, gain_db: float = 0.0, max_seconds: float = 0.0) -> Rendering:
    """music_render_mod_wav with settings, and the count of clipped samples.

    gain_db (within plus or minus limits().max_gain_db) scales the mix
    before it is clipped to 16 bits: four channels at full level clip, and
    -6 gives them room; 0 gives the same file as music_render_mod_wav.
    max_seconds refuses songs that play longer ("song too long: S s, at most
    L s allowed"): 0 applies the library's limit, limits().max_song_seconds,
    as music_render_mod_wav does; a larger value asks for longer songs, and
    math.inf sets no limit but the WAV file's (about 6.8 hours).
    """


@export(_BYTES, MusicError)
def music_snd_to_wav(data: Input) -> bytes:
    """A Macintosh 'snd ' sound resource as a WAV file."""


@export(_BYTES, MusicError)
def music_wav_to_snd(data: Input) -> bytes:
    """A PCM WAV file (8 or 16 bits, mono or stereo, 1 to 65535 Hz) as a
    Macintosh 'snd ' resource of 8-bit mono samples: stereo averaged, 16
    bits rounded to 8. Raises MusicError for another kind of WAV or a rate
    the sound header cannot hold."""


@export(_TEXT, ResourceForkError)
def resfork_list_json(data: Input) -> str:
    """The resources of a Macintosh resource fork (bare, AppleDouble or
    MacBinary) as a JSON array of {type_code, id, name, payload_len}, in
    the fork's order."""


@export(_BYTES, ResourceForkError, _TYPE_CODE, _I16)
def resfork_extract(data: Input, type_code: TypeCode, id: int) -> bytes:
    """The data of the first resource of a fork with this type and id.

    type_code is one to four characters or bytes, padded with spaces as
    the command pads them ("snd" is "snd "), or the number whose most
    significant byte is the first character (0x736E6420); id is a signed
    16-bit resource id. When there is none, ResourceForkError "resource not
    found for the requested (type, id)" (`zarv resfork extract` names what
    the fork holds instead).
    """


@export(_BYTES, ResourceForkError, _TYPE_CODE, _I16, _SECOND_INPUT)
def resfork_replace(data: Input, type_code: TypeCode, id: int, payload: Input) -> bytes:
    """The fork with the payload of the first resource of this type and id
    replaced, or with a new resource of that type and id (no name) added
    when there is none.

    The wrapper (bare, AppleDouble, MacBinary) is kept, and so are names,
    attributes and the order of types and resources; a payload replaced by
    itself gives back the input byte for byte. type_code and id as for
    resfork_extract. Raises ResourceForkError on a damaged fork, a payload
    shared with another resource, or a result whose offsets would not fit.
    """


@export(_BYTES, ResourceForkError, _TYPE_CODE, _I16)
def resfork_remove(data: Input, type_code: TypeCode, id: int) -> bytes:
    """The fork without the first resource of this type and id, in its
    wrapper; ResourceForkError "resource not found for the requested
    (type, id)" when there is none."""


# Hunk executables ---------------------------------------------------------


@export(_TEXT, ExecutableError)
def ovn_info_json(data: Input) -> str:
    """A hunk executable summarised as JSON: n_hunks, the three memory
    sizes and checksums_ok."""


@export(_BOOL, ExecutableError)
def ovn_roundtrip_ok(data: Input) -> bool:
    """Whether a hunk executable writes back byte for byte.

    False when the rewritten module differs (payloads out of order, gaps,
    trailing bytes); a module that does not parse raises ExecutableError.
    """


# The JSON results as Python objects ---------------------------------------


def save_info_dict(data: Input) -> dict[str, Any]:
    """save_info_json as Python objects."""
    return cast("dict[str, Any]", json.loads(save_info_json(data)))


def graphics_header_dict(data: Input) -> dict[str, Any]:
    """graphics_header_json as Python objects."""
    return cast("dict[str, Any]", json.loads(graphics_header_json(data)))


def graphics_list(data: Input) -> list[dict[str, Any]]:
    """graphics_list_json as Python objects: one dict per image record."""
    return cast("list[dict[str, Any]]", json.loads(graphics_list_json(data)))


def resfork_list(data: Input) -> list[dict[str, Any]]:
    """resfork_list_json as Python objects: one dict per resource."""
    return cast("list[dict[str, Any]]", json.loads(resfork_list_json(data)))


def ovn_info_dict(data: Input) -> dict[str, Any]:
    """ovn_info_json as Python objects."""
    return cast("dict[str, Any]", json.loads(ovn_info_json(data)))


def __dir__() -> list[str]:
    """The package's API only: what `from zarv import *` gives, not the
    names its code imports for itself."""
    return sorted(__all__)
