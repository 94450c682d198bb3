// The lossless dungeon document is written through as it stands: a tile
// too many shifts every later byte, a changed width is ignored (the
// descriptor is what the file keeps). These are the problems named for it.
#include <fmt/format.h>

#include "convert/detect_dungeon.hpp"
#include "convert/edit_check.hpp"
#include "dungeon/object_tables.hpp"

namespace zarv::convert {
namespace {

void check_count(Problems& problems, std::string_view what, std::size_t stated, std::size_t listed) {
  if (stated != listed)
    problems.push_back(fmt::format("{}: the header says {}, the document lists {}", what, stated, listed));
}

void check_map(Problems& problems, std::size_t i, const dungeon::Map& map, const dungeon::MapBody& body) {
  const unsigned width = map.width();
  const unsigned height = map.height();
  if (body.width != width || body.height != height) {
    problems.push_back(
        fmt::format("map {}: the body says {} x {} squares, its descriptor {} x {} (the descriptor "
                    "is what the file keeps)",
                    i, body.width, body.height, width, height));
  }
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

Problems count_problems(const dungeon::DungeonDump& d) {
  Problems problems;
  check_count(problems, "maps", d.header.n_maps, d.maps.size());
  if (d.map_bodies.size() != d.maps.size()) {
    problems.push_back(fmt::format("maps: {} descriptors but {} bodies", d.maps.size(), d.map_bodies.size()));
  }
  check_count(problems, "text database words", d.header.text_data_size, d.text_database.size());
  check_count(problems, "object list words", d.header.obj_list_size, d.object_list.size());
  std::size_t columns = 0;
  for (const auto& map : d.maps) columns += map.width();
  if (d.columns.size() != columns) {
    problems.push_back(
        fmt::format("columns: the maps have {} columns, the document lists {}", columns, d.columns.size()));
  }
  boost::mp11::mp_for_each<dungeon::ObjectKinds>([&](auto kind) {
    check_count(problems, fmt::format("records of type {}", kind.type), d.header.n_records[kind.type],
                kind.list(d.objects).size());
  });
  for (std::size_t i = 0; i < d.maps.size() && i < d.map_bodies.size(); ++i) {
    check_map(problems, i, d.maps[i], d.map_bodies[i]);
  }
  return problems;
}

// Where the written file, read back, differs from the document.
std::optional<std::string> readback_problem(dungeon::DungeonDump expected, Bytes written) {
  auto reread = parse_dungeon(written);
  if (!reread) return "the written file does not read back: " + reread.error().message();
  // The tile data block travels whole in the document, with the bodies as
  // they were before editing; the bodies themselves are compared as lists.
  dungeon::DungeonDump found = dungeon::DungeonDump::from_dungeon(*reread);
  expected.tile_block_seed.clear();
  found.tile_block_seed.clear();
  return documents_difference(expected, found);
}

}  // namespace

Problems dungeon_document_problems(dungeon::DungeonDump document, Bytes written) {
  Problems problems = count_problems(document);
  if (auto differs = readback_problem(std::move(document), written)) problems.push_back(std::move(*differs));
  return problems;
}

}  // namespace zarv::convert
