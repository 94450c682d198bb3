#pragma once
// What a JSON document given to `from-json` is, told from its top-level
// keys: a user who hands a savegame document to the dungeon command (or an
// editor-project document to either) is told which command takes it,
// instead of the first field the wrong schema misses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zarv::cli {

enum class DocumentKind : std::uint8_t { Dungeon, Savegame, EditorProject, TiledMap };

// Nothing when the text is no JSON object or none of ours.
std::optional<DocumentKind> document_kind(std::span<const std::uint8_t> text);

// When `text` is a document of another kind than `expected`: what it is and
// the command that takes it (or how to get the document that command
// takes), one line.
std::optional<std::string> wrong_document(std::span<const std::uint8_t> text, DocumentKind expected);

}  // namespace zarv::cli
