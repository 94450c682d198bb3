#include <string_view>

#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/dungeon.hpp"
#include "dungeon/json/lossless.hpp"
#include "dungeon/json/lossless_writer.hpp"
#include "json/record_json.hpp"

namespace zarv::convert {

Output dungeon_to_json(Bytes bytes) {
  auto dungeon = parse_dungeon(bytes);
  if (!dungeon) return tl::unexpected(std::move(dungeon.error()));
  return dungeon::lossless_json(*dungeon);
}

Output dungeon_from_json(Bytes text) {
  const std::string_view json_text(reinterpret_cast<const char*>(text.data()), text.size());
  auto dump = json::from_json<dungeon::DungeonDump>(json_text);
  if (!dump) return tl::unexpected(ConvertError(std::move(dump.error())));
  auto bytes = dump->reconstruct();
  if (!bytes) return tl::unexpected(ConvertError(std::move(bytes.error())));
  return std::move(*bytes);
}

}  // namespace zarv::convert
