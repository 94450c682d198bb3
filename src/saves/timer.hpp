#pragma once
// A timer: a 12-byte record per active timer, after the effects record.
#include <array>
#include <cstdint>

#include "codec/record.hpp"
#include "saves/layout.hpp"

namespace zarv::saves {

// The timer's values as the document shows them: w_00 as a number, the two
// 16-bit values as their low and high bytes whatever the byte order.
struct TimerJson {
  std::uint16_t w_00 = 0;
  std::uint8_t dummy2 = 0;
  std::uint8_t b_03 = 0;
  std::uint8_t ttype = 0;
  std::uint8_t actor = 0;
  std::uint8_t val_a_lo = 0;
  std::uint8_t val_a_hi = 0;
  std::uint8_t val_b_lo = 0;
  std::uint8_t val_b_hi = 0;
  std::uint8_t dummy_a_lo = 0;
  std::uint8_t dummy_a_hi = 0;
};
ZARV_RECORD(TimerJson, w_00, dummy2, b_03, ttype, actor, val_a_lo, val_a_hi, val_b_lo, val_b_hi, dummy_a_lo, dummy_a_hi)

inline constexpr SlotTable<TimerJson> kTimerSlots = {{
    {"w_00", {0, SlotRule::Save16}},
    {"dummy2", {2, SlotRule::Byte}},
    {"b_03", {3, SlotRule::Byte}},
    {"ttype", {4, SlotRule::Byte}},
    {"actor", {5, SlotRule::Byte}},
    {"val_a_lo", {6, SlotRule::LowByteOfSave16}},
    {"val_a_hi", {6, SlotRule::HighByteOfSave16}},
    {"val_b_lo", {8, SlotRule::LowByteOfSave16}},
    {"val_b_hi", {8, SlotRule::HighByteOfSave16}},
    {"dummy_a_lo", {10, SlotRule::Byte}},
    {"dummy_a_hi", {11, SlotRule::Byte}},
}};
static_assert(slots_match_fields<TimerJson>(kTimerSlots), "every timer slot must name its field");
inline constexpr std::size_t kTimerSize = 12;
// The last two bytes are never stored.
inline constexpr std::array<std::uint8_t, kTimerSize> kTimerMask = {0xFF, 0xFF, 0xFF, 0x3F, 0x7F, 0xFF,
                                                                    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};

struct Timer {
  ByteOrder order = ByteOrder::Little;
  TimerJson values;

  std::array<std::uint8_t, kTimerSize> as_bytes() const {
    std::array<std::uint8_t, kTimerSize> bytes{};
    write_slots(bytes.data(), order, kTimerSlots, values);
    return bytes;
  }
  static Timer from_bytes(const std::uint8_t* bytes, ByteOrder order) {
    return {order, read_slots<TimerJson>(bytes, order, kTimerSlots)};
  }
};

}  // namespace zarv::saves
