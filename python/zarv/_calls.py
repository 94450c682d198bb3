"""Turning a declared export into a Python function.

Each export is declared once, as a typed stub decorated with `export(...)`:
the stub's name is the export's name without the "zarv_" prefix, its
signature and docstring are what Python users see, and the decorator's
arguments say what the library needs to know (the C types of the arguments
after the input, the kind of result, the error family). The decorator looks
the symbol up in the loaded library once; an export the library lacks is
not an import failure, only calling it raises MissingExportError.
"""

from __future__ import annotations

import ctypes
import enum
import functools
import inspect
import json
from dataclasses import dataclass
from typing import Any, Callable, Optional, TypeVar, Union

from ._errors import Error, InconsistentEdit, MissingExportError
from ._library import ZarvBuffer, load

LIBRARY, LIBRARY_PATH = load()
LIBRARY_VERSION: str = LIBRARY.zarv_version().decode("utf-8", "replace")

Input = Union[bytes, bytearray, memoryview]
"""The bytes of one input file, passed without a copy where Python allows."""

TextInput = Union[str, bytes, bytearray, memoryview]
"""A JSON document: a str, or its UTF-8 bytes."""

TypeCode = Union[str, bytes, int]
"""A resource type of up to four characters: "snd", "snd ", b"snd " or 0x736E6420."""


class Result(enum.Enum):
    """How an export's output bytes reach Python."""

    TEXT = "text"  # UTF-8 text, returned as str
    BYTES = "bytes"  # a file, returned as bytes
    BOOL = "bool"  # one byte, 1 or 0, returned as bool


@dataclass(frozen=True)
class IntArgument:
    """An integer argument of a fixed C width, checked before the call.

    The library itself would keep only the low bits; a Python caller who
    passes 257 as a class number has made a mistake, not chosen image 1.
    """

    ctype: Any
    low: int
    high: int

    def convert(self, where: str, value: object) -> int:
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError(f"{where} must be an int, not {type(value).__name__}")
        if not self.low <= value <= self.high:
            raise ValueError(f"{where} must be in {self.low}..{self.high}, got {value}")
        return value


@dataclass(frozen=True)
class TypeCodeArgument:
    """A resource type: one to four bytes or characters (as the resource
    list shows them, encoded back to UTF-8), shorter ones padded with spaces
    as the command pads them ("snd" is "snd "), or the 32-bit number whose
    most significant byte is the first character."""

    ctype: Any = ctypes.c_uint32

    def convert(self, where: str, value: object) -> int:
        if isinstance(value, str):
            value = value.encode("utf-8")
        if isinstance(value, (bytes, bytearray)):
            if not 1 <= len(value) <= 4:
                raise ValueError(f"{where} must be one to four bytes, got {len(value)}")
            return int.from_bytes(bytes(value).ljust(4, b" "), "big")
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError(f"{where} must be a str, bytes or int, not {type(value).__name__}")
        return U32.convert(where, value)


@dataclass(frozen=True)
class FloatArgument:
    """A C double; the library itself checks the range and says why."""

    ctype: Any = ctypes.c_double

    def convert(self, where: str, value: object) -> float:
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise TypeError(f"{where} must be a number, not {type(value).__name__}")
        return float(value)


@dataclass(frozen=True)
class FlagArgument:
    """A yes-or-no setting, passed as a byte 0 or 1."""

    ctype: Any = ctypes.c_uint8

    def convert(self, where: str, value: object) -> int:
        if not isinstance(value, bool):
            raise TypeError(f"{where} must be True or False, not {type(value).__name__}")
        return int(value)


@dataclass(frozen=True)
class CountOut:
    """A trailing uint64_t * the library fills with a count: not a Python
    parameter, but the second value of the call's result."""

    ctype: Any = ctypes.POINTER(ctypes.c_uint64)


@dataclass(frozen=True)
class InputArgument:
    """A second input file after the first (the PNG of an image to replace):
    passed as a pointer and a length, without a copy where Python allows."""

    ctypes_: tuple[Any, Any] = (ctypes.c_char_p, ctypes.c_size_t)

    def convert(self, where: str, value: object) -> tuple[Any, int]:
        return _input(where.split("(")[0], value, False)


Argument = Union[IntArgument, TypeCodeArgument, FloatArgument, FlagArgument, CountOut, InputArgument]

F64 = FloatArgument()
FLAG = FlagArgument()
COUNT_OUT = CountOut()
U8 = IntArgument(ctypes.c_uint8, 0, 0xFF)
I16 = IntArgument(ctypes.c_int16, -0x8000, 0x7FFF)
U32 = IntArgument(ctypes.c_uint32, 0, 0xFFFF_FFFF)
TYPE_CODE = TypeCodeArgument()
SECOND_INPUT = InputArgument()


def _c_types(argument: Argument) -> tuple[Any, ...]:
    """The C parameters one argument takes: two for a second input."""
    return argument.ctypes_ if isinstance(argument, InputArgument) else (argument.ctype,)


def _c_values(argument: Argument, value: Any) -> tuple[Any, ...]:
    return tuple(value) if isinstance(argument, InputArgument) else (value,)


def _input(function: str, data: object, text: bool) -> tuple[Any, int]:
    """The input as (pointer argument, length in bytes).

    bytes go to the library as they are and writable buffers through a view;
    only read-only or non-contiguous buffers are copied first.
    """
    if isinstance(data, str):
        if not text:
            raise TypeError(f"{function}() reads a file's bytes, not str")
        data = data.encode("utf-8")
    if isinstance(data, bytes):
        return data, len(data)
    try:
        view = memoryview(data)  # type: ignore[arg-type]
    except TypeError:
        accepted = "str, bytes, bytearray or memoryview" if text else "bytes, bytearray or memoryview"
        raise TypeError(f"{function}() takes {accepted}, not {type(data).__name__}") from None
    if view.nbytes == 0:
        return None, 0
    if view.readonly or not view.c_contiguous:
        return view.tobytes(), view.nbytes
    flat = view if view.ndim == 1 and view.format == "B" else view.cast("B")
    return (ctypes.c_char * flat.nbytes).from_buffer(flat), flat.nbytes


def _truth(payload: bytes) -> bool:
    if payload in (b"\x00", b"\x01"):
        return payload == b"\x01"
    raise Error(f"the library answered {payload!r} where one byte, 0 or 1, was due")


_CONVERT_OUTPUT: dict[Result, Callable[[bytes], Any]] = {
    Result.TEXT: lambda payload: payload.decode("utf-8"),
    Result.BYTES: lambda payload: payload,
    Result.BOOL: _truth,
}


def _take(buffer: ZarvBuffer, family: type[Error]) -> bytes:
    """Copies the output (or raises the error) and frees the buffer, once."""
    try:
        if buffer.error:
            message = ctypes.string_at(buffer.error).decode("utf-8", "replace")
            raise family(message)
        # An empty output's data pointer points to no storage: never read it.
        return ctypes.string_at(buffer.data, buffer.len) if buffer.len else b""
    finally:
        LIBRARY.zarv_buffer_free(buffer)


def _symbol(name: str, arguments: tuple[Argument, ...]) -> Optional[Any]:
    try:
        function = getattr(LIBRARY, "zarv_" + name)
    except AttributeError:
        return None
    function.argtypes = [ctypes.c_char_p, ctypes.c_size_t, *(t for argument in arguments for t in _c_types(argument))]
    function.restype = ZarvBuffer
    return function


@dataclass(frozen=True)
class Declaration:
    """What the package knows of one export, by its name without "zarv_"."""

    arguments: tuple[Argument, ...]  # the parameters after the input
    result: Result
    family: type[Error]
    available: bool  # the loaded library has it


DECLARED: dict[str, Declaration] = {}

F = TypeVar("F", bound=Callable[..., Any])


def export(
    result: Result,
    family: type[Error],
    *arguments: Argument,
    text: bool = False,
    make: Optional[Callable[[Any, int], Any]] = None,
) -> Callable[[F], F]:
    """Declares the stub below as the export zarv_<stub name>.

    arguments: the kinds of the parameters after the input, in order; a
    last COUNT_OUT is filled by the library, and make(output, count) builds
    the function's result from the output and that count.
    text: the export reads a JSON document, so str is accepted too.
    """

    def declare(stub: F) -> F:
        name = stub.__name__
        signature = inspect.signature(stub)
        # Keyword-only parameters (force=) belong to a wrapper, not the export.
        names = [p.name for p in signature.parameters.values() if p.kind is not p.KEYWORD_ONLY][1:]
        count = arguments[-1] if arguments and isinstance(arguments[-1], CountOut) else None
        inputs = [argument for argument in arguments if not isinstance(argument, CountOut)]
        if (count is None) != (make is None):
            raise TypeError(f"{name}: a counted export needs make=, and only a counted one")
        if len(names) != len(arguments) - (count is not None):
            raise TypeError(f"{name}: {len(names)} parameters after the input but {len(arguments)} argument kinds")
        function = _symbol(name, arguments)
        arity = len(names) + 1
        convert_output = _CONVERT_OUTPUT[result]

        @functools.wraps(stub)
        def call(*args: Any, **kwargs: Any) -> Any:
            # Binding by name is slow; a full positional call needs none.
            if kwargs or len(args) != arity:
                bound = signature.bind(*args, **kwargs)
                bound.apply_defaults()
                args = bound.args
            if function is None:
                raise MissingExportError(
                    f"{name}() needs zarv_{name}, which the zarv library {LIBRARY_PATH} "
                    f"(version {LIBRARY_VERSION}) does not export"
                )
            data, *extra = args
            values = [
                c_value
                for kind, param, value in zip(inputs, names, extra)
                for c_value in _c_values(kind, kind.convert(f"{name}(): {param}", value))
            ]
            pointer, length = _input(name, data, text)
            if make is None:
                return convert_output(_take(function(pointer, length, *values), family))
            counted = ctypes.c_uint64(0)
            payload = _take(function(pointer, length, *values, ctypes.byref(counted)), family)
            return make(convert_output(payload), counted.value)

        DECLARED[name] = Declaration(arguments, result, family, function is not None)
        return call  # type: ignore[return-value]

    return declare


def checked(problems: Callable[[Any], str]) -> Callable[[F], F]:
    """Makes the document conversion below refuse an inconsistent document.

    problems: the export that lists a document's problems as a JSON array.
    Unless the caller passes force=True, the document is checked first and
    InconsistentEdit names every problem; nothing is converted then. A
    document that does not convert at all raises the family's error, as
    the conversion itself would.
    """

    def wrap(convert: F) -> F:
        @functools.wraps(convert)
        def call(text: Any, *, force: bool = False) -> Any:
            if not force:
                found = json.loads(problems(text))
                if found:
                    raise InconsistentEdit(found)
            return convert(text)

        return call  # type: ignore[return-value]

    return wrap
