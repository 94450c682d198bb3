// The Tiled project beside an exported map, and the tileset picture.
#include <fmt/format.h>

#include "dungeon/tiled/schema.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "json/writer.hpp"

namespace zarv::dungeon::tiled {
namespace {

// A colour per kind, so that the objects of a level tell apart at a glance.
constexpr std::array<std::string_view, 13> kColours = {"#a0522d", "#3050f0", "#f0f0f0", "#40c040", "#e03030",
                                                       "#c0c0c0", "#a0a0ff", "#f0e0a0", "#ff60c0", "#c08000",
                                                       "#80ffff", "#ffa000", "#b0b0b0"};

// Writes one member of a Tiled property type as {name, type, value}; a "bool" member gets true for
// any nonzero value, and every other type, "object" included, gets the integer as given.
void member(json::Writer& j, std::string_view name, std::string_view type, std::int64_t value) {
  j.begin_object();
  j.key("name");
  j.string_value(name);
  j.key("type");
  j.string_value(type);
  j.key("value");
  if (type == "bool") {
    j.bool_value(value != 0);
  } else {
    j.int_value(value);
  }
  j.end_object();
}

// Every property an object of `kind` may carry, with the value an object
// placed anew takes.
void members(json::Writer& j, const KindSchema& kind) {
  j.begin_array();
  member(j, prop::kCell, "int", 0);
  member(j, prop::kChainIndex, "int", 0);
  member(j, prop::kHolder, "object", 0);
  for (const BitField& f : kind.fields) member(j, f.name, f.flag ? "bool" : "int", 0);
  member(j, prop::kChainEnd, "int", kDefaultEnd);
  // heldEnd and rawHeldOid appear only for kinds that hold a chain (held_word not -1), and every
  // chain end defaults to kDefaultEnd.
  if (kind.held_word >= 0) member(j, prop::kHeldEnd, "int", kDefaultEnd);
  member(j, prop::kRawNext, "int", kDefaultEnd);
  if (kind.held_word >= 0) member(j, prop::kRawHeld, "int", kDefaultEnd);
  j.end_array();
}

}  // namespace

// Writes a Tiled project file whose propertyTypes hold one class per kind schema, each with its
// colour, its property list from members() and use as an object class.
codec::ByteBuffer project_json() {
  codec::ByteBuffer out;
  json::Writer j(out);
  j.begin_object();
  j.key("automappingRulesFile");
  j.string_value("");
  j.key("commands");
  j.begin_array();
  j.end_array();
  j.key("extensionsPath");
  j.string_value("extensions");
  j.key("folders");
  j.begin_array();
  j.string_value(".");
  j.end_array();
  j.key("objectTypesFile");
  j.string_value(kObjectTypesFile);
  j.key("propertyTypes");
  j.begin_array();
  std::size_t id = 1;
  // kColours has thirteen entries and is indexed by the schema position k, so kind_schemas() must
  // not hold more kinds than that.
  for (std::size_t k = 0; k < kind_schemas().size(); ++k) {
    const KindSchema& kind = kind_schemas()[k];
    j.begin_object();
    j.key("color");
    j.string_value(kColours[k]);
    j.key("id");
    // Ids run 1, 2, 3, ... in schema order, so the third kind gets id 3.
    j.uint_value(id++);
    j.key("members");
    members(j, kind);
    j.key("name");
    j.string_value(kind.cls);
    j.key("type");
    j.string_value("class");
    j.key("useAs");
    j.begin_array();
    j.string_value("object");
    j.end_array();
    j.end_object();
  }
  j.end_array();
  j.end_object();
  return out;
}

// Writes the same per-kind properties as members() in an XML object types file, with bool fields
// defaulting to false, other fields to 0 and chain ends to kDefaultEnd.
codec::ByteBuffer object_types_xml() {
  // Names and values are plain ASCII of our own: nothing needs escaping.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objecttypes>\n";
  for (std::size_t k = 0; k < kind_schemas().size(); ++k) {
    const KindSchema& kind = kind_schemas()[k];
    xml += fmt::format(" <objecttype name=\"{}\" color=\"{}\">\n", kind.cls, kColours[k]);
    const auto property = [&](std::string_view name, std::string_view type, std::string_view value) {
      xml += fmt::format("  <property name=\"{}\" type=\"{}\" default=\"{}\"/>\n", name, type, value);
    };
    property(prop::kCell, "int", "0");
    property(prop::kChainIndex, "int", "0");
    property(prop::kHolder, "object", "0");
    for (const BitField& f : kind.fields) property(f.name, f.flag ? "bool" : "int", f.flag ? "false" : "0");
    // kDefaultEnd is written in decimal, so 0xFFFE appears as "65534".
    const std::string end = std::to_string(kDefaultEnd);
    property(prop::kChainEnd, "int", end);
    if (kind.held_word >= 0) property(prop::kHeldEnd, "int", end);
    property(prop::kRawNext, "int", end);
    if (kind.held_word >= 0) property(prop::kRawHeld, "int", end);
    xml += " </objecttype>\n";
  }
  xml += "</objecttypes>\n";
  codec::ByteBuffer out;
  out.append(xml);
  return out;
}

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// Hexadecimal digits 3 pixels wide and 5 high, one row per entry, the
// leftmost pixel in bit 2.
constexpr std::array<std::array<std::uint8_t, 5>, 16> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {2, 5, 7, 5, 5},
    {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3},
    {6, 5, 5, 5, 6},
    {7, 4, 6, 4, 7},
    {7, 4, 6, 4, 4},
}};

// Holds an RGB picture as 3 bytes per pixel, row by row, starting black; drawing calls clip to the
// canvas, and take() moves the pixels out, so it is called once, after all drawing.
class Canvas {
 public:
  Canvas(unsigned w, unsigned h) : w_(w), h_(h), rgb_(std::size_t{w} * h * 3, 0) {}
  void fill(unsigned x, unsigned y, unsigned w, unsigned h, Rgb c) {
    // Pixels past the right or bottom edge are skipped: on a canvas 512 wide, a fill at x 510 and
    // width 4 sets only columns 510 and 511.
    for (unsigned yy = y; yy < y + h && yy < h_; ++yy) {
      for (unsigned xx = x; xx < x + w && xx < w_; ++xx) {
        std::uint8_t* p = &rgb_[(std::size_t{yy} * w_ + xx) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  // Draws a one-pixel outline as four strips, so w and h must be at least 1.
  void frame(unsigned x, unsigned y, unsigned w, unsigned h, Rgb c) {
    fill(x, y, w, 1, c);
    fill(x, y + h - 1, w, 1, c);
    fill(x, y, 1, h, c);
    fill(x + w - 1, y, 1, h, c);
  }
  // Each set bit of a digit row becomes a scale-by-scale square, so at scale 2 a digit covers 6 by
  // 10 pixels.
  void digit(unsigned x, unsigned y, unsigned d, unsigned scale, Rgb c) {
    for (unsigned row = 0; row < 5; ++row) {
      for (unsigned col = 0; col < 3; ++col) {
        if ((kDigits[d][row] >> (2 - col)) & 1) fill(x + col * scale, y + row * scale, scale, scale, c);
      }
    }
  }
  Picture take() { return {w_, h_, std::move(rgb_)}; }

 private:
  unsigned w_, h_;
  std::vector<std::uint8_t> rgb_;
};

// Draws the square for tile byte b: bits 5 to 7 choose the picture, bit 4 adds the objects corner
// and bits 0 to 3 fill the flag boxes. For b = 0x35, b >> 5 is 1 (floor), bit 4 is set, flags 0
// and 2 are set, and the plate shows "3" and "5".
void draw_tile(Canvas& c, unsigned x0, unsigned y0, unsigned b) {
  constexpr unsigned S = kSquarePixels;
  constexpr Rgb kFloor{200, 192, 168};
  constexpr Rgb kDark{40, 40, 48};
  const unsigned type = b >> 5;
  switch (type) {
    case 0:  // wall: bricks
      c.fill(x0, y0, S, S, {96, 96, 110});
      for (unsigned r = 0; r < S; r += 8) {
        c.fill(x0, y0 + r, S, 1, {60, 60, 70});
        // Mortar lines run every 8 pixels; vertical joints fall every 16 pixels, shifted 8 on
        // every other row, so the bricks are staggered.
        for (unsigned k = (r / 8 % 2) * 8; k < S; k += 16) c.fill(x0 + k, y0 + r, 1, 8, {60, 60, 70});
      }
      break;
    case 1:
      c.fill(x0, y0, S, S, kFloor);
      break;
    case 2:  // pit: a hole in the floor
      c.fill(x0, y0, S, S, kFloor);
      c.fill(x0 + 6, y0 + 6, S - 12, S - 12, {10, 10, 10});
      break;
    case 3:  // stairs: steps
      c.fill(x0, y0, S, S, kFloor);
      for (unsigned k = 0; k < 4; ++k) c.fill(x0 + 4, y0 + 6 + k * 6, S - 8, 3, {120, 100, 70});
      break;
    case 4:  // door: a bar across the square
      c.fill(x0, y0, S, S, kFloor);
      c.fill(x0 + 2, y0 + 12, S - 4, 8, {140, 80, 30});
      c.frame(x0 + 2, y0 + 12, S - 4, 8, {70, 40, 10});
      break;
    case 5:  // teleporter: a glow
      c.fill(x0, y0, S, S, {80, 120, 216});
      c.fill(x0 + 10, y0 + 10, S - 20, S - 20, {180, 210, 255});
      break;
    case 6:
      c.fill(x0, y0, S, S, {176, 80, 176});
      break;
    default:
      c.fill(x0, y0, S, S, {208, 128, 48});
      break;
  }
  c.frame(x0, y0, S, S, kDark);
  // The byte in hexadecimal, top left, on a dark plate.
  c.fill(x0 + 1, y0 + 1, 15, 12, kDark);
  c.digit(x0 + 2, y0 + 2, b >> 4, 2, {255, 255, 255});
  c.digit(x0 + 9, y0 + 2, b & 15, 2, {255, 255, 255});
  // Objects on the square: a gold corner, top right.
  if ((b & 0x10) != 0) {
    // Row k is 9 - k pixels long and starts at x0 + S - 10 + k, so every row ends at x0 + S - 2,
    // inside the outer frame, making a triangle that narrows downward.
    for (unsigned k = 0; k < 9; ++k) c.fill(x0 + S - 10 + k, y0 + 1 + k, 9 - k, 1, {250, 200, 40});
  }
  // Flag bits 0 to 3: four boxes along the bottom, filled when set.
  for (unsigned f = 0; f < 4; ++f) {
    // Boxes sit 7 pixels apart, each 6 pixels square, with a 4-pixel white centre when the flag
    // bit is set.
    const unsigned bx = x0 + 3 + f * 7, by = y0 + S - 8;
    c.fill(bx, by, 6, 6, kDark);
    if ((b >> f) & 1) c.fill(bx + 1, by + 1, 4, 4, {255, 255, 255});
  }
}

}  // namespace

// Lays out all 256 tile bytes on a 16-by-16 grid, byte b at column b % 16 and row b / 16; 0x35
// lands at column 5, row 3.
Picture tileset_picture() {
  Canvas c(16 * kSquarePixels, 16 * kSquarePixels);
  for (unsigned b = 0; b < 256; ++b) draw_tile(c, b % 16 * kSquarePixels, b / 16 * kSquarePixels, b);
  return c.take();
}

}  // namespace zarv::dungeon::tiled
