#pragma once
// Pictures of dungeon maps for a modder to see a level at a glance: one
// square cell per map square, coloured by the square's tile type, a mark
// where objects lie, and an arrow on the party's starting square pointing
// the way the party faces. The map data come straight from the parsed
// dungeon.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "dungeon/dungeon.hpp"

namespace zarv::cli {

// One map: its size, its square bytes and where objects lie.
struct MapGrid {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> tiles;  // column by column: square (x, y) at x * height + y
  std::vector<bool> has_objects;    // same order: a first object is listed for the square
};

struct DungeonPlan {
  unsigned start_x = 0;
  unsigned start_y = 0;
  unsigned start_dir = 0;  // 0 north (up), 1 east, 2 south, 3 west
  unsigned start_map = 0;
  std::vector<MapGrid> maps;
};

// The maps and the party start of a parsed dungeon.
DungeonPlan plan_of(const dungeon::Dungeon& dungeon);

// An 8-bit RGB picture, rows top to bottom.
struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;
};

struct StartMark {
  unsigned x = 0;
  unsigned y = 0;
  unsigned dir = 0;
};

// Draws a map with `cell` pixels per square side (1 to 64); x runs to the
// right and y down. `start` is drawn when given and inside the map.
Picture draw_map(const MapGrid& map, unsigned cell, const std::optional<StartMark>& start);

// Squares between two coordinate labels.
inline constexpr unsigned kLabelEvery = 5;

// The picture of a map drawn with `cell` pixels per square, framed by a
// margin above and to the left that numbers every kLabelEvery-th column
// (above it) and row (beside it), from 0 at the top left. Digits grow with
// the cell, so that they stay legible beside big squares.
Picture with_coordinate_labels(const Picture& map_picture, const MapGrid& map, unsigned cell);

// The picture as a PNG file, with the library's encoder.
codec::ByteBuffer encode_png(const Picture& picture);

// The colour legend, one line per tile type, for --help.
std::string map_legend();
// The same legend as an HTML list with colour swatches.
std::string map_legend_html();

}  // namespace zarv::cli
