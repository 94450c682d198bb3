/*
 * Defines the effects record as a JSON-mapped struct plus a slot table that places each field at a
 * fixed byte, with masks for the six-byte retail form and the four-byte beta form.
 */
#pragma once
// The effects record: six bytes after the champions (four in the beta).
#include <array>
#include <cstdint>

#include "codec/record.hpp"
#include "saves/layout.hpp"

namespace zarv::saves {

struct EffectsJson {
  // Stored through a Little16 slot, so the savegame's byte order is ignored for this field.
  std::uint16_t w_00 = 0;  // little-endian in every variant
  std::uint8_t b_02 = 0;
  std::uint8_t b_03 = 0;
  std::uint8_t b_04 = 0;
  std::uint8_t dummy = 0;
};
ZARV_RECORD(EffectsJson, w_00, b_02, b_03, b_04, dummy)

inline constexpr SlotTable<EffectsJson> kEffectsSlots = {{
    {"w_00", {0, SlotRule::Little16}},
    {"b_02", {2, SlotRule::Byte}},
    {"b_03", {3, SlotRule::Byte}},
    {"b_04", {4, SlotRule::Byte}},
    {"dummy", {5, SlotRule::Byte}},
}};
// Fails to compile if a slot's name does not match the field at the same position in ZARV_RECORD.
static_assert(slots_match_fields<EffectsJson>(kEffectsSlots), "every effects slot must name its field");
inline constexpr std::size_t kEffectsSize = 6;
inline constexpr std::size_t kBetaEffectsSize = 4;
// Passed with the record to the suppression decoder and encoder; the beta mask covers only the
// first four bytes.
inline constexpr std::array<std::uint8_t, kEffectsSize> kEffectsMask = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00};
inline constexpr std::array<std::uint8_t, kBetaEffectsSize> kBetaEffectsMask = {0x00, 0x00, 0x00, 0xFF};

}  // namespace zarv::saves
