/*
 * Classifies a JSON document by its top-level keys and turns a mismatch into a one-line hint.
 * document_kind streams through the object with json::Reader. A "format" string of one of the two
 * own formats decides at once; otherwise marker keys are remembered and weighed after the last
 * key. wrong_document combines the result with the two wording tables below to say what the text
 * is and which command takes it.
 */
#include "document_kind.hpp"

#include <string_view>

#include "json/reader.hpp"

namespace zarv::cli {
namespace {

std::string_view name_of(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Dungeon:
      return "a dungeon document";
    case DocumentKind::Savegame:
      return "a savegame document";
    case DocumentKind::EditorProject:
      return "an editor-project document";
    case DocumentKind::TiledMap:
      return "a Tiled map";
  }
  // Reached only for a value outside the enum's four cases.
  return "a document";
}

// What turns a document of this kind into a file.
std::string_view way_back(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Dungeon:
      return "`zarv dungeon from-json` converts it back";
    case DocumentKind::Savegame:
      return "`zarv save from-json` converts it back";
    case DocumentKind::EditorProject:
      return "it has no way back to a file; `zarv dungeon to-json` gives the document that does";
    case DocumentKind::TiledMap:
      return "`zarv dungeon from-tiled` converts it back";
  }
  return {};
}

}  // namespace

std::optional<DocumentKind> document_kind(std::span<const std::uint8_t> bytes) {
  json::Reader r({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // Text that is not a JSON object has no kind.
  if (!r.begin_object("a document")) return std::nullopt;
  std::string_view key;
  bool project_maps = false, project_objects = false, tiled = false;
  while (r.next_key(key)) {
    // A format string other than the two known ones leaves the document undecided, and the scan
    // goes on. A known one returns before any later key is read, so the rest of the text is never
    // checked here.
    if (key == "format") {
      std::string format;
      if (!r.read_string(format)) return std::nullopt;
      if (format == "zarv-dungeon") return DocumentKind::Dungeon;
      if (format == "zarv-save") return DocumentKind::Savegame;
      continue;
    }
    // An editor project needs both a map marker (either of these two keys) and "objs"; one without
    // the other is no kind.
    if (key == "randomGraphicsSeed" || key == "startX") project_maps = true;
    if (key == "objs") project_objects = true;
    if (key == "tiledversion") tiled = true;
    // Any malformed value ends the scan with no kind.
    if (!r.skip_value()) return std::nullopt;
  }
  // "tiledversion" outranks the project markers when both appear.
  if (tiled) return DocumentKind::TiledMap;
  if (project_maps && project_objects) return DocumentKind::EditorProject;
  return std::nullopt;
}

std::optional<std::string> wrong_document(std::span<const std::uint8_t> text, DocumentKind expected) {
  const auto kind = document_kind(text);
  // An unknown document, or one of the expected kind, gives nothing, so the caller goes on to its
  // own parsing and its own errors.
  if (!kind || *kind == expected) return std::nullopt;
  // Example: "this is a savegame document, not a dungeon document: `zarv save from-json` converts
  // it back".
  return "this is " + std::string(name_of(*kind)) + ", not " + std::string(name_of(expected)) + ": " +
         std::string(way_back(*kind));
}

}  // namespace zarv::cli
