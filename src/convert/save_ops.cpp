/*
 * Converts savegame bytes to JSON and back. Both JSON exports share save_document, which detects
 * the save and its variant, builds a dump with the chosen builder and prints it. The import checks
 * the text, parses a dump and rebuilds the savegame bytes. A failure at any step returns early as
 * the operation's error.
 */
#include <string_view>
#include <utility>

#include "codec/result.hpp"
#include "convert/detect_save.hpp"
#include "convert/operations.hpp"
#include "json/record_json.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {
namespace {

using DumpBuilder = codec::Result<saves::SaveDump, saves::JsonError> (*)(const saves::SaveFile&, saves::SaveVariant);

Output save_document(Bytes bytes, DumpBuilder build) {
  ZARV_TRY(detected, detect_save(bytes));
  ZARV_TRY(dump, build(detected.save, detected.variant));
  return dump.to_pretty_json();
}

}  // namespace

Output save_to_json(Bytes bytes) { return save_document(bytes, saves::SaveDump::self_contained); }

Output save_info_json(Bytes bytes) { return save_document(bytes, saves::SaveDump::gameplay_only); }

Output save_from_json(Bytes text) {
  // Input that is not UTF-8 is refused before any JSON parsing, so the view below only ever holds
  // checked text.
  if (!json::is_valid_utf8(text)) return tl::unexpected(NotUtf8Json{});
  const std::string_view json_text(reinterpret_cast<const char*>(text.data()), text.size());
  ZARV_TRY(dump, json::from_json<saves::SaveDump>(json_text));
  ZARV_TRY(bytes, std::move(dump).into_savegame());
  return std::move(bytes);
}

}  // namespace zarv::convert
