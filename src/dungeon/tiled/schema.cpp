/*
 * Builds the tables that say which Tiled property holds which bits of each object record, level
 * descriptor and header, and moves record words in and out of ObjectTables. build_kinds walks
 * ObjectKinds, taking each record member's name and width, then with_raw_runs lays the named runs
 * from named_fields over those words and adds a raw field for each uncovered run not marked as
 * derived. Each table is built on first call and kept in a function-local static. record_words,
 * append_record and record_count reach the right typed list through with_object_kind.
 */
#include "dungeon/tiled/schema.hpp"

#include <fmt/format.h>

#include <boost/mp11/algorithm.hpp>

#include "codec/record.hpp"

namespace zarv::dungeon::tiled {
namespace {

// A named run of one word, bits first to last inclusive.
struct Named {
  std::string_view name;
  unsigned word;
  unsigned first;
  unsigned last;
};

// Adds, after the named fields, one raw field per run of bits that no named
// field covers in each word not in `skip` (bits given as a mask per word).
std::vector<BitField> with_raw_runs(const std::vector<Named>& named, std::span<const std::string_view> word_names,
                                    std::span<const unsigned> word_bits, std::span<const std::uint32_t> derived) {
  std::vector<BitField> fields;
  // Bits marked in derived count as covered from the start, so they get no field; derived needs
  // one mask per word, indexed the same way as word_names and word_bits.
  std::vector<std::uint32_t> covered(derived.begin(), derived.end());
  for (const Named& n : named) {
    // A named run is a flag exactly when it is a single bit.
    fields.push_back({std::string(n.name), n.word, n.first, n.last, n.first == n.last});
    for (unsigned b = n.first; b <= n.last; ++b) covered[n.word] |= 1u << b;
  }
  for (unsigned w = 0; w < word_names.size(); ++w) {
    const unsigned bits = word_bits[w];
    unsigned b = 0;
    // Finds each maximal run of uncovered bits: with 16 bits and bits 0-8 and 12-15 covered, one
    // raw field for bits 9-11 is added, named "<word> bits 9-11". A fully uncovered word takes the
    // bare word name, and a lone bit takes "<word> bit N".
    while (b < bits) {
      if ((covered[w] >> b) & 1u) {
        ++b;
        continue;
      }
      unsigned e = b;
      while (e + 1 < bits && !((covered[w] >> (e + 1)) & 1u)) ++e;
      std::string name = b == 0 && e == bits - 1 ? std::string(word_names[w])
                         : b == e                ? fmt::format("{} bit {}", word_names[w], b)
                                                 : fmt::format("{} bits {}-{}", word_names[w], b, e);
      // Raw fields are never flags, so even a one-bit raw run becomes an int property.
      fields.push_back({std::move(name), w, b, e, false});
      b = e + 1;
    }
  }
  return fields;
}

// Named bits of each kind, by word index in the record.
std::vector<Named> named_fields(unsigned type) {
  // Word indexes count the record's members in declaration order; any type without a case gets
  // only raw fields.
  switch (type) {
    case 0:
      return {{"secondDoorType", 1, 0, 0},        {"ornate", 1, 1, 4},
              {"openVertical", 1, 5, 5},          {"button", 1, 6, 6},
              {"destroyableByFireball", 1, 7, 7}, {"bashableByChopping", 1, 8, 8},
              {"buttonState", 1, 12, 12}};
    case 1:
      return {{"destX", 1, 0, 4},   {"destY", 1, 5, 9},   {"rotation", 1, 10, 11}, {"absoluteRotation", 1, 12, 12},
              {"scope", 1, 13, 14}, {"sound", 1, 15, 15}, {"destMap", 2, 8, 15}};
    case 2:
      return {{"textVisibility", 1, 0, 0}, {"textMode", 1, 1, 2}, {"textIndex", 1, 3, 15}};
    case 3:
      return {{"actuatorType", 1, 0, 6}, {"actuatorData", 1, 7, 15}, {"onceOnlyActuator", 2, 2, 2},
              {"actionType", 2, 3, 4},   {"inversion", 2, 5, 5},     {"sound", 2, 6, 6},
              {"delay", 2, 7, 10},       {"ornate", 2, 12, 15},      {"newDirection", 3, 4, 5},
              {"targetX", 3, 6, 10},     {"targetY", 3, 11, 15}};
    case 4:
      return {{"creatureType", 2, 0, 7}, {"position", 3, 0, 7}, {"hp1", 4, 0, 15},
              {"hp2", 5, 0, 15},         {"hp3", 6, 0, 15},     {"hp4", 7, 0, 15}};
    case 5:
      return {{"itemType", 1, 0, 6}, {"important", 1, 7, 7}, {"charges", 1, 10, 13}};
    case 6:
      return {{"itemType", 1, 0, 6}, {"important", 1, 7, 7}, {"charges", 1, 9, 12}};
    case 7:
      return {{"referredText", 1, 0, 9}};
    case 8:
      return {{"potionPower", 1, 0, 7}, {"potionType", 1, 8, 14}, {"visiblePower", 1, 15, 15}};
    case 9:
      return {{"isOpened", 2, 0, 0}, {"containerType", 2, 1, 2}, {"destX", 3, 0, 4}, {"destY", 3, 5, 9}};
    case 10:
      return {{"itemType", 1, 0, 6}, {"important", 1, 7, 7}, {"charges", 1, 8, 13}};
    case 14:
      return {{"range", 2, 0, 7}, {"damage", 3, 0, 7}, {"eventIndex", 4, 0, 15}};
    default:
      return {};
  }
}

constexpr std::array<std::string_view, 13> kClasses = {"door",   "teleporter", "text",   "actuator", "creature",
                                                       "weapon", "clothes",    "scroll", "potion",   "chest",
                                                       "misc",   "missile",    "cloud"};

std::vector<KindSchema> build_kinds() {
  std::vector<KindSchema> kinds;
  std::size_t k = 0;
  // Class names are taken from kClasses by position, so ObjectKinds and kClasses must list the
  // kinds in the same order.
  boost::mp11::mp_for_each<ObjectKinds>([&](auto kind) {
    using Kind = decltype(kind);
    using R = typename Kind::Record;
    KindSchema s;
    s.type = Kind::type;
    s.cls = kClasses[k++];
    boost::mp11::mp_for_each<codec::record_members<R>>([&](auto member) {
      using Field = std::remove_cvref_t<decltype(std::declval<R>().*member.pointer)>;
      s.word_names.push_back(member.name);
      // The width comes from the member's byte size, e.g. a 16-bit member gives 16 and a byte
      // gives 8.
      s.word_bits.push_back(sizeof(Field) * 8);
    });
    if constexpr (Kind::holds_objects) s.held_word = 1;
    std::vector<std::uint32_t> derived(s.word_names.size(), 0);
    // Word 0 carries the chain link, so all 16 of its bits are derived; a kind that holds objects
    // also has word 1, its held chain, marked whole.
    derived[0] = 0xFFFF;  // next_oid: the chain
    if (s.held_word >= 0) derived[static_cast<std::size_t>(s.held_word)] = 0xFFFF;
    s.fields = with_raw_runs(named_fields(s.type), s.word_names, s.word_bits, derived);
    kinds.push_back(std::move(s));
  });
  return kinds;
}

}  // namespace

const std::vector<KindSchema>& kind_schemas() {
  // Built once on first call; kind_by_type and kind_by_class search this vector linearly, and the
  // pointers they return stay valid for the rest of the program.
  static const std::vector<KindSchema> kinds = build_kinds();
  return kinds;
}

const KindSchema* kind_by_type(unsigned type) {
  for (const auto& k : kind_schemas()) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

const KindSchema* kind_by_class(std::string_view cls) {
  for (const auto& k : kind_schemas()) {
    if (k.cls == cls) return &k;
  }
  return nullptr;
}

const std::vector<BitField>& level_fields() {
  static const std::vector<BitField> fields = [] {
    constexpr std::array<unsigned, 7> bits = {16, 8, 8, 16, 16, 16, 16};
    // map_size_word's width and height, the list counts in num_graphs_word
    // and w12: derived from the squares and the lists.
    constexpr std::array<std::uint32_t, 7> derived = {0, 0, 0, 0xFFC0, 0x0F0F, 0x00FF, 0};
    const std::vector<Named> named = {
        {"useUpperPitfall", 0, 0, 0},  {"useLowerPitfall", 0, 1, 1}, {"useUpStaircase", 0, 3, 3},
        {"useDownStaircase", 0, 4, 4}, {"useTeleporter", 0, 5, 5},   {"useDoor0", 0, 7, 7},
        {"useDoor1", 0, 8, 8},         {"level", 3, 0, 5},           {"wallRandomDecorations", 4, 4, 7},
        {"difficulty", 5, 12, 15},     {"graphicsStyle", 6, 4, 7},   {"doorType0", 6, 8, 11},
        {"doorType1", 6, 12, 15}};
    return with_raw_runs(named, kLevelWords, bits, derived);
  }();
  return fields;
}

const std::vector<BitField>& header_fields() {
  static const std::vector<BitField> fields = [] {
    constexpr std::array<unsigned, 3> bits = {16, 8, 16};
    constexpr std::array<std::uint32_t, 3> derived = {0, 0, 0};
    const std::vector<Named> named = {
        {"randomGraphicsSeed", 0, 0, 15}, {"startX", 2, 0, 4}, {"startY", 2, 5, 9}, {"startDir", 2, 10, 11}};
    auto f = with_raw_runs(named, kHeaderWords, bits, derived);
    // The seed is a number, not a flag, whatever its width.
    for (auto& field : f) field.flag = field.flag && field.name != "randomGraphicsSeed";
    return f;
  }();
  return fields;
}

// Reads record `index` of `type` as its member values in declaration order, widened to 32 bits,
// with unused trailing entries left 0; index must be below record_count for that type.
Words record_words(const ObjectTables& tables, unsigned type, std::size_t index) {
  Words words{};
  with_object_kind(type, [&](auto kind) {
    using R = typename decltype(kind)::Record;
    const R& r = kind.list(tables)[index];
    std::size_t w = 0;
    // Members fill words from index 0 on, so a record may have at most kMaxWords members.
    boost::mp11::mp_for_each<codec::record_members<R>>([&](auto member) { words[w++] = r.*member.pointer; });
  });
  return words;
}

void append_record(ObjectTables& tables, unsigned type, const Words& words) {
  with_object_kind(type, [&](auto kind) {
    using R = typename decltype(kind)::Record;
    // The record starts value-initialised, and each word is cast down to its member's type, so
    // bits above the member's width are dropped: 0x1FF into a byte member gives 0xFF.
    R r{};
    std::size_t w = 0;
    boost::mp11::mp_for_each<codec::record_members<R>>([&](auto member) {
      using Field = std::remove_cvref_t<decltype(r.*member.pointer)>;
      r.*member.pointer = static_cast<Field>(words[w++]);
    });
    kind.list(tables).push_back(r);
  });
}

std::size_t record_count(const ObjectTables& tables, unsigned type) {
  std::size_t n = 0;
  with_object_kind(type, [&](auto kind) { n = kind.list(tables).size(); });
  return n;
}

// Type 11 gives "records of type 11".
std::string spare_count_name(unsigned type) { return fmt::format("records of type {}", type); }

}  // namespace zarv::dungeon::tiled
