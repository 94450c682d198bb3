#pragma once
// Fixed layouts of the gameplay records. Their fields do not all follow the
// savegame's byte order: some are always little-endian, some are 24-bit
// values in a 32-bit slot, one is a 9-bit count spread over two bytes. A
// layout is declared once as the record's fields (ZARV_RECORD, which also
// gives their JSON names) plus one FieldSlot per field in declaration order,
// naming the field it holds; a static_assert beside each table holds the
// names equal to the record's fields, so a slot moved out of place does not
// compile. The generic reader and writer below walk both together.
#include <array>
#include <boost/mp11/algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "codec/record.hpp"

namespace zarv::saves {

using codec::ByteOrder;

enum class SlotRule : std::uint8_t {
  Byte,
  Save16,  // 16-bit value in the savegame's byte order
  Save24,  // 24-bit value in the savegame's byte order; the slot's fourth byte is not part of it
  Save32,
  Little16,  // little-endian in every variant
  Little32,
  // 9 bits: little-endian byte o + 256 x bit 0 of byte o+1; big-endian
  // 2 x byte o + bit 0 of byte o+1. The other bits of byte o+1 are 0.
  Count9,
  LowByteOfSave16,  // one byte of a 16-bit value in the savegame's byte order
  HighByteOfSave16,
};

struct Slot {
  std::uint8_t offset = 0;
  SlotRule rule = SlotRule::Byte;
};

// A slot and the name of the record field it holds.
struct FieldSlot {
  std::string_view field;
  Slot slot;
};

inline std::uint32_t read_slot(const std::uint8_t* record, Slot slot, ByteOrder order) {
  const std::uint8_t* p = record + slot.offset;
  const bool big = order == ByteOrder::Big;
  switch (slot.rule) {
    case SlotRule::Byte:
      return p[0];
    case SlotRule::Save16:
      return codec::load<std::uint16_t>(p, order);
    case SlotRule::Save24:
      return big ? (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2])
                 : (std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
    case SlotRule::Save32:
      return codec::load<std::uint32_t>(p, order);
    case SlotRule::Little16:
      return codec::load<std::uint16_t>(p, ByteOrder::Little);
    case SlotRule::Little32:
      return codec::load<std::uint32_t>(p, ByteOrder::Little);
    case SlotRule::Count9:
      return big ? 2u * p[0] + (p[1] & 1u) : p[0] + 256u * (p[1] & 1u);
    case SlotRule::LowByteOfSave16:
      return big ? p[1] : p[0];
    case SlotRule::HighByteOfSave16:
      return big ? p[0] : p[1];
  }
  return 0;
}

// Writes `value` into its slot; bits beyond the slot's width are dropped.
inline void write_slot(std::uint8_t* record, Slot slot, ByteOrder order, std::uint32_t value) {
  std::uint8_t* p = record + slot.offset;
  const bool big = order == ByteOrder::Big;
  const auto byte = [](std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  switch (slot.rule) {
    case SlotRule::Byte:
      p[0] = byte(value);
      return;
    case SlotRule::Save16:
      codec::store<std::uint16_t>(p, static_cast<std::uint16_t>(value), order);
      return;
    case SlotRule::Save24:
      p[big ? 2 : 0] = byte(value);
      p[1] = byte(value >> 8);
      p[big ? 0 : 2] = byte(value >> 16);
      return;
    case SlotRule::Save32:
      codec::store<std::uint32_t>(p, value, order);
      return;
    case SlotRule::Little16:
      codec::store<std::uint16_t>(p, static_cast<std::uint16_t>(value), ByteOrder::Little);
      return;
    case SlotRule::Little32:
      codec::store<std::uint32_t>(p, value, ByteOrder::Little);
      return;
    case SlotRule::Count9:
      p[0] = byte(big ? value >> 1 : value);
      p[1] = static_cast<std::uint8_t>(big ? value & 1u : (value >> 8) & 1u);
      return;
    case SlotRule::LowByteOfSave16:
      p[big ? 1 : 0] = byte(value);
      return;
    case SlotRule::HighByteOfSave16:
      p[big ? 0 : 1] = byte(value);
      return;
  }
}

template <codec::Record T>
inline constexpr std::size_t field_count = boost::mp11::mp_size<codec::record_members<T>>::value;

template <codec::Record T>
using SlotTable = std::array<FieldSlot, field_count<T>>;

// True when every slot names the field of T at its own position.
template <codec::Record T>
constexpr bool slots_match_fields(const SlotTable<T>& slots) {
  bool match = true;
  std::size_t i = 0;
  boost::mp11::mp_for_each<codec::record_members<T>>(
      [&](auto member) { match = match && slots[i++].field == std::string_view(member.name); });
  return match;
}

// Reads every field of T from its slot.
template <codec::Record T>
T read_slots(const std::uint8_t* record, ByteOrder order, const SlotTable<T>& slots) {
  T out{};
  std::size_t i = 0;
  boost::mp11::mp_for_each<codec::record_members<T>>([&](auto member) {
    using Field = std::remove_cvref_t<decltype(out.*member.pointer)>;
    out.*member.pointer = static_cast<Field>(read_slot(record, slots[i++].slot, order));
  });
  return out;
}

// Writes every field of T into its slot; bytes no slot covers stay as they are.
template <codec::Record T>
void write_slots(std::uint8_t* record, ByteOrder order, const SlotTable<T>& slots, const T& in) {
  std::size_t i = 0;
  boost::mp11::mp_for_each<codec::record_members<T>>(
      [&](auto member) { write_slot(record, slots[i++].slot, order, static_cast<std::uint32_t>(in.*member.pointer)); });
}

// Masks are written as runs: bytes first..last hold `pattern` repeated
// (a pattern of one byte for a plain run).
struct MaskRun {
  std::size_t first = 0;
  std::size_t last = 0;
  std::array<std::uint8_t, 4> pattern{};
  std::size_t period = 1;
};
constexpr MaskRun run(std::size_t first, std::size_t last, std::uint8_t value) { return {first, last, {value}, 1}; }
constexpr MaskRun at(std::size_t index, std::uint8_t value) { return {index, index, {value}, 1}; }
constexpr MaskRun repeat(std::size_t first, std::size_t last, std::array<std::uint8_t, 4> pattern) {
  return {first, last, pattern, 4};
}

// Bytes no run names are 0.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> build_mask(std::initializer_list<MaskRun> runs) {
  std::array<std::uint8_t, N> mask{};
  for (const MaskRun& r : runs) {
    for (std::size_t i = r.first; i <= r.last; ++i) mask[i] = r.pattern[(i - r.first) % r.period];
  }
  return mask;
}

}  // namespace zarv::saves
