#include "dungeon/json/voproject.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "codec/internal_fault.hpp"
#include "codec/narrow.hpp"
#include "codec/result.hpp"
#include "json/object_run.hpp"
#include "json/record_json.hpp"
#include "json/writer.hpp"

namespace zarv::dungeon {
namespace {

using json::literals::operator""_key;

// ---- messages ---------------------------------------------------------------

struct VoprojectErrorText {
  std::string operator()(const CycleDetected& e) const {
    return fmt::format("cycle detected in OID chain at oid 0x{:04x}", e.oid);
  }
  std::string operator()(const OidPastRecords& e) const {
    return fmt::format("oid 0x{:04x} (category {}, index {}) past n_records[{}] = {}", e.oid, e.category, e.index,
                       e.category, e.count);
  }
  std::string operator()(const DanglingTileObject& e) const {
    return fmt::format("dangling tile object at map {} ({}, {}): column entry is FREE or END", e.map, e.x, e.y);
  }
};

// ---- field declarations ------------------------------------------------------
// Each field of the document is declared once: its JSON key, the member
// holding its value, and where the value comes from. The one list decodes
// the values and writes them, in the order listed.

// A field holding bits first..last of one word of its source (a record, a
// map descriptor or the file header); a bool field holds one bit.
template <class Json, class T, class Source, class Word>
struct BitsField {
  std::string_view key;
  T Json::*member;
  Word Source::*word;
  unsigned first;
  unsigned last;

  void decode(Json& value, const Source& source) const {
    const unsigned field = WordBits{first, last}.of(source.*word);
    if constexpr (std::is_same_v<T, bool>) {
      value.*member = field != 0;
    } else {
      value.*member = static_cast<T>(field);
    }
  }
};

// A field the decoder of its kind fills by a rule of its own (from the map,
// the square, or a choice between words), or a constant of the document.
template <class Json, class T>
struct DerivedField {
  std::string_view key;
  T Json::*member;

  template <class Source>
  void decode(Json&, const Source&) const {}
};

template <class Json, class T, class Source, class Word>
constexpr BitsField<Json, T, Source, Word> field(std::string_view key, T Json::*member, Word Source::*word,
                                                 unsigned first, unsigned last) {
  return {key, member, word, first, last};
}
template <class Json, class T, class Source, class Word>
constexpr BitsField<Json, T, Source, Word> field(std::string_view key, T Json::*member, Word Source::*word,
                                                 WordBits bits) {
  return {key, member, word, bits.first, bits.last};
}
template <class Json, class Source, class Word>
constexpr BitsField<Json, bool, Source, Word> flag(std::string_view key, bool Json::*member, Word Source::*word,
                                                   unsigned n) {
  return {key, member, word, n, n};
}
// The whole of a source field.
template <class Json, class T, class Source, class Word>
constexpr BitsField<Json, T, Source, Word> whole(std::string_view key, T Json::*member, Word Source::*word) {
  return {key, member, word, 0, 8 * sizeof(Word) - 1};
}
template <class Json, class T>
constexpr DerivedField<Json, T> derived(std::string_view key, T Json::*member) {
  return {key, member};
}

constexpr auto fields_of(const DoorJson*) {
  return std::tuple{
      flag("buttonState", &DoorJson::button_state, &Door::attributes, 12),
      flag("bashablebyChopping", &DoorJson::bashable_by_chopping, &Door::attributes, 8),
      flag("destroyablebyFireball", &DoorJson::destroyable_by_fireball, &Door::attributes, 7),
      flag("button", &DoorJson::button, &Door::attributes, 6),
      flag("openVertical", &DoorJson::open_vertical, &Door::attributes, 5),
      derived("doorType", &DoorJson::door_type),
      derived("doorOrnate", &DoorJson::door_ornate),
      derived("openingDir", &DoorJson::opening_dir),  // always false
  };
}

constexpr auto fields_of(const TeleporterJson*) {
  return std::tuple{
      field("destX", &TeleporterJson::dest_x, &Teleporter::attributes, 0, 4),
      field("destY", &TeleporterJson::dest_y, &Teleporter::attributes, 5, 9),
      field("destMap", &TeleporterJson::dest_map, &Teleporter::dest_map_word, 8, 15),
      field("rotation", &TeleporterJson::rotation, &Teleporter::attributes, 10, 11),
      flag("absoluteRotation", &TeleporterJson::absolute_rotation, &Teleporter::attributes, 12),
      field("scope", &TeleporterJson::scope, &Teleporter::attributes, 13, 14),
      flag("sound", &TeleporterJson::sound, &Teleporter::attributes, 15),
  };
}

constexpr auto fields_of(const TextJson*) {
  return std::tuple{
      flag("textVisibility", &TextJson::text_visibility, &Text::attributes, 0),
      field("textMode", &TextJson::text_mode, &Text::attributes, 1, 2),
      field("textIndex", &TextJson::text_index, &Text::attributes, 3, 15),
  };
}

constexpr auto fields_of(const ActuatorJson*) {
  return std::tuple{
      field("actuatorType", &ActuatorJson::actuator_type, &Actuator::data_and_type, 0, 6),
      field("actuatorData", &ActuatorJson::actuator_data, &Actuator::data_and_type, 7, 15),
      derived("activeStatus", &ActuatorJson::active_status),  // always false
      flag("onceOnlyActuator", &ActuatorJson::once_only_actuator, &Actuator::behaviour, 2),
      field("actionType", &ActuatorJson::action_type, &Actuator::behaviour, 3, 4),
      flag("inversion", &ActuatorJson::inversion, &Actuator::behaviour, 5),
      flag("sound", &ActuatorJson::sound, &Actuator::behaviour, 6),
      field("delay", &ActuatorJson::delay, &Actuator::behaviour, 7, 10),
      derived("floorOrnate", &ActuatorJson::floor_ornate),
      derived("wallOrnate", &ActuatorJson::wall_ornate),
      field("newDirection", &ActuatorJson::new_direction, &Actuator::target, 4, 5),
      field("xCoord", &ActuatorJson::x_coord, &Actuator::target, 6, 10),
      field("yCoord", &ActuatorJson::y_coord, &Actuator::target, 11, 15),
  };
}

constexpr auto fields_of(const CreatureJson*) {
  return std::tuple{
      whole("creatureType", &CreatureJson::creature_type, &Creature::creature_type),
      whole("position", &CreatureJson::position, &Creature::internal_id),
      whole("hp1", &CreatureJson::hp1, &Creature::hp),
      whole("hp2", &CreatureJson::hp2, &Creature::anim_seq),
      whole("hp3", &CreatureJson::hp3, &Creature::anim_frame),
      whole("hp4", &CreatureJson::hp4, &Creature::trigger_loc),
  };
}

// Weapons, clothes and miscellaneous items share their fields; only the bits
// of "charges" differ.
template <class Item>
constexpr auto item_fields(unsigned charges_first, unsigned charges_last) {
  return std::tuple{
      field("itemType", &ItemJson::item_type, &Item::attributes, 0, 6),
      flag("important", &ItemJson::important, &Item::attributes, 7),
      field("charges", &ItemJson::charges, &Item::attributes, charges_first, charges_last),
  };
}
constexpr auto weapon_fields() { return item_fields<Weapon>(10, 13); }
constexpr auto clothes_fields() { return item_fields<Clothes>(9, 12); }
constexpr auto misc_fields() { return item_fields<Misc>(8, 13); }
// Writing needs only the keys and members, which every item kind shares.
constexpr auto fields_of(const ItemJson*) { return weapon_fields(); }

constexpr auto fields_of(const ScrollJson*) {
  return std::tuple{field("referredText", &ScrollJson::referred_text, &Scroll::attributes, 0, 9)};
}

constexpr auto fields_of(const PotionJson*) {
  return std::tuple{
      field("potionPower", &PotionJson::potion_power, &Potion::attributes, 0, 7),
      field("potionType", &PotionJson::potion_type, &Potion::attributes, 8, 14),
      flag("visiblePower", &PotionJson::visible_power, &Potion::attributes, 15),
  };
}

constexpr auto fields_of(const ContainerJson*) {
  return std::tuple{
      flag("isOpened", &ContainerJson::is_opened, &Chest::attributes, 0),
      field("containerType", &ContainerJson::container_type, &Chest::attributes, 1, 2),
      field("destX", &ContainerJson::dest_x, &Chest::unused, 0, 4),
      field("destY", &ContainerJson::dest_y, &Chest::unused, 5, 9),
      derived("destMap", &ContainerJson::dest_map),  // always 0
  };
}

constexpr auto fields_of(const MissileJson*) { return std::tuple{}; }
constexpr auto fields_of(const CloudJson*) { return std::tuple{}; }

// The descriptor's packed words as named properties; the tile grid and its
// references come from the walk.
constexpr auto fields_of(const MapJson*) {
  return std::tuple{
      derived("tiles", &MapJson::tiles),
      derived("tileObjRefs", &MapJson::tile_obj_refs),
      flag("useTeleporter", &MapJson::use_teleporter, &Map::flags_word, 5),
      flag("useDoor0", &MapJson::use_door0, &Map::flags_word, 7),
      flag("useDoor1", &MapJson::use_door1, &Map::flags_word, 8),
      flag("useUpperPitfall", &MapJson::use_upper_pitfall, &Map::flags_word, 0),
      flag("useLowerPitfall", &MapJson::use_lower_pitfall, &Map::flags_word, 1),
      flag("useUpStaircase", &MapJson::use_up_staircase, &Map::flags_word, 3),
      flag("useDownStaircase", &MapJson::use_down_staircase, &Map::flags_word, 4),
      whole("shiftX", &MapJson::shift_x, &Map::shift_x),
      whole("shiftY", &MapJson::shift_y, &Map::shift_y),
      derived("height", &MapJson::height),
      derived("width", &MapJson::width),
      field("level", &MapJson::level, &Map::map_size_word, 0, 5),
      field("difficulty", &MapJson::difficulty, &Map::w12, 12, 15),
      field("mapGraphicsStyle", &MapJson::map_graphics_style, &Map::w14, 4, 7),
      field("wallGraphicsRandomDecorations", &MapJson::wall_graphics_random_decorations, &Map::num_graphs_word, 4, 7),
      derived("allowedCreatureTypes", &MapJson::allowed_creature_types),
  };
}

// The document's own members before its "maps" and "objs".
constexpr auto fields_of(const DungeonJson*) {
  return std::tuple{
      whole("randomGraphicsSeed", &DungeonJson::random_graphics_seed, &FileHeader::random_seed),
      field("startX", &DungeonJson::start_x, &FileHeader::start_party_pos, kStartColumn),
      field("startY", &DungeonJson::start_y, &FileHeader::start_party_pos, kStartRow),
      field("startDir", &DungeonJson::start_dir, &FileHeader::start_party_pos, kStartFacing),
      derived("startMap", &DungeonJson::start_map),  // kStartMap
  };
}

template <class Json>
constexpr auto fields_of() {
  return fields_of(static_cast<const Json*>(nullptr));
}

// The declared fields of `source`; derived fields keep their defaults.
template <class Json, class Source, class... Fields>
Json decode_fields(const Source& source, const std::tuple<Fields...>& fields) {
  Json value;
  std::apply([&](const auto&... f) { (f.decode(value, source), ...); }, fields);
  return value;
}
template <class Json, class Source>
Json decode_fields(const Source& source) {
  return decode_fields<Json>(source, fields_of<Json>());
}

// The key of field I of Json's list, rendered when the program is built.
template <class Json, std::size_t I>
consteval json::PlainKey field_key() {
  constexpr std::string_view key = std::get<I>(fields_of<Json>()).key;
  return json::plain_key<json::KeyName<key.size()>(key)>();
}

template <class Json, std::size_t... I>
void write_fields(json::Writer& w, const Json& value, std::index_sequence<I...>) {
  [[maybe_unused]] static constexpr auto fields = fields_of<Json>();
  (json::detail::write_member(w, field_key<Json, I>(), value.*std::get<I>(fields).member), ...);
}
template <class Json>
void write_fields(json::Writer& w, const Json& value) {
  write_fields(w, value, std::make_index_sequence<std::tuple_size_v<decltype(fields_of<Json>())>>());
}

// ---- record decoders ----------------------------------------------------------

// Where the chain being decoded lies: its map and the square it starts on.
struct Place {
  const Map& map;
  const MapBody& body;
  Tile tile;
};

DoorJson decode(const Door& r, const Place& place) {
  DoorJson d = decode_fields<DoorJson>(r);
  const unsigned a = r.attributes;
  // Each map offers two door kinds in its descriptor; bit 0 picks one.
  d.door_type = (a & 1u) != 0 ? WordBits{12, 15}.of(place.map.w14) : WordBits{8, 11}.of(place.map.w14);
  const unsigned ornate = WordBits{1, 4}.of(a);
  const auto& decorations = place.body.door_decoration_graphics;
  d.door_ornate = ornate < decorations.size() ? decorations[ornate] : -1;
  return d;
}

TeleporterJson decode(const Teleporter& r, const Place&) { return decode_fields<TeleporterJson>(r); }
TextJson decode(const Text& r, const Place&) { return decode_fields<TextJson>(r); }

ActuatorJson decode(const Actuator& r, const Place& place) {
  ActuatorJson act = decode_fields<ActuatorJson>(r);
  // The decoration belongs to the wall when the chain starts on a wall
  // square, to the floor otherwise.
  const int ornate = static_cast<int>(WordBits{12, 15}.of(r.behaviour));
  (tile_type(place.tile) == 0 ? act.wall_ornate : act.floor_ornate) = ornate;
  return act;
}

CreatureJson decode(const Creature& r, const Place&) { return decode_fields<CreatureJson>(r); }

ItemJson decode(const Weapon& r, const Place&) {
  ItemJson item = decode_fields<ItemJson>(r, weapon_fields());
  item.type_name = "weapon";
  return item;
}
ItemJson decode(const Clothes& r, const Place&) {
  ItemJson item = decode_fields<ItemJson>(r, clothes_fields());
  item.type_name = "cloth";
  return item;
}
ItemJson decode(const Misc& r, const Place&) {
  ItemJson item = decode_fields<ItemJson>(r, misc_fields());
  item.type_name = "miscItem";
  return item;
}

ScrollJson decode(const Scroll& r, const Place&) { return decode_fields<ScrollJson>(r); }
PotionJson decode(const Potion& r, const Place&) { return decode_fields<PotionJson>(r); }
ContainerJson decode(const Chest& r, const Place&) { return decode_fields<ContainerJson>(r); }
MissileJson decode(const Missile&, const Place&) { return {}; }
CloudJson decode(const Cloud&, const Place&) { return {}; }

// ---- writing ------------------------------------------------------------------

// Members of an element of "objs", inside the document and its "objs".
constexpr std::size_t kObjectMemberDepth = 3;

template <class Fields>
constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(fields_of<Fields>())>;

// An object's keys in the order written: its links, its kind, its fields.
template <class Fields, std::size_t... I>
constexpr auto object_keys(std::index_sequence<I...>) {
  if constexpr (kHoldsObjects<Fields>) {
    return std::array{"direction"_key, "nextObjRef"_key, "childObjRef"_key, "type"_key, field_key<Fields, I>()...};
  } else {
    return std::array{"direction"_key, "nextObjRef"_key, "type"_key, field_key<Fields, I>()...};
  }
}
template <class Fields>
constexpr std::size_t kTypeKeyIndex = kHoldsObjects<Fields> ? 3 : 2;

// The text around an object's values, rendered once per kind.
template <class Fields>
json::MemberLeads object_leads(std::string_view type) {
  static constexpr auto keys = object_keys<Fields>(std::make_index_sequence<kFieldCount<Fields>>());
  return json::MemberLeads(kObjectMemberDepth, keys, json::FixedString{kTypeKeyIndex<Fields>, type});
}

template <class Fields>
const json::MemberLeads& leads_of(const Fields&) {
  static const json::MemberLeads leads = object_leads<Fields>(Fields::kType);
  return leads;
}

template <class T>
[[gnu::always_inline]] inline void write_value(json::ObjectRun& run, T value) {
  if constexpr (std::is_same_v<T, bool>) {
    run.boolean(value);
  } else {
    run.integer(value);
  }
}

template <class Fields, std::size_t... I>
void write_field_values(json::ObjectRun& run, const Fields& fields, std::index_sequence<I...>) {
  [[maybe_unused]] static constexpr auto declared = fields_of<Fields>();
  (write_value(run, fields.*std::get<I>(declared).member), ...);
}

template <class Fields>
void write_obj(json::Writer& w, const json::MemberLeads& leads, const ObjVariant& obj, const Fields& fields) {
  json::ObjectRun run(w, leads);
  run.integer(obj.direction);
  run.integer(obj.next_obj_ref);
  if constexpr (kHoldsObjects<Fields>) run.integer(obj.child_obj_ref);
  write_field_values(run, fields, std::make_index_sequence<kFieldCount<Fields>>());
  run.finish();
}

// Items share their fields but not their kind's name; the three names the
// decoder gives have their leads ready, any other is rendered when met.
void write_item(json::Writer& w, const ObjVariant& obj, const ItemJson& item) {
  static const json::MemberLeads weapon = object_leads<ItemJson>("weapon");
  static const json::MemberLeads cloth = object_leads<ItemJson>("cloth");
  static const json::MemberLeads misc = object_leads<ItemJson>("miscItem");
  if (item.type_name == "weapon") return write_obj(w, weapon, obj, item);
  if (item.type_name == "cloth") return write_obj(w, cloth, obj, item);
  if (item.type_name == "miscItem") return write_obj(w, misc, obj, item);
  write_obj(w, object_leads<ItemJson>(item.type_name), obj, item);
}

void write_obj(json::Writer& w, const ObjVariant& obj) {
  std::visit(
      [&](const auto& fields) {
        using Fields = std::decay_t<decltype(fields)>;
        if constexpr (std::is_same_v<Fields, ItemJson>) {
          write_item(w, obj, fields);
        } else {
          write_obj(w, leads_of(fields), obj, fields);
        }
      },
      obj.fields);
}

// A generous estimate of the text's size, so the output grows at most once
// or twice: per square two hex digits and one reference line, per object
// a dozen short members.
std::size_t estimated_size(const DungeonJson& document) {
  std::size_t size = 256 + document.objs.size() * 420;
  for (const MapJson& m : document.maps) size += 700 + m.tiles.size() + m.tile_obj_refs.size() * 14;
  return size;
}

// ---- maps -----------------------------------------------------------------------

// The two upper-case hex digits of every tile byte, copied as one pair.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t b = 0; b < pairs.size(); ++b) pairs[b] = {digits[b >> 4], digits[b & 0x0F]};
  return pairs;
}();

// Map `index`, whose columns start at `first_column` of the column index.
codec::Result<MapJson, VoprojectDumpError> build_map(const Dungeon& dungeon, std::size_t index,
                                                     std::size_t first_column, DfsWalker& walker) {
  const Map& map = dungeon.maps[index];
  const MapBody& body = dungeon.map_bodies[index];
  const unsigned width = map.width();
  const unsigned height = map.height();
  const std::size_t squares = std::size_t{width} * height;
  // The body was cut by this same descriptor, so this holds for any parsed
  // dungeon; a hand-built one that breaks it is a caller's bug.
  if (body.tiles.size() < squares) throw InternalFault("map body holds fewer tiles than its descriptor");

  MapJson m = decode_fields<MapJson>(map);
  m.height = height;
  m.width = width;
  m.allowed_creature_types = body.allowed_creature_types;
  m.tile_obj_refs.assign(squares, -1);
  m.tiles.resize(2 * squares);
  char* hex = m.tiles.data();
  const std::span<const Oid> object_list = dungeon.object_list;
  for (unsigned x = 0; x < width; ++x) {
    // A column's squares that hold objects take consecutive object-list
    // entries from the one its column-index word names, so the squares are
    // counted on the way down instead of from the top for each.
    const bool indexed = first_column + x < dungeon.columns.size();
    std::size_t entry = indexed ? dungeon.columns[first_column + x] : 0;
    for (unsigned y = 0; y < height; ++y) {
      const std::size_t p = std::size_t{x} * height + y;
      const Tile t = body.tiles[p];
      std::memcpy(hex + 2 * p, kHexPairs[t].data(), 2);
      if (!tile_has_objects(t)) continue;
      const std::size_t at = entry++;
      if (!indexed || at >= object_list.size() || !oid_is_reference(object_list[at]))
        return tl::unexpected(DanglingTileObject{index, x, y});
      ZARV_TRY(position, walker.visit(object_list[at], index, t));
      m.tile_obj_refs[p] = position;
    }
  }
  return m;
}

}  // namespace

std::string VoprojectDumpError::message() const { return std::visit(VoprojectErrorText{}, value_); }

// ---- DfsWalker --------------------------------------------------------------------

DfsWalker::DfsWalker(const Dungeon& dungeon) : dungeon_(dungeon) {
  // Every record listed once is the usual dungeon; one named under several
  // corners only grows the list further.
  std::size_t records = 0;
  boost::mp11::mp_for_each<ObjectKinds>([&](auto kind) { records += kind.list(dungeon.objects).size(); });
  objs_.reserve(records);
}

codec::Result<DfsWalker::Links, VoprojectDumpError> DfsWalker::list_object(Oid oid, std::size_t map, Tile tile) {
  if (visited_.test(oid)) return tl::unexpected(CycleDetected{oid});
  visited_.set(oid);
  const unsigned category = oid_type(oid);
  const unsigned index = oid_index(oid);
  // One dispatch on the kind checks the index, decodes the record and reads
  // its links. A type without records has none to index.
  std::size_t count = 0;
  Links links;
  with_object_kind(category, [&](auto kind) {
    const auto& list = kind.list(dungeon_.objects);
    count = list.size();
    if (index >= count) return;
    const auto& record = list[index];
    ObjVariant& obj = objs_.emplace_back();
    obj.direction = oid_position(oid);
    obj.fields = dungeon::decode(record, Place{dungeon_.maps[map], dungeon_.map_bodies[map], tile});
    links.next = kind.next(record);
    if constexpr (kind.holds_objects) links.child = kind.held(record);
  });
  if (index >= count) return tl::unexpected(OidPastRecords{oid, category, index, count});
  return links;
}

codec::Result<std::int32_t, VoprojectDumpError> DfsWalker::visit(Oid oid, std::size_t map, Tile tile) {
  // Pre-order with a stack: an object's chain continuation is pushed before
  // what it holds, so everything it holds is listed first. An object's
  // position is known the moment it is listed, so its parent's reference is
  // filled then; a failure anywhere ends the export, so no half-filled
  // reference survives.
  const auto first = codec::narrow<std::int32_t>(objs_.size(), "object position");
  stack_.clear();
  stack_.push_back({oid, -1, false});
  while (!stack_.empty()) {
    const Pending pending = stack_.back();
    stack_.pop_back();
    ZARV_TRY(links, list_object(pending.oid, map, tile));
    // Each object is listed once (the visited set spans all 65,536 oids), so
    // positions always fit the document's 32-bit references.
    const auto position = codec::narrow<std::int32_t>(objs_.size() - 1, "object position");
    if (pending.parent >= 0) {
      ObjVariant& parent = objs_[static_cast<std::size_t>(pending.parent)];
      (pending.as_child ? parent.child_obj_ref : parent.next_obj_ref) = position;
    }
    if (oid_is_reference(links.next)) stack_.push_back({links.next, position, false});
    if (oid_is_reference(links.child)) stack_.push_back({links.child, position, true});
  }
  return first;
}

// ---- build and dump -----------------------------------------------------------------

codec::Result<DungeonJson, VoprojectDumpError> build(const Dungeon& dungeon) {
  DungeonJson document = decode_fields<DungeonJson>(dungeon.header);
  const std::size_t n_maps = std::min(dungeon.maps.size(), dungeon.map_bodies.size());
  document.maps.reserve(n_maps);
  DfsWalker walker(dungeon);
  std::size_t first_column = 0;
  for (std::size_t i = 0; i < n_maps; ++i) {
    ZARV_TRY(map, build_map(dungeon, i, first_column, walker));
    document.maps.push_back(std::move(map));
    first_column += dungeon.maps[i].width();
  }
  document.objs = walker.take_objs();
  return document;
}

void write_voproject(const DungeonJson& document, codec::ByteBuffer& out) {
  out.reserve(out.size() + estimated_size(document));
  json::Writer w(out);
  w.begin_object();
  write_fields(w, document);
  w.key("maps");
  w.begin_array();
  for (const MapJson& m : document.maps) {
    w.begin_object();
    write_fields(w, m);
    w.end_object();
  }
  w.end_array();
  w.key("objs");
  w.begin_array();
  for (const ObjVariant& obj : document.objs) write_obj(w, obj);
  w.end_array();
  w.end_object();
}

codec::Result<codec::ByteBuffer, VoprojectDumpError> dump_dungeon(const Dungeon& dungeon) {
  ZARV_TRY(document, build(dungeon));
  codec::ByteBuffer out;
  write_voproject(document, out);
  return out;
}

}  // namespace zarv::dungeon
