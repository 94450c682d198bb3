#pragma once
// Which property of a Tiled map holds which bits of the dungeon file: per
// object kind, per level descriptor and for the header. Every bit that the
// file does not derive lands in exactly one property: a named one where
// this project can name it, else a raw integer named after its word and
// bits ("attributes bits 9-11").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dungeon/object_tables.hpp"

namespace zarv::dungeon::tiled {

// A run of bits of one word; a flag (one named bit) is a bool property,
// everything else an int.
struct BitField {
  std::string name;
  unsigned word = 0;  // index among the record's (or descriptor's) words
  unsigned first = 0;
  unsigned last = 0;
  bool flag = false;

  unsigned width() const { return last - first + 1; }
  std::uint32_t max() const { return (std::uint32_t{1} << width()) - 1; }
  std::uint32_t of(std::uint32_t word_value) const { return (word_value >> first) & max(); }
  void put(std::uint32_t& word_value, std::uint32_t v) const { word_value |= (v & max()) << first; }
};

// A record as its words in declaration order (bytes widened).
inline constexpr std::size_t kMaxWords = 9;
using Words = std::array<std::uint32_t, kMaxWords>;

struct KindSchema {
  unsigned type = 0;
  std::string cls;  // the Tiled class: "door", "teleporter", ...
  std::vector<std::string_view> word_names;
  std::vector<unsigned> word_bits;  // 8 or 16
  int held_word = -1;               // the word starting the chain it holds, or -1
  std::vector<BitField> fields;     // named, then raw, covering every bit of every other word but next_oid
};

// The thirteen kinds in type order.
const std::vector<KindSchema>& kind_schemas();
const KindSchema* kind_by_type(unsigned type);
const KindSchema* kind_by_class(std::string_view cls);

// A level: its descriptor's words (flags_word, unused_4, unused_5,
// map_size_word, num_graphs_word, w12, w14) less the bits derived from the
// squares and lists.
inline constexpr std::array<std::string_view, 7> kLevelWords = {
    "flags_word", "unused_4", "unused_5", "map_size_word", "num_graphs_word", "w12", "w14"};
const std::vector<BitField>& level_fields();
// The header's words (random_seed, padding, start_party_pos) the map shows.
inline constexpr std::array<std::string_view, 3> kHeaderWords = {"random_seed", "padding", "start_party_pos"};
const std::vector<BitField>& header_fields();

// The words of record `index` of `type`, and a record's words written back.
Words record_words(const ObjectTables& tables, unsigned type, std::size_t index);
void append_record(ObjectTables& tables, unsigned type, const Words& words);
std::size_t record_count(const ObjectTables& tables, unsigned type);

// Names of the link properties and list properties.
namespace prop {
inline constexpr std::string_view kCell = "cell";
inline constexpr std::string_view kChainIndex = "chainIndex";
inline constexpr std::string_view kHolder = "holder";
inline constexpr std::string_view kChainEnd = "chainEnd";
inline constexpr std::string_view kHeldEnd = "heldEnd";
inline constexpr std::string_view kRawNext = "rawNextOid";
inline constexpr std::string_view kRawHeld = "rawHeldOid";
inline constexpr std::string_view kBodyOffset = "bodyOffset";
inline constexpr std::array<std::string_view, 4> kLists = {"allowedCreatureTypes", "wallGraphics", "floorGraphics",
                                                           "doorDecorations"};
inline constexpr std::string_view kByteOrder = "byteOrder";
inline constexpr std::string_view kTextDatabase = "textDatabase";
inline constexpr std::string_view kObjectListTail = "objectListTail";
inline constexpr std::string_view kTileBlockSize = "tileBlockSize";
inline constexpr std::string_view kTileBlockFiller = "tileBlockFiller";
inline constexpr std::string_view kExportNote = "exportNote";
inline constexpr std::string_view kFormat = "zarvFormat";
inline constexpr std::string_view kFormatValue = "zarv-dungeon-tiled 1";
inline constexpr std::string_view kUnplacedLayer = "records on no square";
}  // namespace prop

// "records of type 11" to 13: counts the header keeps for types without records.
std::string spare_count_name(unsigned type);

// The chain terminator stored when nothing else is said.
inline constexpr std::uint32_t kDefaultEnd = 0xFFFE;

// Tile type names, by bits 5 to 7 of the tile byte.
inline constexpr std::array<std::string_view, 8> kTileTypes = {"wall", "floor",      "pit",    "stairs",
                                                               "door", "teleporter", "type 6", "type 7"};

}  // namespace zarv::dungeon::tiled
