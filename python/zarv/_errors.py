"""The exceptions raised by the zarv functions."""

from __future__ import annotations


class Error(Exception):
    """A conversion failed; the text is the library's message.

    Catch one of the subclasses to handle only the failures of one kind of
    file: each function raises the subclass of the file family it reads.
    """

    @property
    def message(self) -> str:
        """The library's message, exactly as it reported it."""
        return str(self.args[0]) if self.args else ""


class DungeonError(Error):
    """A dungeon file or dungeon JSON document could not be converted."""


class SavegameError(Error):
    """A savegame or savegame JSON document could not be converted."""


class GraphicsError(Error):
    """A graphics archive could not be read, or an image not decoded."""


class MusicError(Error):
    """A song, module, sound or resource fork could not be converted."""


class ExecutableError(Error):
    """A hunk executable could not be read."""


class MissingExportError(Error):
    """The loaded library is older than this package and lacks a function."""
