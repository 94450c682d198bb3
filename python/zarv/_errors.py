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
    """A song, a module or a sound could not be converted (resource forks
    raise ResourceForkError)."""


class ResourceForkError(Error):
    """A Macintosh resource fork could not be read, or holds no resource of
    the type and id asked for."""


class ExecutableError(Error):
    """A hunk executable could not be read."""


class InconsistentEdit(Error):
    """An edited document that the file would not keep as it stands.

    Raised by dungeon_from_json and save_from_json before anything is
    converted; `problems` holds one line per problem, as the library names
    them (the same list as dungeon_json_problems or save_json_problems).
    Pass force=True to convert the document as it stands.
    """

    def __init__(self, problems: list[str]) -> None:
        lines = "".join(f"\n  {problem}" for problem in problems)
        super().__init__(f"the document is inconsistent; nothing converted (force=True converts it as it stands):{lines}")
        self.problems = list(problems)


class MissingExportError(Error):
    """The loaded library is older than this package and lacks a function."""
