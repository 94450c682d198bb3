/*
 * Checks an edited lossless dungeon document in two ways: it compares the counts the document
 * states with the lists it holds, and it reads a written file back to compare it with the
 * document. dungeon_document_problems collects one message for each contradiction it finds in the
 * header counts, the column total, the record counts per object type, and each map's descriptor
 * against its body. check_map does the per-map part. check_dungeon_readback parses the written
 * bytes and rebuilds a document from them. It then compares both documents as pretty JSON through
 * readback_difference.
 */
#include "dungeon_edit_check.hpp"

#include <fmt/format.h>

#include "convert/detect_dungeon.hpp"
#include "dungeon/object_tables.hpp"
#include "edit_check.hpp"

namespace zarv::cli {
namespace {

void check_count(std::vector<std::string>& problems, std::string_view what, std::size_t stated, std::size_t listed) {
  if (stated != listed)
    problems.push_back(fmt::format("{}: the header says {}, the document lists {}", what, stated, listed));
}

void check_map(std::vector<std::string>& problems, std::size_t i, const dungeon::Map& map,
               const dungeon::MapBody& body) {
  // The descriptor's size, not the body's, is what the tile count below is checked against.
  const unsigned width = map.width();
  const unsigned height = map.height();
  if (body.width != width || body.height != height) {
    problems.push_back(
        fmt::format("map {}: the body says {} x {} squares, its descriptor {} x {} (the descriptor "
                    "is what the file keeps)",
                    i, body.width, body.height, width, height));
  }
  // The product is widened to size_t before multiplying so it cannot wrap in unsigned. For
  // example, 5 x 4 expects 20 tiles, so 21 tiles yields "map 1: 21 tiles for 5 x 4 squares (20)".
  const std::size_t squares = std::size_t{width} * height;
  if (body.tiles.size() != squares) {
    problems.push_back(
        fmt::format("map {}: {} tiles for {} x {} squares ({})", i, body.tiles.size(), width, height, squares));
  }
  const auto list = [&](std::string_view name, std::size_t stated, std::size_t listed) {
    if (stated != listed) {
      problems.push_back(fmt::format("map {}: the descriptor says {} {}, the body lists {}", i, stated, name, listed));
    }
  };
  list("allowed creature types", map.allowed_creature_types_count(), body.allowed_creature_types.size());
  list("wall graphics", map.wall_graphics_count(), body.wall_graphics.size());
  list("floor graphics", map.floor_graphics_count(), body.floor_graphics.size());
  list("door decorations", map.door_decoration_count(), body.door_decoration_graphics.size());
}

}  // namespace

std::vector<std::string> dungeon_document_problems(const dungeon::DungeonDump& d) {
  std::vector<std::string> problems;
  check_count(problems, "maps", d.header.n_maps, d.maps.size());
  if (d.map_bodies.size() != d.maps.size()) {
    problems.push_back(fmt::format("maps: {} descriptors but {} bodies", d.maps.size(), d.map_bodies.size()));
  }
  check_count(problems, "text database words", d.header.text_data_size, d.text_database.size());
  check_count(problems, "object list words", d.header.obj_list_size, d.object_list.size());
  // The expected column count is the sum of every map's width; maps 5 and 7 wide expect 12
  // columns.
  std::size_t columns = 0;
  for (const auto& map : d.maps) columns += map.width();
  if (d.columns.size() != columns) {
    problems.push_back(
        fmt::format("columns: the maps have {} columns, the document lists {}", columns, d.columns.size()));
  }
  // This visits each object kind at compile time. kind.type indexes the header's record counts,
  // and kind.list picks that kind's list out of d.objects.
  boost::mp11::mp_for_each<dungeon::ObjectKinds>([&](auto kind) {
    check_count(problems, fmt::format("records of type {}", kind.type), d.header.n_records[kind.type],
                kind.list(d.objects).size());
  });
  // The loop stops at the shorter of the two lists, so a surplus descriptor or body is reported
  // only by the count message above and never indexed.
  for (std::size_t i = 0; i < d.maps.size() && i < d.map_bodies.size(); ++i) {
    check_map(problems, i, d.maps[i], d.map_bodies[i]);
  }
  return problems;
}

codec::Result<void, ReadbackProblem> check_dungeon_readback(const dungeon::DungeonDump& document,
                                                            std::span<const std::uint8_t> written) {
  auto reread = convert::parse_dungeon(written);
  if (!reread) return tl::unexpected(readback::Unreadable{std::move(reread.error())});
  // The tile data block travels whole in the document, with the bodies as
  // they were before editing; the bodies themselves are compared as lists.
  dungeon::DungeonDump expected = document;
  dungeon::DungeonDump found = dungeon::DungeonDump::from_dungeon(*reread);
  expected.tile_block_seed.clear();
  found.tile_block_seed.clear();
  auto before = expected.to_pretty_json();
  auto after = found.to_pretty_json();
  // If either document cannot be rendered as JSON, the result is Incomparable, not a difference.
  if (!before || !after) return tl::unexpected(readback::Incomparable{});
  const std::string_view a(reinterpret_cast<const char*>(before->data()), before->size());
  const std::string_view b(reinterpret_cast<const char*>(after->data()), after->size());
  return readback_difference(a, b, "zarv dungeon to-json");
}

}  // namespace zarv::cli
