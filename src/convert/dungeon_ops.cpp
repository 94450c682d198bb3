/*
 * Converts a dungeon file to its lossless JSON document and back. The file side goes through
 * byte-order detection; the JSON side is checked as UTF-8, read as a DungeonDump and reconstructed
 * to bytes.
 */
#include <string_view>

#include "codec/result.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/dungeon.hpp"
#include "dungeon/json/lossless.hpp"
#include "dungeon/json/lossless_writer.hpp"
#include "json/record_json.hpp"
#include "json/utf8.hpp"

namespace zarv::convert {

Output dungeon_to_json(Bytes bytes) {
  ZARV_TRY(dungeon, parse_dungeon(bytes));
  return dungeon::lossless_json(dungeon);
}

Output dungeon_from_json(Bytes text) {
  // UTF-8 is checked before the bytes are reinterpreted as characters, so the JSON reader only
  // ever sees valid UTF-8.
  if (!json::is_valid_utf8(text)) return tl::unexpected(NotUtf8Json{});
  const std::string_view json_text(reinterpret_cast<const char*>(text.data()), text.size());
  ZARV_TRY(dump, json::from_json<dungeon::DungeonDump>(json_text));
  ZARV_TRY(bytes, dump.reconstruct());
  return std::move(bytes);
}

}  // namespace zarv::convert
