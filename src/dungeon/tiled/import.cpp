// A Tiled map read back into a dungeon file: what the map shows is taken
// from its layers, objects and properties; everything the file derives from
// that is derived here; every edit the file cannot hold is named, one
// problem a line, and nothing is written then.
#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "dungeon/tiled/json_value.hpp"
#include "dungeon/tiled/schema.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "json/base64.hpp"

namespace zarv::dungeon::tiled {
namespace {

using Kind = Value::Kind;

// link_objects reports a kind with more objects than this, so ranks run 0 to 1023, which is what
// oid_of can place below the type bits.
constexpr std::size_t kMaxIndex = 1024;     // an identifier's 10 index bits
// Compared in link_objects with the objects of every kind plus the header's counts for types 11 to
// 13.
constexpr std::size_t kMaxRecords = 10000;  // what a file's reader accepts in all
// run reports more group layers than this; build later stores the level count in an 8-bit header
// field.
constexpr std::size_t kMaxLevels = 128;
// read_squares rejects a tile layer wider or taller than this, so width minus one and height minus
// one fit the 5-bit slots of map_size_word.
constexpr unsigned kMaxSide = 32;

// Collects every message instead of stopping at the first, so one import names all the edits the
// file cannot hold; run hands the list over only when it is not empty.
class Problems {
 public:
  void add(std::string text) { list_.push_back(std::move(text)); }
  bool empty() const { return list_.empty(); }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
};

// The properties of one layer, object or the map, each read at most once;
// what nobody read is an unknown property.
class Props {
 public:
  // A null array means the thing has no properties. An entry lacking a string name or any value is
  // reported and skipped, an entry with no usable type counts as a string, and a second entry with
  // a name already seen is reported while the first stays readable.
  Props(const Value* array, std::string where, Problems& problems) : where_(std::move(where)), problems_(problems) {
    if (array == nullptr) return;
    if (array->kind != Kind::Array) {
      problems_.add(fmt::format("{}: \"properties\" is {}, expected an array", where_, kind_name(array->kind)));
      return;
    }
    for (const Value& p : array->items) {
      const Value* name = p.find("name");
      const Value* type = p.find("type");
      const Value* value = p.find("value");
      if (name == nullptr || name->kind != Kind::String || value == nullptr) {
        problems_.add(fmt::format("{}: a property without a name or a value", where_));
        continue;
      }
      std::string t = type != nullptr && type->kind == Kind::String ? type->text : "string";
      // emplace fails on a duplicate name, leaving index_ pointing at the first entry.
      if (!index_.emplace(name->text, entries_.size()).second) {
        problems_.add(fmt::format("{}: property '{}' given twice", where_, name->text));
        continue;
      }
      entries_.push_back({name->text, std::move(t), value, false});
    }
  }

  const std::string& where() const { return where_; }

  // An integer property of `bits` bits, or `fallback` when it is absent.
  std::uint32_t integer(std::string_view name, unsigned bits, std::uint32_t fallback) {
    // Every failure below reports and returns the fallback; take has already marked the entry
    // used, so finish does not name it a second time as unknown.
    Entry* e = take(name);
    if (e == nullptr) return fallback;
    // A shift by 32 on a 32-bit value is undefined, hence the separate case. With bits 2, max is
    // 3, so a value of 4 is reported and the fallback returned.
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
    if (e->type != "int") return wrong_type(*e, "int"), fallback;
    if (!e->value->is_integer()) {
      problems_.add(fmt::format("{}: property '{}' is not a whole number", where_, name));
      return fallback;
    }
    if (e->value->number < 0 || e->value->number > max) {
      problems_.add(fmt::format("{}: property '{}' = {} is wider than its {} bits (0 to {})", where_, name,
                                e->value->number, bits, max));
      return fallback;
    }
    return static_cast<std::uint32_t>(e->value->number);
  }

  // Both the declared type and the JSON value must be boolean; a string "true" counts as a wrong
  // type.
  bool flag(std::string_view name, bool fallback) {
    Entry* e = take(name);
    if (e == nullptr) return fallback;
    if (e->type != "bool" || e->value->kind != Kind::Bool) return wrong_type(*e, "bool"), fallback;
    return e->value->boolean;
  }

  // Absent and wrong-typed both give nullopt, but only the wrong type is reported.
  std::optional<std::string> text(std::string_view name) {
    Entry* e = take(name);
    if (e == nullptr) return std::nullopt;
    if (e->type != "string" || e->value->kind != Kind::String) return wrong_type(*e, "string"), std::nullopt;
    return e->value->text;
  }

  // An object reference: the id, 0 for none.
  std::uint64_t object(std::string_view name) {
    // The value is the referenced object's id; a negative or fractional one is reported and gives
    // 0, which callers read as no reference.
    Entry* e = take(name);
    if (e == nullptr) return 0;
    if (e->type != "object" || !e->value->is_integer() || e->value->number < 0) return wrong_type(*e, "object"), 0;
    return static_cast<std::uint64_t>(e->value->number);
  }

  // Each field reads its property once: a flag as 0 or 1, any other as an integer no wider than
  // the field, an absent one as 0. put merges the value into words[f.word], so every field's word
  // must lie inside words, and fields sharing a word combine there.
  void fields(const std::vector<BitField>& fields, std::span<std::uint32_t> words) {
    for (const BitField& f : fields) {
      const std::uint32_t v = f.flag ? (flag(f.name, false) ? 1u : 0u) : integer(f.name, f.width(), 0);
      f.put(words[f.word], v);
    }
  }

  // Marks the property known without checking its type or value.
  void ignore(std::string_view name) { take(name); }

  // Every property nobody asked for.
  void finish() {
    // Must run after every read of this thing, since a property read later would already have been
    // named unknown.
    for (const Entry& e : entries_) {
      if (!e.used) problems_.add(fmt::format("{}: unknown property '{}'", where_, e.name));
    }
  }

 private:
  // Entries keep the JSON's order, so finish names unknowns in the order they were written; value
  // points into the parsed document, which must outlive the Props.
  struct Entry {
    std::string name;
    std::string type;
    const Value* value;
    bool used;
  };
  Entry* find(std::string_view name) {
    // index_ is keyed by std::string, so each lookup builds one from the view.
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &entries_[it->second];
  }
  Entry* take(std::string_view name) {
    Entry* e = find(name);
    if (e != nullptr) e->used = true;
    return e;
  }
  void wrong_type(const Entry& e, std::string_view expected) {
    problems_.add(fmt::format("{}: property '{}' is of type {}, expected {}", where_, e.name, e.type, expected));
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::string where_;
  Problems& problems_;
};

// Missing keys and keys of another kind both give the fallback, so a width written as a string
// reads as absent.
double number_or(const Value& v, std::string_view key, double fallback) {
  const Value* m = v.find(key);
  return m != nullptr && m->kind == Kind::Number ? m->number : fallback;
}

// Gives an empty string when missing or not a string, so callers cannot tell an empty name from an
// absent one.
std::string string_or(const Value& v, std::string_view key) {
  const Value* m = v.find(key);
  return m != nullptr && m->kind == Kind::String ? m->text : std::string();
}

// The squares' bytes Tiled compressed with zlib or gzip, when they inflate
// to exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> inflate_exactly(std::span<const std::uint8_t> in, bool gzip,
                                                         std::size_t size) {
  z_stream z{};
  // Window bits 15 read a zlib stream; adding 16 makes zlib expect a gzip header instead.
  if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK) return std::nullopt;
  // One byte of room more than wanted shows a stream that holds too much.
  std::vector<std::uint8_t> out(size + 1);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The whole input is inflated in one call with Z_FINISH; only a stream that ends inside the
  // buffer returns Z_STREAM_END.
  const int status = inflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  // Example: a 2 x 3 level wants 24 bytes, so out holds 25. A stream of 23 bytes ends with
  // produced 23, and one of 25 or more fills the buffer without ending; both give nullopt.
  if (status != Z_STREAM_END || produced != size) return std::nullopt;
  out.resize(size);
  return out;
}

// "7,12" -> {7, 12}; spaces allowed around the numbers.
std::optional<std::vector<std::uint8_t>> parse_bytes(std::string_view s) {
  // Numbers are decimal and unsigned, so from_chars rejects any sign. An empty or all-space string
  // yields an empty list.
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  skip();
  if (i == s.size()) return out;
  for (;;) {
    skip();
    unsigned v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // "300" or "a" fails here; so do "7,,12" and a trailing comma, since the number after the
    // comma is missing.
    if (r.ec != std::errc() || v > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(v));
    i = static_cast<std::size_t>(r.ptr - s.data());
    skip();
    if (i == s.size()) return out;
    // Anything but a comma after a number, such as "7;12", rejects the whole list.
    if (s[i] != ',') return std::nullopt;
    ++i;
  }
}

// "12ab 0000" -> {0x12ab, 0}: hexadecimal words separated by spaces.
std::optional<std::vector<std::uint16_t>> parse_words(std::string_view s) {
  // Base-16 from_chars takes no "0x" prefix, so "0x12" fails at the 'x'. Runs of spaces, leading
  // or trailing ones included, are skipped; an empty string gives an empty list.
  std::vector<std::uint16_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    unsigned v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, 16);
    if (r.ec != std::errc() || v > 0xFFFF) return std::nullopt;
    out.push_back(static_cast<std::uint16_t>(v));
    i = static_cast<std::size_t>(r.ptr - s.data());
    // A number must end at a space or at the string's end, so "12ab,0" or "12abz" is rejected
    // rather than read in part.
    if (i < s.size() && s[i] != ' ') return std::nullopt;
  }
  return out;
}

// number is the level's position in levels_ and in the written file; width and height stay 0 when
// the tile layer was missing or rejected.
struct Level {
  std::size_t number = 0;
  unsigned width = 0, height = 0;
  std::vector<Tile> tiles;  // column by column, as the file keeps them
  Map map;
  MapBody body;
  // Set only from a property that fits 16 bits; layout keeps the old tile data block only when
  // every level has one.
  std::optional<std::uint32_t> body_offset;
};

// What read_object takes from one map object until build turns it into a record; a null kind marks
// an object of unknown class, kept only so its id still resolves.
struct Object {
  std::uint64_t id = 0;
  const KindSchema* kind = nullptr;
  std::optional<std::size_t> level;  // none: the layer of records on no square
  double cx = 0, cy = 0;             // centre, in pixels
  Words words{};
  unsigned cell = 0;
  std::uint32_t chain_index = 0;
  // The id of the holding object, 0 for none.
  std::uint64_t holder = 0;
  // chain_end closes this object's chain and held_end fills the held word when it holds nothing;
  // both stay kDefaultEnd unless a property sets them.
  std::uint32_t chain_end = kDefaultEnd;
  std::uint32_t held_end = kDefaultEnd;
  // raw_next and raw_held reach the record only where build links nothing in their place.
  std::uint32_t raw_next = kDefaultEnd;
  std::uint32_t raw_held = kDefaultEnd;
  std::string where;
  // Derived.
  std::size_t index = 0;
  bool on_square = false;  // lies on a square or is held, at any depth, by what does
  // sx, sy and square_level mean something only when on_square is true.
  std::size_t sx = 0, sy = 0;
  std::size_t square_level = 0;
};

// Reads the whole map into levels_ and objects_, checks what ties them together, then builds the
// file bytes; each stage adds to problems_ rather than stopping.
class Importer {
 public:
  explicit Importer(const Value& root) : root_(root) {}

  // The order matters: map keys give the tile size and first gid the levels need, the map
  // properties set the header's counts for types 11 to 13 that link_objects adds to its total, and
  // link_objects needs every level and object read. build runs only on a map without problems, so
  // it may take each object's kind and holder as present.
  codec::Result<codec::ByteBuffer, ImportError> run() {
    if (root_.kind != Kind::Object) return fail("map: the document is not a JSON object");
    read_map_keys();
    Props props(root_.find("properties"), "map", problems_);
    const Value* layers = root_.find("layers");
    if (layers == nullptr || layers->kind != Kind::Array) {
      problems_.add("map: no \"layers\" array");
    } else {
      for (const Value& layer : layers->items) read_top_layer(layer);
    }
    if (levels_.empty()) problems_.add("map: no level (a group layer per level)");
    if (levels_.size() > kMaxLevels)
      problems_.add(fmt::format("map: {} levels, a dungeon holds at most {}", levels_.size(), kMaxLevels));
    read_dungeon_props(props);
    props.finish();
    link_objects();
    if (!problems_.empty()) return tl::unexpected(ImportError{problems_.take()});
    auto bytes = build();
    // layout and the list sizes in build can still fail, and are reported the same way.
    if (!problems_.empty()) return tl::unexpected(ImportError{problems_.take()});
    return bytes;
  }

 private:
  // Used only for a root that is not an object, where nothing else can be read.
  tl::unexpected<ImportError> fail(std::string text) {
    problems_.add(std::move(text));
    return tl::unexpected(ImportError{problems_.take()});
  }

  void read_map_keys() {
    // Both keys are checked only when present with the expected kind; a missing orientation is
    // accepted.
    if (const Value* o = root_.find("orientation"); o != nullptr && o->kind == Kind::String && o->text != "orthogonal")
      problems_.add(fmt::format("map: orientation '{}', a dungeon map is orthogonal", o->text));
    if (const Value* inf = root_.find("infinite"); inf != nullptr && inf->kind == Kind::Bool && inf->boolean)
      problems_.add("map: an infinite map; a dungeon map is finite");
    tile_w_ = number_or(root_, "tilewidth", kSquarePixels);
    tile_h_ = number_or(root_, "tileheight", kSquarePixels);
    // Written with negation so any value that is not at least 1 takes this branch; both sizes are
    // reset so later divisions by them stay meaningful.
    if (!(tile_w_ >= 1) || !(tile_h_ >= 1)) {
      problems_.add("map: tilewidth and tileheight must be at least 1");
      tile_w_ = tile_h_ = kSquarePixels;
    }
    const Value* sets = root_.find("tilesets");
    // Only the first tileset is looked at; its firstgid is subtracted from every square's gid in
    // read_squares.
    if (sets != nullptr && sets->kind == Kind::Array && !sets->items.empty()) {
      const Value* first = sets->items.front().find("firstgid");
      // The upper bound keeps the first gid clear of the four flag bits read_squares tests. An
      // absent firstgid leaves first_gid_ at 1.
      if (first != nullptr && (!first->is_integer() || first->number < 1 || first->number > 0x0FFFFFFF)) {
        problems_.add("map: the first tileset's firstgid is not a whole number from 1 to 268435455");
      } else if (first != nullptr) {
        first_gid_ = static_cast<std::uint64_t>(first->number);
      }
    }
  }

  void read_top_layer(const Value& layer) {
    // Each group becomes the next level in layer order, so moving a group layer renumbers the
    // levels.
    const std::string type = string_or(layer, "type");
    const std::string name = string_or(layer, "name");
    if (type == "group") {
      read_level(layer);
    } else if (type == "objectgroup" && name == prop::kUnplacedLayer) {
      read_objects(layer, std::nullopt);
    } else {
      problems_.add(
          fmt::format("layer '{}' ({}): a dungeon map holds one group layer per level and the object layer '{}' only",
                      name, type.empty() ? "no type" : type, prop::kUnplacedLayer));
    }
  }

  void read_level(const Value& group) {
    // number is taken before push_back, so it equals this level's index in levels_ even when the
    // level has problems.
    Level level;
    level.number = levels_.size();
    const std::string where = fmt::format("level {}", level.number);
    // Offsets are in pixels: with tiles 16 pixels wide an offsetx of 48 gives 3, while 40 gives
    // 2.5 and is reported.
    const double ox = number_or(group, "offsetx", 0) / tile_w_;
    const double oy = number_or(group, "offsety", 0) / tile_h_;
    if (std::floor(ox) != ox || std::floor(oy) != oy || ox < 0 || oy < 0 || ox > 255 || oy > 255) {
      problems_.add(fmt::format("{}: layer offset ({}, {}) pixels is not a whole number of squares from 0 to 255",
                                where, number_or(group, "offsetx", 0), number_or(group, "offsety", 0)));
    } else {
      level.map.shift_x = static_cast<std::uint8_t>(ox);
      level.map.shift_y = static_cast<std::uint8_t>(oy);
    }
    const Value* children = group.find("layers");
    const Value* squares = nullptr;
    std::vector<const Value*> object_layers;
    if (children != nullptr && children->kind == Kind::Array) {
      for (const Value& child : children->items) {
        const std::string type = string_or(child, "type");
        // Only the first tile layer is taken; a second one falls to the last branch and is
        // reported.
        if (type == "tilelayer" && squares == nullptr) {
          squares = &child;
        } else if (type == "objectgroup") {
          object_layers.push_back(&child);
        } else {
          problems_.add(fmt::format("{}: layer '{}' ({}): a level holds one tile layer and object layers only", where,
                                    string_or(child, "name"), type));
        }
      }
    }
    if (squares == nullptr) {
      problems_.add(fmt::format("{}: no tile layer of squares", where));
    } else {
      read_squares(*squares, level, where);
    }
    // A level's properties are read even when its squares failed, so all of its problems show in
    // one run.
    Props props(group.find("properties"), where, problems_);
    read_level_props(props, level);
    props.finish();
    // Pushed before its object layers are read, so levels_.size() - 1 is this level's index for
    // its objects.
    levels_.push_back(std::move(level));
    for (const Value* layer : object_layers) read_objects(*layer, levels_.size() - 1);
  }

  void read_squares(const Value& layer, Level& level, const std::string& where) {
    const double w = number_or(layer, "width", 0);
    const double h = number_or(layer, "height", 0);
    // The floor tests also reject fractional sizes such as 12.5.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || std::floor(w) != w || std::floor(h) != h) {
      problems_.add(fmt::format("{}: {} x {} squares; a level is 1 to 32 squares each way", where, w, h));
      return;
    }
    level.width = static_cast<unsigned>(w);
    level.height = static_cast<unsigned>(h);
    std::vector<std::uint64_t> gids;
    const Value* data = layer.find("data");
    const std::string encoding = string_or(layer, "encoding");
    if (data != nullptr && data->kind == Kind::Array) {
      // A non-integer or negative entry becomes 0, which the loop below reports as a square with
      // no tile.
      for (const Value& g : data->items) gids.push_back(g.is_integer() && g.number >= 0 ? std::uint64_t(g.number) : 0);
    } else if (data != nullptr && data->kind == Kind::String && encoding == "base64") {
      const std::string compression = string_or(layer, "compression");
      if (!compression.empty() && compression != "zlib" && compression != "gzip") {
        problems_.add(
            fmt::format("{}: squares compressed with {}; save the map with the CSV, Base64, zlib or gzip tile "
                        "layer format",
                        where, compression));
        return;
      }
      auto decoded = json::base64_decode(data->text);
      std::optional<std::vector<std::uint8_t>> raw;
      if (decoded) raw.emplace(decoded->begin(), decoded->end());
      if (raw && !compression.empty()) {
        // The expected size is 4 bytes a square, so a stream that inflates to more or fewer bytes
        // fails here rather than at the count check.
        raw = inflate_exactly(*raw, compression == "gzip", std::size_t{level.width} * level.height * 4);
      }
      // Uncompressed Base64 has no expected size, so only whole 4-byte gids are checked here and
      // their count below.
      if (!raw || raw->size() % 4 != 0) {
        problems_.add(fmt::format("{}: the squares' data does not decode ({}Base64, 4 bytes a square)", where,
                                  compression.empty() ? "" : compression + "-compressed "));
        return;
      }
      // Each gid is four bytes, least significant first.
      for (std::size_t i = 0; i + 3 < raw->size(); i += 4) {
        gids.push_back(std::uint64_t{(*raw)[i]} | std::uint64_t{(*raw)[i + 1]} << 8 |
                       std::uint64_t{(*raw)[i + 2]} << 16 | std::uint64_t{(*raw)[i + 3]} << 24);
      }
    } else {
      problems_.add(fmt::format("{}: the tile layer has no square data", where));
      return;
    }
    // The data runs row by row, y outer and x inner.
    if (gids.size() != std::size_t{level.width} * level.height) {
      problems_.add(
          fmt::format("{}: {} squares of data for {} x {} squares", where, gids.size(), level.width, level.height));
      return;
    }
    level.tiles.assign(gids.size(), 0);
    for (unsigned y = 0; y < level.height; ++y) {
      for (unsigned x = 0; x < level.width; ++x) {
        // Read row by row but stored column by column: with width 3 and height 2, square (1, 0) is
        // gid 1 in the data and tile 2 in level.tiles.
        const std::uint64_t gid = gids[std::size_t{y} * level.width + x];
        const std::string square = fmt::format("{} square ({}, {})", where, x, y);
        if (gid == 0) {
          problems_.add(square + ": no tile");
        } else if ((gid & 0xF0000000u) != 0) {
          problems_.add(square + ": a flipped or rotated tile; squares have no orientation");
        } else if (gid < first_gid_ || gid - first_gid_ > 255) {
          problems_.add(fmt::format("{}: tile {} is not one of the dungeon tileset's 256 squares", square, gid));
        } else {
          level.tiles[std::size_t{x} * level.height + y] = static_cast<Tile>(gid - first_gid_);
        }
      }
    }
  }

  void read_level_props(Props& props, Level& level) {
    // Seven words of level fields, each merged into the Map word of the same position below.
    std::array<std::uint32_t, 7> words{};
    props.fields(level_fields(), words);
    std::array<std::vector<std::uint8_t>*, 4> lists = {&level.body.allowed_creature_types, &level.body.wall_graphics,
                                                       &level.body.floor_graphics,
                                                       &level.body.door_decoration_graphics};
    for (std::size_t i = 0; i < 4; ++i) {
      // An absent list leaves the body's list as it was, which for a new Level is empty.
      const auto text = props.text(prop::kLists[i]);
      if (!text) continue;
      auto bytes = parse_bytes(*text);
      if (!bytes) {
        problems_.add(fmt::format("{}: property '{}' = \"{}\" is not a list of bytes 0 to 255 separated by commas",
                                  props.where(), prop::kLists[i], *text));
      } else if (bytes->size() > 15) {
        problems_.add(fmt::format("{}: property '{}' lists {} entries, at most 15", props.where(), prop::kLists[i],
                                  bytes->size()));
      } else {
        *lists[i] = std::move(*bytes);
      }
    }
    // The body's offset is kept while it still fits (see layout()).
    const std::uint32_t offset = props.integer(prop::kBodyOffset, 16, 0x10000);
    // The fallback 0x10000 is one past what 16 bits hold, so an absent or rejected property leaves
    // body_offset empty.
    if (offset <= 0xFFFF) level.body_offset = offset;
    Map& m = level.map;
    m.flags_word = static_cast<std::uint16_t>(words[0]);
    m.unused_4 = static_cast<std::uint8_t>(words[1]);
    m.unused_5 = static_cast<std::uint8_t>(words[2]);
    // A level whose squares were rejected has width 0; taking at least 1 keeps w - 1 from
    // wrapping, and the file is not written then anyway.
    const unsigned w = std::max(level.width, 1u), h = std::max(level.height, 1u);
    // Width and height minus one go to bits 6 to 10 and 11 to 15: a 32 x 20 level adds 31 << 6 |
    // 19 << 11. The field bits of words[3] are ORed in, not replaced.
    m.map_size_word = static_cast<std::uint16_t>(words[3] | (w - 1) << 6 | (h - 1) << 11);
    // Wall graphics count in the low bits, floor graphics count from bit 8: 3 walls and 2 floors
    // give 0x0203 before the field bits.
    m.num_graphs_word =
        static_cast<std::uint16_t>(words[4] | level.body.wall_graphics.size() | level.body.floor_graphics.size() << 8);
    // Door decoration count in the low bits, allowed creature types from bit 4.
    m.w12 = static_cast<std::uint16_t>(words[5] | level.body.door_decoration_graphics.size() |
                                       level.body.allowed_creature_types.size() << 4);
    m.w14 = static_cast<std::uint16_t>(words[6]);
  }

  void read_objects(const Value& layer, std::optional<std::size_t> level) {
    // A layer without "objects" is taken as empty.
    const Value* objects = layer.find("objects");
    if (objects == nullptr) return;
    if (objects->kind != Kind::Array) {
      problems_.add(fmt::format("layer '{}': \"objects\" is not an array", string_or(layer, "name")));
      return;
    }
    for (const Value& o : objects->items) read_object(o, level);
  }

  void read_object(const Value& o, std::optional<std::size_t> level) {
    Object obj;
    obj.level = level;
    const Value* id = o.find("id");
    // Ids below 1 are rejected, since 0 stands for no holder and no object reference.
    if (id == nullptr || !id->is_integer() || id->number < 1) {
      problems_.add(fmt::format("{}: an object without an id",
                                level ? fmt::format("level {}", *level) : std::string(prop::kUnplacedLayer)));
      return;
    }
    obj.id = static_cast<std::uint64_t>(id->number);
    // Tiled 1.9 names an object's class "class", 1.8 and 1.10 "type".
    std::string cls = string_or(o, "type");
    if (cls.empty()) cls = string_or(o, "class");
    obj.where = fmt::format("object {} ({})", obj.id, cls.empty() ? "no class" : cls);
    // by_id_ gets the slot the object will take in objects_, so every path after this succeeds
    // must push obj, as the unknown-class branch does.
    if (!by_id_.emplace(obj.id, objects_.size()).second) {
      problems_.add(fmt::format("{}: the id is given to two objects", obj.where));
      return;
    }
    // Reported without returning, so the object's other problems are named too.
    if (o.find("template") != nullptr) {
      problems_.add(obj.where + ": an object made from a template; detach it from the template first");
    }
    obj.kind = kind_by_class(cls);
    if (obj.kind == nullptr) {
      std::string classes;
      for (const auto& k : kind_schemas()) {
        if (!classes.empty()) classes += ", ";
        classes += k.cls;
      }
      problems_.add(fmt::format("{}: unknown class; an object is one of {}", obj.where, classes));
      // Kept with a null kind so its id still resolves in holder checks; later stages skip
      // null-kind objects.
      objects_.push_back(std::move(obj));
      return;
    }
    // A tile object stands on its bottom edge; every other shape hangs from
    // its top left corner.
    const double half_h = number_or(o, "height", 0) / 2;
    // Example: a 32 x 32 tile object at (32, 64) and a 32 x 32 rectangle at (32, 32) both have
    // their centre at (48, 48); a point has no size, so its centre is its position.
    obj.cx = number_or(o, "x", 0) + number_or(o, "width", 0) / 2;
    obj.cy = number_or(o, "y", 0) + (o.find("gid") != nullptr ? -half_h : half_h);
    Props props(o.find("properties"), obj.where, problems_);
    // The kind's bit fields are read first; the properties below are the ones every kind shares.
    props.fields(obj.kind->fields, obj.words);
    // Two bits, 0 to 3, placed at bits 14 and 15 of the identifier by oid_of.
    obj.cell = props.integer(prop::kCell, 2, 0);
    // Only orders the objects of one chain; ties fall back to the id.
    obj.chain_index = props.integer(prop::kChainIndex, 16, 0);
    obj.holder = props.object(prop::kHolder);
    obj.chain_end = end_mark(props, prop::kChainEnd);
    obj.raw_next = props.integer(prop::kRawNext, 16, kDefaultEnd);
    // Kinds with no held word leave the held properties unread, so finish names them unknown.
    if (obj.kind->held_word >= 0) {
      obj.held_end = end_mark(props, prop::kHeldEnd);
      obj.raw_held = props.integer(prop::kRawHeld, 16, kDefaultEnd);
    }
    props.finish();
    objects_.push_back(std::move(obj));
  }

  std::uint32_t end_mark(Props& props, std::string_view name) {
    // A value below kDefaultEnd is no end mark; it is reported and kDefaultEnd used instead.
    const std::uint32_t v = props.integer(name, 16, kDefaultEnd);
    if (v < kDefaultEnd) {
      problems_.add(
          fmt::format("{}: property '{}' = {} is no chain end; it is 65534 or 65535", props.where(), name, v));
      return kDefaultEnd;
    }
    return v;
  }

  void read_dungeon_props(Props& props) {
    // Accepted without any check so that finish does not name them.
    props.ignore(prop::kFormat);
    props.ignore(prop::kExportNote);
    // An absent or wrong-typed property means little-endian.
    const auto order = props.text(prop::kByteOrder).value_or("little");
    if (order == "big") {
      order_ = ByteOrder::Big;
    } else if (order != "little") {
      problems_.add(fmt::format("map: property '{}' = \"{}\"; it is \"little\" or \"big\"", prop::kByteOrder, order));
    }
    std::array<std::uint32_t, 3> words{};
    props.fields(header_fields(), words);
    header_.random_seed = static_cast<std::uint16_t>(words[0]);
    header_.padding = static_cast<std::uint8_t>(words[1]);
    header_.start_party_pos = static_cast<std::uint16_t>(words[2]);
    // Types 11 to 13 have no objects on the map, so their record counts come from properties;
    // link_objects adds them to its total.
    for (unsigned t = 11; t <= 13; ++t)
      header_.n_records[t] = static_cast<std::uint16_t>(props.integer(spare_count_name(t), 16, 0));
    // A list that fails to parse is reported and leaves the earlier, empty, list.
    auto word_prop = [&](std::string_view name, std::vector<std::uint16_t>& out) {
      const auto text = props.text(name);
      if (!text) return;
      auto parsed = parse_words(*text);
      if (!parsed) {
        problems_.add(fmt::format("map: property '{}' is not a list of hexadecimal words separated by spaces", name));
      } else {
        out = std::move(*parsed);
      }
    };
    word_prop(prop::kTextDatabase, text_);
    word_prop(prop::kObjectListTail, list_tail_);
    // 0 means no block size was given, and layout then places the bodies one after the other.
    block_size_ = props.integer(prop::kTileBlockSize, 32, 0);
    if (const auto filler = props.text(prop::kTileBlockFiller)) {
      auto bytes = json::base64_decode(*filler);
      if (!bytes) {
        problems_.add(fmt::format("map: property '{}' is not Base64", prop::kTileBlockFiller));
      } else {
        filler_.assign(bytes->begin(), bytes->end());
      }
    }
  }

  // Record indices, squares and holders.
  void link_objects() {
    // Index: the rank by id among the objects of a kind.
    std::vector<std::size_t> order(objects_.size());
    // Sorting by id keeps indices independent of layer order: a kind with ids 9, 4 and 7 gets
    // index 0 for 4, 1 for 7 and 2 for 9.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return objects_[a].id < objects_[b].id; });
    std::array<std::size_t, kObjectTypes> counts{};
    for (std::size_t i : order) {
      Object& o = objects_[i];
      // Objects of unknown class take no index and are not counted.
      if (o.kind == nullptr) continue;
      o.index = counts[o.kind->type]++;
    }
    std::size_t total = 0;
    for (const auto& k : kind_schemas()) {
      // Checked per kind after counting, so the message gives the full count.
      if (counts[k.type] > kMaxIndex) {
        problems_.add(fmt::format("map: {} objects of class {}; identifiers address at most {} of a kind",
                                  counts[k.type], k.cls, kMaxIndex));
      }
      total += counts[k.type];
    }
    // The header's counts for types 11 to 13 come from read_dungeon_props, which run calls before
    // this.
    for (unsigned t = 11; t <= 13; ++t) total += header_.n_records[t];
    if (total > kMaxRecords) {
      problems_.add(
          fmt::format("map: {} records in all (with the header's counts of types 11 to 13); a dungeon "
                      "file holds at most {}",
                      total, kMaxRecords));
    }
    // Kept for build, which sizes each kind's record table from it.
    counts_ = counts;
    // Squares of the objects on levels that no other object holds.
    for (Object& o : objects_) {
      // Held objects take their place from their holder, and objects of the unplaced layer have no
      // level, so neither gets a square here.
      if (o.kind == nullptr || o.holder != 0 || !o.level) continue;
      const Level& level = levels_[*o.level];
      // With 32-pixel tiles a centre at (48, 80) is square (1, 2); floor sends a centre at -1 to
      // square -1, which is reported.
      const double sx = std::floor(o.cx / tile_w_), sy = std::floor(o.cy / tile_h_);
      if (sx < 0 || sy < 0 || sx >= level.width || sy >= level.height) {
        problems_.add(fmt::format("{}: at ({}, {}) pixels, off the {} x {} squares of level {}", o.where, o.cx, o.cy,
                                  level.width, level.height, level.number));
        continue;
      }
      o.on_square = true;
      o.square_level = *o.level;
      o.sx = static_cast<std::size_t>(sx);
      o.sy = static_cast<std::size_t>(sy);
    }
    // Holders: each must exist, hold objects, and lead to a square without a cycle.
    for (Object& o : objects_) {
      // An object of unknown class was already reported, and its holder is not checked.
      if (o.kind == nullptr || o.holder == 0) continue;
      // holder_of reports a holder id the map lacks.
      const Object* h = holder_of(o);
      if (h == nullptr) continue;
      // A holder of unknown class was already reported and passes this test.
      if (h->kind != nullptr && h->kind->held_word < 0) {
        problems_.add(
            fmt::format("{}: property 'holder' names {}, which holds nothing (creatures, chests and "
                        "missiles hold objects)",
                        o.where, h->where));
        continue;
      }
      const Top top = top_of(o);
      // Only the outermost holder needs a level; one on a level but off its squares was reported
      // above.
      if (top.cycle) {
        problems_.add(fmt::format("{}: its holders form a cycle", o.where));
      } else if (top.object != nullptr && !top.object->level) {
        problems_.add(fmt::format("{}: held by {}, which lies on no square", o.where, top.object->where));
      }
      // A missing holder up the line is named where it is.
    }
  }

  // Where a line of holders ends: the outermost holder, none when a holder
  // up the line is missing, or a cycle. Each object's answer is kept, so
  // long lines of holders are climbed once.
  struct Top {
    const Object* object = nullptr;
    bool cycle = false;
  };
  // Marks each object climbed as on the path; meeting one on the path again means a cycle, meeting
  // one answered before reuses its answer, and every object climbed then takes the same answer.
  // For A held by B held by C, which has no holder, one call answers C for all three. start must
  // be an element of objects_, as its position comes from a pointer difference.
  Top top_of(const Object& start) {
    // Sized lazily on the first call, after every object is read; objects_ must not grow after
    // that.
    if (tops_.empty()) tops_.assign(objects_.size(), {});
    if (state_.empty()) state_.assign(objects_.size(), 0);
    std::vector<std::size_t> path;
    const Object* o = &start;
    Top found;
    for (;;) {
      const auto i = static_cast<std::size_t>(o - objects_.data());
      if (state_[i] == 2) {
        found = tops_[i];
        break;
      }
      // Example: A held by B held by A marks A, then B, then meets A again, and both get a cycle;
      // an object whose holder leads into that cycle later reads the stored answer and gets a
      // cycle too.
      if (state_[i] == 1) {
        found = {nullptr, true};
        break;
      }
      state_[i] = 1;
      path.push_back(i);
      if (o->holder == 0) {
        found = {o, false};
        break;
      }
      const Object* up = holder_of(*o, false);
      // A missing holder leaves found empty with no cycle; the message is added where that holder
      // is named.
      if (up == nullptr) break;
      o = up;
    }
    for (std::size_t i : path) {
      state_[i] = 2;
      tops_[i] = found;
    }
    return found;
  }
  // The answer for each object, valid where state_ is 2.
  std::vector<Top> tops_;
  std::vector<std::uint8_t> state_;  // 0 not seen, 1 on the path being climbed, 2 answered

  // report is false inside top_of, which would otherwise repeat the message once for each object
  // below the missing holder.
  const Object* holder_of(const Object& o, bool report = true) {
    auto it = by_id_.find(o.holder);
    if (it == by_id_.end()) {
      if (report)
        problems_.add(fmt::format("{}: property 'holder' names object {}, which the map lacks", o.where, o.holder));
      return nullptr;
    }
    return &objects_[it->second];
  }

  // Cell in bits 14 and 15, kind type from bit 10, index in bits 0 to 9: cell 2, type 3 and index
  // 5 give 32768 + 3072 + 5 = 35845. o.kind must not be null.
  Oid oid_of(const Object& o) const { return static_cast<Oid>(o.cell << 14 | o.kind->type << 10 | o.index); }

  codec::ByteBuffer build() {
    // Chains: the objects of each square, and of each holder, in chain order.
    using Chain = std::vector<const Object*>;
    // Keyed by level, x and y, so std::map visits squares in a fixed order.
    std::map<std::tuple<std::size_t, std::size_t, std::size_t>, Chain> squares;
    std::unordered_map<std::uint64_t, Chain> held;
    for (const Object& o : objects_) {
      // A held object goes into its holder's chain, never onto a square of its own.
      if (o.holder != 0) {
        held[o.holder].push_back(&o);
      } else if (o.on_square) {
        squares[{o.square_level, o.sx, o.sy}].push_back(&o);
      }
    }
    // Ties in chain_index fall back to the id, so the order is the same on every import.
    auto by_chain = [](const Object* a, const Object* b) {
      return a->chain_index != b->chain_index ? a->chain_index < b->chain_index : a->id < b->id;
    };
    // Per kind, the words of every record in index order.
    std::array<std::vector<Words>, kObjectTypes> records;
    // Every table is sized up front, so records can be filled by index in any order.
    for (const auto& k : kind_schemas()) records[k.type].resize(counts_[k.type]);
    // Word 0 of each record names the next object of its chain and the last gets its chain_end.
    // Example: two objects on one square with chain_index 0 and ids 7 and 3 sort as 3, 7; object 3
    // points at object 7, and object 7 ends the chain.
    auto link = [&](Chain& chain) {
      std::sort(chain.begin(), chain.end(), by_chain);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        const Object& o = *chain[i];
        records[o.kind->type][o.index][0] = i + 1 < chain.size() ? oid_of(*chain[i + 1]) : o.chain_end;
      }
    };
    // Raw words go in first; linking below overwrites word 0 of every object in a chain and the
    // held word of objects on a square or held, so raw values survive only for objects in no
    // chain.
    for (const Object& o : objects_) {
      Words& w = records[o.kind->type][o.index];
      // Word 0 is skipped since the next line sets it from raw_next.
      for (std::size_t i = 1; i < kMaxWords; ++i) w[i] = o.words[i];
      w[0] = o.raw_next;
      if (o.kind->held_word >= 0) w[static_cast<std::size_t>(o.kind->held_word)] = o.raw_held;
    }
    for (auto& [key, chain] : squares) link(chain);
    for (auto& [holder, chain] : held) link(chain);
    for (const Object& o : objects_) {
      // Objects of the unplaced layer that nothing holds keep their raw held word.
      if (o.kind->held_word < 0 || !(o.on_square || o.holder != 0)) continue;
      auto it = held.find(o.id);
      // Names the first object of the chain this object holds, which link has already sorted, so
      // linking must come first.
      records[o.kind->type][o.index][static_cast<std::size_t>(o.kind->held_word)] =
          it == held.end() ? o.held_end : oid_of(*it->second.front());
    }

    ObjectTables tables;
    for (const auto& k : kind_schemas()) {
      for (const Words& w : records[k.type]) append_record(tables, k.type, w);
      // The header's counts come from the same counts_ that sized the tables, so they match what
      // was appended.
      header_.n_records[k.type] = static_cast<std::uint16_t>(counts_[k.type]);
    }

    // Squares, the object list and the columns array.
    std::vector<std::uint16_t> columns;
    std::vector<Oid> object_list;
    std::vector<Map> maps;
    std::vector<MapBody> bodies;
    for (Level& level : levels_) {
      level.body.width = static_cast<std::uint8_t>(level.width);
      level.body.height = static_cast<std::uint8_t>(level.height);
      level.body.tiles = level.tiles;
      for (unsigned x = 0; x < level.width; ++x) {
        // Each column's entry is the object list position where its squares start; columns run on
        // from one level to the next.
        columns.push_back(static_cast<std::uint16_t>(object_list.size()));
        for (unsigned y = 0; y < level.height; ++y) {
          Tile& t = level.body.tiles[std::size_t{x} * level.height + y];
          auto it = squares.find({level.number, x, y});
          // A square's 0x10 bit is set when objects lie on it and cleared otherwise, whatever the
          // tile read from the map had there.
          if (it == squares.end()) {
            t = static_cast<Tile>(t & ~0x10);
          } else {
            t = static_cast<Tile>(t | 0x10);
            // Only the first object of the square's chain is listed; the rest follow through word
            // 0. A 2 x 2 level with objects on (0, 1) and (1, 0) gives columns 0 and 1 and two
            // list entries.
            object_list.push_back(oid_of(*it->second.front()));
          }
        }
      }
      maps.push_back(level.map);
      bodies.push_back(level.body);
    }
    // The tail words from the map property follow the square entries unchanged.
    object_list.insert(object_list.end(), list_tail_.begin(), list_tail_.end());
    if (object_list.size() > 0xFFFF) {
      problems_.add(fmt::format("map: {} object list entries; the file counts at most 65535", object_list.size()));
    }
    if (text_.size() > 0xFFFF) problems_.add("map: the text database passes 65535 words");

    const auto block = layout(maps, bodies);
    // A layout that could not place the bodies was reported; run returns these problems.
    if (!problems_.empty()) return {};
    header_.n_maps = static_cast<std::uint8_t>(maps.size());
    header_.text_data_size = static_cast<std::uint16_t>(text_.size());
    header_.obj_list_size = static_cast<std::uint16_t>(object_list.size());
    // The fallback layout can end past 65535 bytes while every body still starts within it, so the
    // size is capped.
    header_.map_data_size = static_cast<std::uint16_t>(std::min<std::size_t>(block.size(), 0xFFFF));
    return Dungeon::write_file(header_, maps, columns, object_list, text_, tables, bodies, block, order_);
  }

  // The tile data block: the bodies where the map says they were, with the
  // bytes between and after them, while that layout still holds the bodies
  // as they are now; else the bodies one after the other.
  std::vector<std::uint8_t> layout(std::vector<Map>& maps, const std::vector<MapBody>& bodies) {
    // The kept block holds the bodies and the filler and nothing else, so a
    // size past their sum cannot be kept (and is never allocated).
    std::size_t held = filler_.size();
    // Example: two 100-byte bodies and 10 filler bytes allow a kept block of at most 210 bytes.
    for (const MapBody& b : bodies) held += b.byte_size();
    // A block size of 0 means none was given.
    bool keep = block_size_ > 0 && block_size_ <= held;
    std::vector<int> owner;
    std::vector<std::uint8_t> block;
    if (keep) {
      block.assign(block_size_, 0);
      owner.assign(block_size_, -1);
      for (std::size_t i = 0; i < levels_.size() && keep; ++i) {
        const auto& offset = levels_[i].body_offset;
        codec::ByteBuffer body;
        body.resize(bodies[i].byte_size());
        bodies[i].write(body.data());
        // Every level needs a kept offset and a body that ends within the block; one level without
        // either drops the whole kept layout.
        if (!offset || *offset + body.size() > block.size()) {
          keep = false;
          break;
        }
        for (std::size_t b = 0; b < body.size(); ++b) {
          const std::size_t at = *offset + b;
          // Bodies may overlap only where they write the same bytes.
          if (owner[at] >= 0 && block[at] != body[b]) {
            keep = false;  // two bodies that shared bytes no longer agree on them
            break;
          }
          owner[at] = static_cast<int>(i);
          block[at] = body[b];
        }
      }
      if (keep) {
        const auto uncovered = static_cast<std::size_t>(std::count(owner.begin(), owner.end(), -1));
        // The filler must fill exactly the bytes no body covers. Example: bodies of 100 bytes at 0
        // and 110 in a 210-byte block leave 10 bytes for 10 filler bytes; if an edit makes the
        // second body 105 bytes long, 5 are left and the bodies are laid out afresh.
        keep = uncovered == filler_.size();
      }
    }
    if (keep) {
      std::size_t f = 0;
      for (std::size_t at = 0; at < block.size(); ++at) {
        // Filler bytes go into the gaps in order, its first byte into the lowest gap.
        if (owner[at] < 0) block[at] = filler_[f++];
      }
      // Each map gets its kept offset; keep holds only if every level had one.
      for (std::size_t i = 0; i < maps.size(); ++i)
        maps[i].map_offset = static_cast<std::uint16_t>(*levels_[i].body_offset);
      return block;
    }
    block.clear();
    for (std::size_t i = 0; i < maps.size(); ++i) {
      // Only each body's start must fit a 16-bit offset; the last body may end past it.
      if (block.size() > 0xFFFF) {
        problems_.add(
            fmt::format("level {}: its squares and lists would start at byte {} of the tile data, past "
                        "what the file's 16-bit offsets address",
                        i, block.size()));
        return {};
      }
      maps[i].map_offset = static_cast<std::uint16_t>(block.size());
      block.resize(block.size() + bodies[i].byte_size());
      bodies[i].write(block.data() + maps[i].map_offset);
    }
    return block;
  }

  // Borrowed; the Importer must not outlive the parsed document.
  const Value& root_;
  Problems problems_;
  // Pixels a square; object centres divided by these give their squares.
  double tile_w_ = kSquarePixels, tile_h_ = kSquarePixels;
  // The gid of the dungeon tileset's first square.
  std::uint64_t first_gid_ = 1;
  std::vector<Level> levels_;
  std::vector<Object> objects_;
  // Object id to position in objects_, for ids given once.
  std::unordered_map<std::uint64_t, std::size_t> by_id_;
  // Objects of each kind type, set by link_objects.
  std::array<std::size_t, kObjectTypes> counts_{};
  // Filled by read_dungeon_props and build, then written at the head of the file.
  FileHeader header_;
  ByteOrder order_ = ByteOrder::Little;
  std::vector<std::uint16_t> text_;
  std::vector<std::uint16_t> list_tail_;
  // Tile data block size and filler from the map properties, used only by layout.
  std::uint32_t block_size_ = 0;
  std::vector<std::uint8_t> filler_;
};

}  // namespace

// Problems joined by "; " in the order found; empty when there are none.
std::string ImportError::message() const {
  std::string text;
  for (const auto& p : problems) {
    if (!text.empty()) text += "; ";
    text += p;
  }
  return text;
}

codec::Result<codec::ByteBuffer, ImportError> import_map(std::string_view text) {
  auto root = parse_value(text);
  // A document that does not parse gives a single problem, prefixed like the map's own.
  if (!root) return tl::unexpected(ImportError{{"map: " + root.error().message()}});
  // The Importer keeps a reference to root, which lives until run returns here.
  return Importer(*root).run();
}

}  // namespace zarv::dungeon::tiled
