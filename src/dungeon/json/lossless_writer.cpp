#include "dungeon/json/lossless_writer.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "dungeon/json/lossless.hpp"
#include "json/base64.hpp"
#include "json/record_json.hpp"
#include "json/writer.hpp"

namespace zarv::dungeon {
namespace {

// The document's keys in the order lossless_json writes them. Reading goes
// by DungeonDump's declaration; the two are held equal here.
constexpr std::array<std::string_view, 11> kDocumentKeys = {
    "format",      "schema_version", "byte_order", "header",     "maps",           "columns",
    "object_list", "text_database",  "objects",    "map_bodies", "tile_block_seed"};
static_assert(json::detail::member_names<DungeonDump>() == kDocumentKeys,
              "lossless_json must write DungeonDump's members in their declared order");

// A generous size of the text, so that the output is reserved once: every
// number takes a line of a few indentation levels, every record field a
// key as well.
std::size_t estimated_size(const Dungeon& dungeon, std::size_t block_size) {
  constexpr std::size_t kPerNumber = 16;
  constexpr std::size_t kPerField = 40;
  std::size_t numbers = dungeon.columns.size() + dungeon.object_list.size() + dungeon.text_database.size();
  for (const MapBody& body : dungeon.map_bodies) {
    numbers += body.tiles.size() + body.allowed_creature_types.size() + body.wall_graphics.size() +
               body.floor_graphics.size() + body.door_decoration_graphics.size();
  }
  // At most one field per byte of the records block, plus the descriptors'.
  const std::size_t fields = 64 + 16 * dungeon.maps.size() + per_type_records_size(dungeon.header);
  return 1024 + json::base64_encoded_size(block_size) + numbers * kPerNumber + fields * kPerField;
}

}  // namespace

std::span<const std::uint8_t> tile_data_block(const Dungeon& dungeon) {
  const std::size_t start = std::min(tile_data_block_start(dungeon.header, dungeon.maps), dungeon.raw.size());
  return dungeon.raw.subspan(start);
}

codec::ByteBuffer lossless_json(const Dungeon& dungeon) {
  const auto block = tile_data_block(dungeon);
  codec::ByteBuffer out;
  out.reserve(estimated_size(dungeon, block.size()));
  json::Writer w(out);
  auto key = kDocumentKeys.begin();
  const auto member = [&](const auto& value) {
    w.key(*key++);
    json::write_value(w, value);
  };
  w.begin_object();
  member(kDumpFormat);
  member(kDumpSchemaVersion);
  member(dungeon.byte_order);
  member(dungeon.header);
  member(dungeon.maps);
  member(dungeon.columns);
  member(dungeon.object_list);
  member(dungeon.text_database);
  member(dungeon.objects);
  member(dungeon.map_bodies);
  w.key(*key);
  w.base64_value(block);
  w.end_object();
  return out;
}

}  // namespace zarv::dungeon
