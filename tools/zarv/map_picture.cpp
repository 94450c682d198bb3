/*
 * Draws dungeon maps as RGB pictures. plan_of copies each map's tiles and the party's start out of
 * the parsed dungeon. draw_map paints one square cell per tile, coloured by tile type, with object
 * and start marks. with_coordinate_labels frames that picture with numbered margins, and
 * encode_png writes it as PNG. The colour tables also feed both legends, so the legends show the
 * colours the pictures use. Pixels are packed row by row at three bytes each, into a Picture the
 * caller has already sized.
 */
#include "map_picture.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/image/picture_png.hpp"

namespace zarv::cli {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// One colour per tile type (bits 5 to 7 of the tile byte).
constexpr Rgb kTileColours[8] = {
    {58, 58, 66},     // 0 wall
    {206, 199, 178},  // 1 floor
    {34, 24, 18},     // 2 pit
    {72, 124, 204},   // 3 stairs
    {176, 104, 40},   // 4 door
    {150, 84, 204},   // 5 teleporter
    {60, 152, 140},   // 6
    {196, 64, 64},    // 7
};
constexpr const char* kTileNames[8] = {"wall", "floor", "pit", "stairs", "door", "teleporter", "type 6", "type 7"};
constexpr Rgb kObjectMark = {250, 214, 40};
constexpr Rgb kStartMark = {40, 220, 90};

// Three quarters of each channel, rounded down: floor (206, 199, 178) gives (154, 149, 133) for
// its grid lines.
Rgb darker(Rgb c) {
  return {static_cast<std::uint8_t>(c.r * 3 / 4), static_cast<std::uint8_t>(c.g * 3 / 4),
          static_cast<std::uint8_t>(c.b * 3 / 4)};
}

class Canvas {
 public:
  explicit Canvas(Picture& picture) : p_(picture) {}
  // Row-major at three bytes per pixel, with no bounds check: callers keep x below width and y
  // below height.
  void set(unsigned x, unsigned y, Rgb c) {
    std::uint8_t* px = &p_.rgb[(std::size_t{y} * p_.width + x) * 3];
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
  }
  void fill(unsigned x0, unsigned y0, unsigned w, unsigned h, Rgb c) {
    for (unsigned y = y0; y < y0 + h; ++y) {
      for (unsigned x = x0; x < x0 + w; ++x) set(x, y, c);
    }
  }

 private:
  Picture& p_;
};

// A triangle filling the cell at (x0, y0), its apex on the side the party
// faces. Pixels are mapped into a frame where the apex is up, so one test
// serves all four directions.
void draw_arrow(Canvas& canvas, unsigned x0, unsigned y0, unsigned cell, unsigned dir) {
  // Below 5 pixels there is no room for a triangle, so the whole cell is filled instead.
  if (cell < 5) {
    canvas.fill(x0, y0, cell, cell, kStartMark);
    return;
  }
  const double margin = cell / 8.0;
  const double centre = (cell - 1) / 2.0;
  for (unsigned j = 0; j < cell; ++j) {
    for (unsigned i = 0; i < cell; ++i) {
      unsigned a = i;
      unsigned b = j;
      // Direction 0 keeps the frame with the apex up; 1 puts the apex on the right, 2 at the
      // bottom and 3 on the left.
      switch (dir & 3) {
        case 1:
          a = j, b = cell - 1 - i;
          break;
        case 2:
          a = cell - 1 - i, b = cell - 1 - j;
          break;
        case 3:
          a = cell - 1 - j, b = i;
          break;
        default:
          break;
      }
      // Example for a 16-pixel cell: margin is 2 and centre is 7.5, so frame rows 2 to 13 are
      // drawn. Row 2 has half width 0 and no pixel; row 13 has 5.5 and covers frame columns 2 to
      // 13.
      if (b < margin || b > cell - 1 - margin) continue;
      const double half_width = (b - margin) * 0.5;
      if (std::abs(a - centre) <= half_width) canvas.set(x0 + i, y0 + j, kStartMark);
    }
  }
}

// Digits 0 to 9, 3 pixels wide and 5 high: bit 2 of a row is its left pixel.
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr unsigned kDigitWidth = 3;
constexpr unsigned kDigitHeight = 5;
constexpr Rgb kMarginColour = {32, 32, 36};
constexpr Rgb kLabelColour = {232, 232, 232};

// Pixels per font pixel: 1 up to 15-pixel cells, then one more per 8.
unsigned label_scale(unsigned cell) { return std::max(1u, (cell + 1) / 8); }

// The width in pixels of `text` at `scale`, a font pixel between digits.
unsigned text_width(const std::string& text, unsigned scale) {
  // Example: "12" at scale 2 is 2 × 4 × 2 − 2 = 14 pixels, two 6-pixel digits and a 2-pixel gap;
  // the text must not be empty.
  return static_cast<unsigned>(text.size()) * (kDigitWidth + 1) * scale - scale;
}

void draw_text(Canvas& canvas, const std::string& text, unsigned x0, unsigned y0, unsigned scale) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the characters 0 to 9 may appear: the glyph index is the character minus '0'.
    const auto& glyph = kDigits[text[i] - '0'];
    const unsigned left = x0 + static_cast<unsigned>(i) * (kDigitWidth + 1) * scale;
    for (unsigned row = 0; row < kDigitHeight; ++row) {
      for (unsigned col = 0; col < kDigitWidth; ++col) {
        // Column 0 tests bit 2 and column 2 tests bit 0, matching the row's left-to-right order.
        if ((glyph[row] >> (kDigitWidth - 1 - col) & 1u) != 0)
          canvas.fill(left + col * scale, y0 + row * scale, scale, scale, kLabelColour);
      }
    }
  }
}

}  // namespace

DungeonPlan plan_of(const dungeon::Dungeon& dungeon) {
  DungeonPlan plan;
  // The start column, row and facing are bit fields of one header value; the start map is always
  // kStartMap.
  const unsigned start = dungeon.header.start_party_pos;
  plan.start_x = dungeon::kStartColumn.of(start);
  plan.start_y = dungeon::kStartRow.of(start);
  plan.start_dir = dungeon::kStartFacing.of(start);
  plan.start_map = dungeon::kStartMap;
  // Only maps that have both a map entry and a body are kept.
  for (std::size_t i = 0; i < dungeon.maps.size() && i < dungeon.map_bodies.size(); ++i) {
    const dungeon::Map& map = dungeon.maps[i];
    const dungeon::MapBody& body = dungeon.map_bodies[i];
    MapGrid grid;
    grid.width = map.width();
    grid.height = map.height();
    const std::size_t squares = std::size_t{grid.width} * grid.height;
    // A body shorter than width × height is padded with tile 0 and a longer one is cut, so each
    // grid holds exactly one tile per square for draw_map to index.
    grid.tiles.assign(body.tiles.begin(),
                      body.tiles.begin() + static_cast<std::ptrdiff_t>(std::min(squares, body.tiles.size())));
    grid.tiles.resize(squares, 0);
    grid.has_objects.reserve(squares);
    for (const dungeon::Tile t : grid.tiles) grid.has_objects.push_back(dungeon::tile_has_objects(t));
    plan.maps.push_back(std::move(grid));
  }
  return plan;
}

Picture draw_map(const MapGrid& map, unsigned cell, const std::optional<StartMark>& start) {
  cell = std::clamp(cell, 1u, 64u);
  Picture picture;
  picture.width = map.width * cell;
  picture.height = map.height * cell;
  picture.rgb.assign(std::size_t{picture.width} * picture.height * 3, 0);
  Canvas canvas(picture);
  // Grid lines only where cells are big enough to spare a pixel.
  const unsigned line = cell >= 6 ? 1 : 0;
  // Example: a 16-pixel cell has a 1-pixel grid line and a 5-pixel object mark at offset 5; a
  // 4-pixel cell has no line and a 1-pixel mark at offset 1.
  const unsigned mark = std::max(1u, cell / 3);
  for (unsigned x = 0; x < map.width; ++x) {
    for (unsigned y = 0; y < map.height; ++y) {
      // Tiles are stored column by column, so square (x, y) is tile x × height + y.
      const std::size_t p = std::size_t{x} * map.height + y;
      const Rgb colour = kTileColours[dungeon::tile_type(map.tiles[p])];
      const unsigned x0 = x * cell;
      const unsigned y0 = y * cell;
      canvas.fill(x0, y0, cell, cell, colour);
      if (line != 0) {
        // Only the top and left edges are darkened; the neighbouring cells' own top and left edges
        // close the grid.
        canvas.fill(x0, y0, cell, line, darker(colour));
        canvas.fill(x0, y0, line, cell, darker(colour));
      }
      // The arrow is drawn before the object mark, so the mark lies on top when both share a
      // square.
      if (start && start->x == x && start->y == y) draw_arrow(canvas, x0, y0, cell, start->dir);
      if (map.has_objects[p]) {
        const unsigned offset = (cell - mark) / 2;
        canvas.fill(x0 + offset, y0 + offset, mark, mark, kObjectMark);
      }
    }
  }
  return picture;
}

Picture with_coordinate_labels(const Picture& map_picture, const MapGrid& map, unsigned cell) {
  cell = std::clamp(cell, 1u, 64u);
  const unsigned scale = label_scale(cell);
  // The widest row label belongs to the last labelled row, the largest multiple of kLabelEvery
  // below height; the left margin fits that label plus two font pixels.
  const unsigned largest_row = map.height == 0 ? 0 : (map.height - 1) / kLabelEvery * kLabelEvery;
  const unsigned left = text_width(std::to_string(largest_row), scale) + 2 * scale;
  // Example at scale 2: the top margin is 5 × 2 + 2 × 2 = 14 pixels.
  const unsigned top = kDigitHeight * scale + 2 * scale;
  // The widest column label may reach past the map's right edge.
  const unsigned largest_column = map.width == 0 ? 0 : (map.width - 1) / kLabelEvery * kLabelEvery;
  const unsigned right = text_width(std::to_string(largest_column), scale);
  Picture framed;
  framed.width = left + map_picture.width + right;
  framed.height = top + map_picture.height;
  framed.rgb.resize(std::size_t{framed.width} * framed.height * 3);
  Canvas canvas(framed);
  canvas.fill(0, 0, framed.width, framed.height, kMarginColour);
  for (unsigned y = 0; y < map_picture.height; ++y) {
    // Each map row lands in the frame shifted right by the left margin and down by the top margin.
    const auto row = map_picture.rgb.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * map_picture.width * 3);
    std::copy(row, row + static_cast<std::ptrdiff_t>(map_picture.width) * 3,
              framed.rgb.begin() + static_cast<std::ptrdiff_t>((std::size_t{top + y} * framed.width + left) * 3));
  }
  // A column's label starts at its left edge; a row's is centred on it.
  for (unsigned x = 0; x < map.width; x += kLabelEvery)
    draw_text(canvas, std::to_string(x), left + x * cell, scale, scale);
  // Example for a 16-pixel cell at scale 2: row 0's centre is 14 + 8 = 22 and half is 5, so its
  // label starts at y 17; the clamp keeps a label near the bottom inside the picture.
  for (unsigned y = 0; y < map.height; y += kLabelEvery) {
    const unsigned centre = top + y * cell + cell / 2;
    const unsigned half = kDigitHeight * scale / 2;
    const unsigned y0 = centre > half ? centre - half : 0;
    draw_text(canvas, std::to_string(y), scale, std::min(y0, framed.height - kDigitHeight * scale), scale);
  }
  return framed;
}

codec::ByteBuffer encode_png(const Picture& picture) {
  return graphics::encode_picture_png(picture.rgb, picture.width, picture.height);
}

std::string map_legend_html() {
  // Built from the same tables as the pictures, so its swatches match them; &times; is the HTML
  // entity for the multiplication sign.
  auto swatch = [](Rgb c, const std::string& label) {
    return "<li><span class=\"swatch\" style=\"background: rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) +
           ", " + std::to_string(c.b) + ")\"></span>" + label + "</li>\n";
  };
  std::string html = "<ul class=\"legend\">\n";
  for (unsigned t = 0; t < 8; ++t) html += swatch(kTileColours[t], std::to_string(t) + " " + kTileNames[t]);
  html += swatch(kObjectMark, "objects lie on the square");
  html += swatch(kStartMark, "the party's start, pointing the way it faces");
  html += "</ul>\n<p>The margins number every " + std::to_string(kLabelEvery) +
          "th column (x, above) and row (y, left) from 0 at the top left. A map's tiles are listed column by "
          "column: square (x, y) is tile x &times; height + y of the map's body.</p>\n";
  return html;
}

std::string map_legend() {
  // The same content as map_legend_html in plain text, with one tile type per line and its rgb
  // values.
  std::string legend = "Colours by tile type (bits 5 to 7 of the square's byte):\n";
  for (unsigned t = 0; t < 8; ++t) {
    const Rgb c = kTileColours[t];
    legend += "  " + std::to_string(t) + " " + kTileNames[t] + ": rgb(" + std::to_string(c.r) + ", " +
              std::to_string(c.g) + ", " + std::to_string(c.b) + ")\n";
  }
  legend +=
      "A yellow square marks a square holding objects; a green arrow is the party's start, pointing the "
      "way it faces.\n"
      "The margins number every " +
      std::to_string(kLabelEvery) +
      "th column (x, above) and row (y, left) from 0 at the top left. A map's tiles are listed column by "
      "column: square (x, y) is tile x * height + y of the map's body.";
  return legend;
}

}  // namespace zarv::cli
