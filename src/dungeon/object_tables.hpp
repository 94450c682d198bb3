#pragma once
#include <algorithm>
#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/record.hpp"
#include "codec/result.hpp"
#include "dungeon/header.hpp"
#include "dungeon/records/actuator.hpp"
#include "dungeon/records/chest.hpp"
#include "dungeon/records/creature.hpp"
#include "dungeon/records/linked_word.hpp"
#include "dungeon/records/missile.hpp"
#include "dungeon/records/teleporter.hpp"

namespace zarv::dungeon {

// The thirteen per-type record lists, in type-number order. A record's
// position in its list is the index part of the identifiers naming it.
struct ObjectTables {
  std::vector<Door> doors;
  std::vector<Teleporter> teleporters;
  std::vector<Text> texts;
  std::vector<Actuator> actuators;
  std::vector<Creature> creatures;
  std::vector<Weapon> weapons;
  std::vector<Clothes> clothes;
  std::vector<Scroll> scrolls;
  std::vector<Potion> potions;
  std::vector<Chest> chests;
  std::vector<Misc> misc;
  std::vector<Missile> missiles;
  std::vector<Cloud> clouds;

  // Reads the per-type records block: counts[type] records of each kind in
  // type order. The block handed in is exactly per_type_records_size long,
  // so a read past its end means the caller cut it wrong.
  static codec::Result<ObjectTables, codec::RecordError> parse(std::span<const std::uint8_t> block,
                                                               const std::array<std::uint16_t, 16>& counts,
                                                               ByteOrder order);

  // Appends every record of every list (not the header's counts) in type order.
  void write(codec::ByteBuffer& out, ByteOrder order) const;
};
ZARV_RECORD(ObjectTables, doors, teleporters, texts, actuators, creatures, weapons, clothes, scrolls, potions, chests,
            misc, missiles, clouds)

// ---- the object kinds ---------------------------------------------------------

// An identifier's type field has 4 bits.
inline constexpr unsigned kObjectTypes = 16;

// One kind of object: its type number, its record (whose name is the kind's
// name) and size in the file, its list in ObjectTables, and the field of its
// record that starts the chain of objects it holds, for the kinds that hold
// any. Every kind carries the next object of its own chain in `next_oid`.
template <unsigned Type, class R, std::size_t Size, auto List, auto Held = nullptr>
struct ObjectKind {
  using Record = R;
  static constexpr unsigned type = Type;
  static constexpr std::string_view name = codec::record_info<R>().name;
  static constexpr std::size_t record_size = Size;
  static_assert(codec::binary_size<R>() == Size, "the record's layout disagrees with the kind's size");
  static_assert(Type < kObjectTypes);
  static constexpr bool holds_objects = !std::is_null_pointer_v<decltype(Held)>;

  static const std::vector<R>& list(const ObjectTables& tables) { return tables.*List; }
  static std::vector<R>& list(ObjectTables& tables) { return tables.*List; }
  static std::uint16_t next(const R& record) { return record.next_oid; }
  // The first object held; only for kinds that hold objects.
  static std::uint16_t held(const R& record) requires holds_objects { return record.*Held; }
};

// Every kind with records, in type-number order (the order of the records
// block). Types 11 to 13 have no records in the file.
using ObjectKinds = boost::mp11::mp_list<
    ObjectKind<0, Door, 4, &ObjectTables::doors>, ObjectKind<1, Teleporter, 6, &ObjectTables::teleporters>,
    ObjectKind<2, Text, 4, &ObjectTables::texts>, ObjectKind<3, Actuator, 8, &ObjectTables::actuators>,
    ObjectKind<4, Creature, 16, &ObjectTables::creatures, &Creature::next_possession_oid>,
    ObjectKind<5, Weapon, 4, &ObjectTables::weapons>, ObjectKind<6, Clothes, 4, &ObjectTables::clothes>,
    ObjectKind<7, Scroll, 4, &ObjectTables::scrolls>, ObjectKind<8, Potion, 4, &ObjectTables::potions>,
    ObjectKind<9, Chest, 8, &ObjectTables::chests, &Chest::next_contained_oid>,
    ObjectKind<10, Misc, 4, &ObjectTables::misc>,
    ObjectKind<14, Missile, 8, &ObjectTables::missiles, &Missile::projectile_object>,
    ObjectKind<15, Cloud, 4, &ObjectTables::clouds>>;

namespace detail {

template <unsigned Type>
struct kind_has_type {
  template <class Kind>
  using fn = std::bool_constant<Kind::type == Type>;
};

template <unsigned Type>
struct kind_of_type {
  static constexpr std::size_t at = boost::mp11::mp_find_if_q<ObjectKinds, kind_has_type<Type>>::value;
  // Not found is one past the end, where the void stands.
  using type = boost::mp11::mp_at_c<boost::mp11::mp_push_back<ObjectKinds, void>, at>;
};

}  // namespace detail

// The kind of type number Type, or void for a type without records.
template <unsigned Type>
using object_kind_t = typename detail::kind_of_type<Type>::type;

// Calls `f(Kind{})` for the kind of type number `type` and returns true, or
// returns false when that type has no records.
template <class F>
bool with_object_kind(unsigned type, F&& f) {
  if (type >= kObjectTypes) return false;
  return boost::mp11::mp_with_index<kObjectTypes>(type, [&](auto t) {
    using Kind = object_kind_t<decltype(t)::value>;
    if constexpr (std::is_void_v<Kind>) {
      return false;
    } else {
      f(Kind{});
      return true;
    }
  });
}

// Record size in bytes of each object type 0 to 15; 0 for the types without
// records.
inline constexpr std::array<unsigned, kObjectTypes> kRecordSizes = [] {
  std::array<unsigned, kObjectTypes> sizes{};
  boost::mp11::mp_for_each<ObjectKinds>([&](auto kind) { sizes[kind.type] = kind.record_size; });
  return sizes;
}();

// Size of the per-type records block the header's counts describe.
std::size_t per_type_records_size(const FileHeader& header);

}  // namespace zarv::dungeon
