// A dungeon written as a Tiled map, with the project and the tileset
// picture beside it.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "dungeon/tiled/schema.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "json/base64.hpp"
#include "json/writer.hpp"

namespace zarv::dungeon::tiled {
namespace {

// Half a square's side in pixels: the side of the quarter box a record lying on a square is drawn
// in.
constexpr unsigned kHalf = kSquarePixels / 2;

// Where one record lies, as the walk from the squares found it.
struct Placement {
  // Stays false for records no walk from a square reached; those go to the unplaced layer and keep
  // their raw link words instead.
  bool placed = false;
  std::size_t level = 0;
  unsigned x = 0, y = 0;
  // The corner bits of the identifier that named this record.
  unsigned cell = 0;
  // Position in its own chain, counted from 0; for a held record it also picks its small slot
  // inside the holder's quarter.
  unsigned chain_index = 0;
  std::optional<std::size_t> holder;  // key of the holder
  // Set only when the record's next word is not a reference; write_object writes it only when it
  // differs from kDefaultEnd.
  std::uint32_t chain_end = kDefaultEnd;
  // Same as chain_end, for the word that starts the chain this record holds.
  std::uint32_t held_end = kDefaultEnd;
};

// Records are keyed in type order then index order; the Tiled id is key + 1,
// so the import finds every record's index again as its rank by id.
struct Keys {
  // base[type] is the key of that type's record 0; types with no schema keep 0.
  std::array<std::size_t, kObjectTypes> base{};
  std::size_t total = 0;
  explicit Keys(const ObjectTables& t) {
    for (const auto& k : kind_schemas()) {
      base[k.type] = total;
      // With 3 doors and 2 teleporters, doors take keys 0 to 2 and teleporters start at base 3, so
      // teleporter 1 is key 4 and Tiled id 5.
      total += record_count(t, k.type);
    }
  }
};

// Indexed by key: where the walk placed each record, and its type and index so a key can be turned
// back into a record.
struct Walk {
  std::vector<Placement> at;
  std::vector<unsigned> type_of;
  std::vector<std::size_t> index_of;
};

// Finds, for each record reachable from a square, its level, square, corner, chain position and
// holder; a record is placed at most once.
Walk walk(const Dungeon& d, const Keys& keys) {
  Walk w;
  w.at.resize(keys.total);
  for (const auto& k : kind_schemas()) {
    for (std::size_t i = 0; i < record_count(d.objects, k.type); ++i) {
      // Filled in the same schema order as Keys' bases, so entry `key` names the record with that
      // key.
      w.type_of.push_back(k.type);
      w.index_of.push_back(i);
    }
  }
  // A chain still to walk: its first identifier, the square it lies on and the key of the record
  // holding it, if any.
  struct Task {
    Oid first;
    std::size_t level;
    unsigned x, y;
    std::optional<std::size_t> holder;
  };
  std::vector<Task> tasks;
  // Walks one square's chain with an explicit stack; each held chain is pushed as a task and
  // walked after the current chain ends, so deep nesting does not grow the call stack.
  auto run = [&](Task task) {
    tasks.push_back(task);
    while (!tasks.empty()) {
      const Task t = tasks.back();
      tasks.pop_back();
      Oid oid = t.first;
      // Counts positions along this one chain only; a held chain starts again at 0 in its own
      // task.
      unsigned k = 0;
      while (oid_is_reference(oid)) {
        const KindSchema* kind = kind_by_type(oid_type(oid));
        // An identifier of a type with no records, or with an index past its list, ends the chain
        // without placing anything.
        if (kind == nullptr || oid_index(oid) >= record_count(d.objects, kind->type)) break;
        const std::size_t key = keys.base[kind->type] + oid_index(oid);
        Placement& p = w.at[key];
        if (p.placed) break;  // reached twice: the chain ends where it would loop
        // Square and holder come from the task, so every record of a held chain shares its
        // holder's square and level.
        p = {true, t.level, t.x, t.y, oid_position(oid), k++, t.holder, kDefaultEnd, kDefaultEnd};
        const Words words = record_words(d.objects, kind->type, oid_index(oid));
        if (kind->held_word >= 0) {
          const auto held = static_cast<Oid>(words[static_cast<std::size_t>(kind->held_word)]);
          if (oid_is_reference(held)) {
            tasks.push_back({held, t.level, t.x, t.y, key});
          } else {
            // The non-reference value is kept so the export can write back the exact end value
            // found.
            p.held_end = held;
          }
        }
        // Word 0 is the next link for every kind.
        oid = static_cast<Oid>(words[0]);
        if (!oid_is_reference(oid)) p.chain_end = oid;
      }
    }
  };
  // Only maps with both a descriptor and a body are walked, columns outer and rows inner; since
  // placements persist across squares, a record reached from two squares stays at the first one in
  // this order.
  for (std::size_t m = 0; m < d.maps.size() && m < d.map_bodies.size(); ++m) {
    const MapBody& body = d.map_bodies[m];
    for (unsigned x = 0; x < body.width; ++x) {
      for (unsigned y = 0; y < body.height; ++y) {
        if (!tile_has_objects(body.tile(x, y))) continue;
        if (auto first = d.first_object_on_tile(m, x, y)) run({*first, m, x, y, std::nullopt});
      }
    }
  }
  return w;
}

// Writes one Tiled custom property as an object with name, type and value; the helpers below
// differ only in the type string and the value written.
void int_prop(json::Writer& j, std::string_view name, std::int64_t value) {
  j.begin_object();
  j.key("name");
  j.string_value(name);
  j.key("type");
  j.string_value("int");
  j.key("value");
  j.int_value(value);
  j.end_object();
}

void bool_prop(json::Writer& j, std::string_view name, bool value) {
  j.begin_object();
  j.key("name");
  j.string_value(name);
  j.key("type");
  j.string_value("bool");
  j.key("value");
  j.bool_value(value);
  j.end_object();
}

void string_prop(json::Writer& j, std::string_view name, std::string_view value) {
  j.begin_object();
  j.key("name");
  j.string_value(name);
  j.key("type");
  j.string_value("string");
  j.key("value");
  j.string_value(value);
  j.end_object();
}

// Tiled object properties hold an object id, so callers pass key + 1.
void object_prop(json::Writer& j, std::string_view name, std::uint64_t id) {
  j.begin_object();
  j.key("name");
  j.string_value(name);
  j.key("type");
  j.string_value("object");
  j.key("value");
  j.uint_value(id);
  j.end_object();
}

// Each field reads the word its schema names, so every f.word must lie below words.size(); flag
// fields become true on any nonzero result.
void field_props(json::Writer& j, const std::vector<BitField>& fields, std::span<const std::uint32_t> words) {
  for (const BitField& f : fields) {
    if (f.flag) {
      bool_prop(j, f.name, f.of(words[f.word]) != 0);
    } else {
      int_prop(j, f.name, f.of(words[f.word]));
    }
  }
}

// Decimal bytes joined by commas with no spaces: {3, 17} gives "3,17", and an empty span an empty
// string.
std::string byte_list(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    if (!s.empty()) s += ',';
    s += std::to_string(b);
  }
  return s;
}

// Each word as four lower-case hex digits separated by single spaces, five characters a word:
// {0x12, 0xFFFE} gives "0012 fffe".
std::string word_list(std::span<const std::uint16_t> words) {
  std::string s;
  s.reserve(words.size() * 5);
  for (std::uint16_t w : words) s += fmt::format("{}{:04x}", s.empty() ? "" : " ", w);
  return s;
}

// Writes the keys every layer has into an object the caller has already opened; opacity is always
// 1 and the offset 0.
void layer_head(json::Writer& j, std::size_t id, std::string_view name, std::string_view type, bool visible) {
  j.key("id");
  j.uint_value(id);
  j.key("name");
  j.string_value(name);
  j.key("opacity");
  j.uint_value(1);
  j.key("type");
  j.string_value(type);
  j.key("visible");
  j.bool_value(visible);
  j.key("x");
  j.uint_value(0);
  j.key("y");
  j.uint_value(0);
}

struct Box {
  unsigned x, y, size;
};

// A placed object sits in the quarter of its square that its cell names
// (0 top left, then clockwise); an object held by another sits small in its
// holder's quarter.
Box box_of(const Placement& p, const std::vector<Placement>& all) {
  static constexpr unsigned kCellX[4] = {0, 1, 1, 0};
  static constexpr unsigned kCellY[4] = {0, 0, 1, 1};
  if (!p.holder) {
    // For square (2, 1) in cell 2 the box starts at (2S + S/2, S + S/2), S being kSquarePixels,
    // with side S/2.
    return {p.x * kSquarePixels + kCellX[p.cell & 3] * kHalf, p.y * kSquarePixels + kCellY[p.cell & 3] * kHalf, kHalf};
  }
  // The outermost holder's quarter.
  const Placement* top = &p;
  // Follows holder keys up to the record that lies on the square; the guard caps the steps at the
  // number of records.
  for (std::size_t guard = 0; top->holder && guard < all.size(); ++guard) top = &all[*top->holder];
  const unsigned qx = p.x * kSquarePixels + kCellX[top->cell & 3] * kHalf;
  const unsigned qy = p.y * kSquarePixels + kCellY[top->cell & 3] * kHalf;
  // The chain index picks one of four slots in the quarter, wrapping every four: index 5 is slot
  // 1, shifted right by a quarter square.
  const unsigned slot = p.chain_index % 4;
  return {qx + (slot & 1) * (kHalf / 2), qy + (slot >> 1) * (kHalf / 2), kHalf / 2};
}

// Placed records carry cell, chain index, holder and any non-default end values; unplaced ones
// carry their raw next and held words instead, since no walk recorded their links.
void write_object(json::Writer& j, const Dungeon& d, const Walk& w, std::size_t key, Box box) {
  const KindSchema& kind = *kind_by_type(w.type_of[key]);
  const Placement& p = w.at[key];
  const Words words = record_words(d.objects, kind.type, w.index_of[key]);
  j.begin_object();
  j.key("height");
  j.uint_value(box.size);
  j.key("id");
  j.uint_value(key + 1);
  j.key("name");
  j.string_value(fmt::format("{} {}", kind.cls, w.index_of[key]));
  j.key("properties");
  j.begin_array();
  if (p.placed) {
    int_prop(j, prop::kCell, p.cell);
    int_prop(j, prop::kChainIndex, p.chain_index);
    if (p.holder) object_prop(j, prop::kHolder, *p.holder + 1);
  }
  field_props(j, kind.fields, words);
  if (p.placed) {
    if (p.chain_end != kDefaultEnd) int_prop(j, prop::kChainEnd, p.chain_end);
    if (kind.held_word >= 0 && p.held_end != kDefaultEnd) int_prop(j, prop::kHeldEnd, p.held_end);
  } else {
    int_prop(j, prop::kRawNext, words[0]);
    if (kind.held_word >= 0) int_prop(j, prop::kRawHeld, words[static_cast<std::size_t>(kind.held_word)]);
  }
  j.end_array();
  j.key("rotation");
  j.uint_value(0);
  j.key("type");
  j.string_value(kind.cls);
  j.key("visible");
  j.bool_value(true);
  j.key("width");
  j.uint_value(box.size);
  j.key("x");
  j.uint_value(box.x);
  j.key("y");
  j.uint_value(box.y);
  j.end_object();
}

// The bytes of the tile data block that no body covers, in block order.
std::vector<std::uint8_t> filler_of(const Dungeon& d, std::span<const std::uint8_t> block) {
  std::vector<bool> covered(block.size(), false);
  for (std::size_t m = 0; m < d.maps.size() && m < d.map_bodies.size(); ++m) {
    // Each body covers map_offset up to its byte size, clipped to the block: in a 10-byte block,
    // one body at offset 2 of size 5 leaves bytes 0, 1, 7, 8 and 9 as filler.
    const std::size_t from = d.maps[m].map_offset;
    const std::size_t to = std::min(block.size(), from + d.map_bodies[m].byte_size());
    for (std::size_t i = from; i < to; ++i) covered[i] = true;
  }
  std::vector<std::uint8_t> filler;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (!covered[i]) filler.push_back(block[i]);
  }
  return filler;
}

// Writes the whole Tiled map: one group layer per level, a hidden layer of unplaced records, then
// top-level properties holding the header and the file parts the layers do not show; a non-empty
// `note` is added as one more property.
codec::ByteBuffer write_map(const Dungeon& d, const Keys& keys, const Walk& w, std::string_view note) {
  codec::ByteBuffer out;
  json::Writer j(out);
  // The map's size in squares is the farthest right and bottom edge any level reaches after its
  // shift, and at least 1.
  unsigned map_w = 1, map_h = 1;
  for (const Map& m : d.maps) {
    map_w = std::max(map_w, m.shift_x + m.width());
    map_h = std::max(map_h, m.shift_y + m.height());
  }
  const std::size_t block_start = tile_data_block_start(d.header, d.maps);
  // A raw file shorter than the computed block start gives an empty block.
  const auto block = d.raw.size() >= block_start ? d.raw.subspan(block_start) : std::span<const std::uint8_t>{};

  j.begin_object();
  j.key("compressionlevel");
  j.int_value(-1);
  j.key("height");
  j.uint_value(map_h);
  j.key("infinite");
  j.bool_value(false);
  j.key("layers");
  j.begin_array();
  std::size_t layer_id = 1;
  // Counts squares flagged as holding objects across all levels; object-list entries past that
  // count are written as the tail property.
  std::size_t flagged = 0;
  for (std::size_t m = 0; m < d.maps.size() && m < d.map_bodies.size(); ++m) {
    const Map& map = d.maps[m];
    const MapBody& body = d.map_bodies[m];
    j.begin_object();
    // Only level 0 is visible when the map opens.
    layer_head(j, layer_id++, fmt::format("level {}", m), "group", m == 0);
    j.key("offsetx");
    j.uint_value(std::size_t{map.shift_x} * kSquarePixels);
    j.key("offsety");
    j.uint_value(std::size_t{map.shift_y} * kSquarePixels);
    j.key("properties");
    j.begin_array();
    // The descriptor's seven words in the order level_fields indexes them.
    const std::array<std::uint32_t, 7> words = {map.flags_word,      map.unused_4, map.unused_5, map.map_size_word,
                                                map.num_graphs_word, map.w12,      map.w14};
    field_props(j, level_fields(), words);
    string_prop(j, prop::kLists[0], byte_list(body.allowed_creature_types));
    string_prop(j, prop::kLists[1], byte_list(body.wall_graphics));
    string_prop(j, prop::kLists[2], byte_list(body.floor_graphics));
    string_prop(j, prop::kLists[3], byte_list(body.door_decoration_graphics));
    int_prop(j, prop::kBodyOffset, map.map_offset);
    j.end_array();
    j.key("layers");
    j.begin_array();
    // The squares, row by row as Tiled stores them; tile byte b is gid b + 1.
    j.begin_object();
    j.key("data");
    j.begin_array();
    for (unsigned y = 0; y < body.height; ++y) {
      for (unsigned x = 0; x < body.width; ++x) {
        const Tile t = body.tile(x, y);
        if (tile_has_objects(t)) ++flagged;
        j.uint_value(unsigned{t} + 1);
      }
    }
    j.end_array();
    j.key("height");
    j.uint_value(body.height);
    layer_head(j, layer_id++, "squares", "tilelayer", true);
    j.key("width");
    j.uint_value(body.width);
    j.end_object();
    // The objects lying on its squares and what they hold.
    j.begin_object();
    j.key("draworder");
    j.string_value("topdown");
    layer_head(j, layer_id++, "objects", "objectgroup", true);
    j.key("objects");
    j.begin_array();
    // Every key is scanned for each level, so objects appear in key order, not walk order.
    for (std::size_t key = 0; key < keys.total; ++key) {
      if (w.at[key].placed && w.at[key].level == m) write_object(j, d, w, key, box_of(w.at[key], w.at));
    }
    j.end_array();
    j.end_object();
    j.end_array();
    j.end_object();
  }
  // Records that lie on no square, in a grid of their own.
  j.begin_object();
  j.key("draworder");
  j.string_value("index");
  layer_head(j, layer_id++, prop::kUnplacedLayer, "objectgroup", false);
  j.key("objects");
  j.begin_array();
  std::size_t n = 0;
  for (std::size_t key = 0; key < keys.total; ++key) {
    if (w.at[key].placed) continue;
    const auto at = static_cast<unsigned>(n++);
    // Unplaced records fill a grid 32 squares wide: the 40th (n = 39) goes to column 7, row 1.
    write_object(j, d, w, key, {at % 32 * kSquarePixels, at / 32 * kSquarePixels, kHalf});
  }
  j.end_array();
  j.end_object();
  j.end_array();

  j.key("nextlayerid");
  j.uint_value(layer_id);
  j.key("nextobjectid");
  // Ids run from 1 to keys.total, so the next free one is keys.total + 1.
  j.uint_value(keys.total + 1);
  j.key("orientation");
  j.string_value("orthogonal");
  j.key("properties");
  j.begin_array();
  string_prop(j, prop::kFormat, prop::kFormatValue);
  string_prop(j, prop::kByteOrder, d.byte_order == ByteOrder::Big ? "big" : "little");
  const std::array<std::uint32_t, 3> header_words = {d.header.random_seed, d.header.padding, d.header.start_party_pos};
  field_props(j, header_fields(), header_words);
  // Types 11 to 13 have no records; only their header counts are kept.
  for (unsigned t = 11; t <= 13; ++t) int_prop(j, spare_count_name(t), d.header.n_records[t]);
  string_prop(j, prop::kTextDatabase, word_list(d.text_database));
  string_prop(j, prop::kObjectListTail,
              word_list(std::span<const Oid>(d.object_list).subspan(std::min(flagged, d.object_list.size()))));
  int_prop(j, prop::kTileBlockSize, static_cast<std::int64_t>(block.size()));
  string_prop(j, prop::kTileBlockFiller, json::base64_encode(filler_of(d, block)));
  if (!note.empty()) string_prop(j, prop::kExportNote, note);
  j.end_array();
  j.key("renderorder");
  j.string_value("right-down");
  j.key("tiledversion");
  j.string_value("1.8.2");
  j.key("tileheight");
  j.uint_value(kSquarePixels);
  j.key("tilesets");
  j.begin_array();
  j.begin_object();
  j.key("firstgid");
  j.uint_value(1);
  j.key("source");
  j.string_value(kTileset);
  j.end_object();
  j.end_array();
  j.key("tilewidth");
  j.uint_value(kSquarePixels);
  j.key("type");
  j.string_value("map");
  j.key("version");
  j.string_value("1.8");
  j.key("width");
  j.uint_value(map_w);
  j.end_object();
  return out;
}

// Which section of the file holds byte `at`.
std::string_view section_at(const Dungeon& d, std::size_t at) {
  const std::size_t descriptors = FileHeader::kSize + Map::kSize * d.maps.size();
  std::size_t columns = 0;
  for (const Map& m : d.maps) columns += m.width();
  const std::size_t col_end = descriptors + 2 * columns;
  const std::size_t list_end = col_end + 2 * d.object_list.size();
  const std::size_t text_end = list_end + 2 * d.text_database.size();
  const std::size_t records_end = tile_data_block_start(d.header, d.maps);
  if (at < FileHeader::kSize) return "header";
  if (at < descriptors) return "map descriptors";
  if (at < col_end) return "columns array";
  if (at < list_end) return "object list";
  if (at < text_end) return "text database";
  if (at < records_end) return "object records";
  return "tile data block";
}

}  // namespace

// Writes the map, reads it back with import_map and compares the result with the dungeon's own
// bytes; on a failed import or any difference the map is written again carrying a note that says
// so.
MapExport export_map(const Dungeon& d) {
  const Keys keys(d.objects);
  const Walk w = walk(d, keys);
  MapExport result{write_map(d, keys, w, {}), {}};
  const std::string_view text = result.map.text();
  auto back = import_map(text);
  if (!back) {
    result.note = "the map does not convert back as it stands: " + back.error().message();
  } else {
    const codec::ByteBuffer original = d.to_bytes();
    const auto a = original.bytes();
    const auto b = back->bytes();
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) {
      // If the dungeon's bytes are a prefix of the rebuilt ones, `at` equals a.size() and the note
      // names the end of the file.
      const auto diff = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
      const auto at = static_cast<std::size_t>(diff.first - a.begin());
      result.note = fmt::format(
          "the stored derived data disagrees with what the dungeon derives (first difference at byte {}, in the {}); "
          "from-tiled writes the consistent file",
          at, at < a.size() ? section_at(d, at) : "end of the file");
    }
  }
  // The comparison ran on the map without the note; rewriting only adds the note property.
  if (!result.note.empty()) result.map = write_map(d, keys, w, result.note);
  return result;
}

// One tileset of 256 tiles, one per tile byte, laid out 16 by 16 in the image; tile id b is tile
// byte b.
codec::ByteBuffer tileset_json() {
  codec::ByteBuffer out;
  json::Writer j(out);
  j.begin_object();
  j.key("columns");
  j.uint_value(16);
  j.key("image");
  j.string_value(kTilesetImage);
  j.key("imageheight");
  j.uint_value(16 * kSquarePixels);
  j.key("imagewidth");
  j.uint_value(16 * kSquarePixels);
  j.key("margin");
  j.uint_value(0);
  j.key("name");
  j.string_value("dungeon squares");
  j.key("spacing");
  j.uint_value(0);
  j.key("tilecount");
  j.uint_value(256);
  j.key("tiledversion");
  j.string_value("1.8.2");
  j.key("tileheight");
  j.uint_value(kSquarePixels);
  j.key("tiles");
  j.begin_array();
  for (unsigned b = 0; b < 256; ++b) {
    const auto tile = static_cast<Tile>(b);
    j.begin_object();
    j.key("id");
    j.uint_value(b);
    j.key("properties");
    j.begin_array();
    // flag0 to flag3 are bits 0 to 3 of the tile byte.
    for (unsigned f = 0; f < 4; ++f) bool_prop(j, fmt::format("flag{}", f), ((b >> f) & 1) != 0);
    bool_prop(j, "hasObjects", tile_has_objects(tile));
    int_prop(j, "typeNumber", tile_type(tile));
    j.end_array();
    j.key("type");
    j.string_value(kTileTypes[tile_type(tile)]);
    j.end_object();
  }
  j.end_array();
  j.key("tilewidth");
  j.uint_value(kSquarePixels);
  j.key("type");
  j.string_value("tileset");
  j.key("version");
  j.string_value("1.8");
  j.end_object();
  return out;
}

}  // namespace zarv::dungeon::tiled
