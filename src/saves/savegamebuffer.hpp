#pragma once
// The save-game buffer: the party's position, the clocks and the weather,
// 60 bytes at the start of the gameplay bit stream (56 in the beta).
#include <array>
#include <cstdint>
#include <span>

#include "codec/record.hpp"
#include "codec/result.hpp"
#include "saves/layout.hpp"
#include "saves/suppression.hpp"

namespace zarv::saves {

// The buffer's values, under the names the savegame document uses.
struct SgbJson {
  std::uint32_t game_tick = 0;
  std::uint32_t random_seed = 0;
  std::uint16_t heros_in_party_raw = 0;  // the low three bits count the champions
  std::uint16_t player_x = 0;
  std::uint16_t player_y = 0;
  std::uint16_t player_dir = 0;
  std::uint16_t player_map = 0;
  std::uint16_t active_hero_idx = 0;
  std::uint16_t timer_count_raw = 0;  // the low nine bits count the timers
  std::uint32_t last_creature_tick = 0;
  std::uint32_t last_action_tick = 0;
  std::uint16_t move_accum = 0;
  std::uint16_t move_pending = 0;
  std::uint16_t move_dir = 0;
  std::uint32_t unused_24 = 0;
  std::uint16_t weather_packed = 0;
  std::uint32_t weather_data = 0;
  std::uint8_t rain_ambient = 0;
  std::uint8_t rain_direction = 0;
  std::uint8_t rain_strength = 0;
  std::uint8_t rain_sky_level = 0;
  std::uint8_t rain_ground_level = 0;
  std::uint8_t rain_multiplier = 0;
  std::uint16_t rain_storm_ctrl = 0;
  std::uint8_t rain_param_3 = 0;
  std::uint8_t rain_param_2 = 0;
  std::uint32_t rain_next_special = 0;
};
ZARV_RECORD(SgbJson, game_tick, random_seed, heros_in_party_raw, player_x, player_y, player_dir, player_map,
            active_hero_idx, timer_count_raw, last_creature_tick, last_action_tick, move_accum, move_pending, move_dir,
            unused_24, weather_packed, weather_data, rain_ambient, rain_direction, rain_strength, rain_sky_level,
            rain_ground_level, rain_multiplier, rain_storm_ctrl, rain_param_3, rain_param_2, rain_next_special)

// Where each field of SgbJson lives in the 60 stored bytes; bytes 3, 6, 7,
// 29 and 59 belong to no field and are written 0.
inline constexpr SlotTable<SgbJson> kSgbSlots = {{
    {"game_tick", {0, SlotRule::Save24}},
    {"random_seed", {4, SlotRule::Save16}},
    {"heros_in_party_raw", {8, SlotRule::Little16}},
    {"player_x", {10, SlotRule::Little16}},
    {"player_y", {12, SlotRule::Little16}},
    {"player_dir", {14, SlotRule::Little16}},
    {"player_map", {16, SlotRule::Little16}},
    {"active_hero_idx", {18, SlotRule::Little16}},
    {"timer_count_raw", {20, SlotRule::Count9}},
    {"last_creature_tick", {22, SlotRule::Save32}},
    {"last_action_tick", {26, SlotRule::Save24}},
    {"move_accum", {30, SlotRule::Little16}},
    {"move_pending", {32, SlotRule::Little16}},
    {"move_dir", {34, SlotRule::Little16}},
    {"unused_24", {36, SlotRule::Little32}},
    {"weather_packed", {40, SlotRule::Little16}},
    {"weather_data", {42, SlotRule::Little32}},
    {"rain_ambient", {46, SlotRule::Byte}},
    {"rain_direction", {47, SlotRule::Byte}},
    {"rain_strength", {48, SlotRule::Byte}},
    {"rain_sky_level", {49, SlotRule::Byte}},
    {"rain_ground_level", {50, SlotRule::Byte}},
    {"rain_multiplier", {51, SlotRule::Byte}},
    {"rain_storm_ctrl", {52, SlotRule::Little16}},
    {"rain_param_3", {54, SlotRule::Byte}},
    {"rain_param_2", {55, SlotRule::Byte}},
    {"rain_next_special", {56, SlotRule::Save24}},
}};
static_assert(slots_match_fields<SgbJson>(kSgbSlots), "every buffer slot must name its field");

inline constexpr std::size_t kSgbSize = 60;
inline constexpr std::size_t kBetaSgbSize = 56;

// The bits of each byte that the retail formats store.
inline constexpr std::array<std::uint8_t, kSgbSize> kRetailSgbMask = {
    0xFF, 0xFF, 0xFF, 0x00,              // game_tick
    0xFF, 0xFF, 0x00, 0x00,              // random_seed
    0x07, 0x00, 0x1F, 0x00, 0x1F, 0x00,  // heros_in_party_raw, player_x, player_y
    0x03, 0x00, 0x3F, 0x00, 0x03, 0x00,  // player_dir, player_map, active_hero_idx
    0xFF, 0x01,                          // timer_count_raw
    0xFF, 0xFF, 0xFF, 0xFF,              // last_creature_tick
    0xFF, 0xFF, 0xFF, 0x00,              // last_action_tick
    0x07, 0x00, 0x07, 0x00, 0x03, 0x00,  // move_accum, move_pending, move_dir
    0x01, 0x00, 0x00, 0x00,              // unused_24
    0xFF, 0x00,                          // weather_packed
    0x01, 0x00, 0x00, 0x00,              // weather_data
    0x01, 0x03, 0xFF, 0xFF, 0xFF, 0x03,  // rain_ambient .. rain_multiplier
    0xFF, 0x00,                          // rain_storm_ctrl
    0x1F, 0x03,                          // rain_param_3, rain_param_2
    0xFF, 0xFF, 0xFF, 0x00,              // rain_next_special
};

// The beta stores 56 bytes; it shares the retail mask up to byte 37.
inline constexpr std::array<std::uint8_t, kBetaSgbSize> kBetaSgbMask = [] {
  std::array<std::uint8_t, kBetaSgbSize> mask{};
  for (std::size_t i = 0; i < 38; ++i) mask[i] = kRetailSgbMask[i];
  const std::array<std::uint8_t, 18> tail = {0xFF, 0x00, 0x01, 0x00, 0x01, 0x03, 0xFF, 0xFF, 0xFF,
                                             0x03, 0xFF, 0x00, 0x1F, 0x03, 0xFF, 0xFF, 0xFF, 0x00};
  for (std::size_t i = 0; i < tail.size(); ++i) mask[38 + i] = tail[i];
  return mask;
}();

struct SaveGameBuffer {
  SgbJson values;
  ByteOrder order = ByteOrder::Little;  // the order it was read in and is written in

  // From the 60 decoded bytes; another length is SizeMismatch (expected 60).
  static codec::Result<SaveGameBuffer, SuppressionError> from_decoded_bytes(std::span<const std::uint8_t> bytes,
                                                                            ByteOrder order);
  // The 60 stored bytes in the buffer's own order; fields wider than their
  // slot keep only the slot's bits.
  std::array<std::uint8_t, kSgbSize> as_bytes() const;
};

}  // namespace zarv::saves
