/*
 * Declares the fixed-size champion record, three byte masks for it (DOS, Macintosh and beta), and
 * a table of named 16-bit stats with an offset for each layout. A Champion holds the raw bytes
 * with a byte order, and that order alone picks which offset a stat is read or written at.
 * champion_mask picks the mask that the gameplay decoder and encoder pass along with each record.
 */
#pragma once
// A champion: one 263-byte record, kept as bytes. The document names some of
// its values, which lie at different offsets in the Macintosh release.
#include <array>
#include <cstdint>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "saves/layout.hpp"

namespace zarv::saves {

inline constexpr std::size_t kChampionSize = 263;
using ChampionMask = std::array<std::uint8_t, kChampionSize>;

// Built at compile time by build_mask, so any byte not covered by a run is 0 in the mask; the beta
// and Macintosh tables below are built the same way.
inline constexpr ChampionMask kDosChampionMask = build_mask<kChampionSize>({
    run(0, 6, 0x7F),
    run(8, 26, 0x7F),
    run(28, 29, 0x03),
    at(30, 0x07),
    run(32, 33, 0x3F),
    run(34, 37, 0x7F),
    at(40, 0x03),
    run(41, 44, 0xFF),
    at(50, 0x12),
    at(52, 0x3F),
    at(54, 0xFF),
    at(55, 0x03),
    at(56, 0xFF),
    at(57, 0x03),
    at(58, 0xFF),
    at(59, 0x3F),
    at(60, 0xFF),
    at(61, 0x3F),
    at(62, 0xFF),
    at(63, 0x03),
    at(64, 0xFF),
    at(65, 0x03),
    run(66, 71, 0xFF),
    run(74, 94, 0xFF),
    repeat(95, 174, {0xE0, 0xFF, 0xFF, 0x1F}),
    at(257, 0x3F),
    at(258, 0x0F),
});

inline constexpr ChampionMask kMacChampionMask = build_mask<kChampionSize>({
    run(0, 6, 0x7F),   run(8, 26, 0x7F),  run(28, 29, 0x03), at(30, 0x07),
    run(32, 33, 0x3F), run(34, 37, 0x7F), at(40, 0x03),      run(41, 44, 0xFF),
    at(49, 0x12),      at(51, 0x3F),      at(52, 0x03),      at(53, 0xFF),
    at(54, 0x03),      at(55, 0xFF),      at(56, 0x3F),      at(57, 0xFF),
    at(58, 0x3F),      at(59, 0xFF),      at(60, 0x03),      at(61, 0xFF),
    at(62, 0x03),      run(63, 69, 0xFF), run(72, 92, 0xFF), repeat(94, 173, {0x1F, 0xFF, 0xFF, 0xE0}),
    at(176, 0x3F),     at(177, 0x0F),
});

inline constexpr ChampionMask kBetaChampionMask = build_mask<kChampionSize>({
    run(0, 6, 0x7F),   run(8, 26, 0x7F),  run(28, 29, 0x03), at(30, 0x03),
    run(32, 33, 0x3F), run(34, 37, 0x7F), at(40, 0x03),      run(41, 44, 0xFF),
    at(50, 0x12),      at(52, 0x3F),      at(54, 0xFF),      at(55, 0x03),
    at(56, 0xFF),      at(57, 0x03),      at(58, 0xFF),      at(59, 0x3F),
    at(60, 0xFF),      at(61, 0x3F),      at(62, 0xFF),      at(63, 0x03),
    at(64, 0xFF),      at(65, 0x03),      run(66, 92, 0xFF), repeat(93, 172, {0xE0, 0xFF, 0xFF, 0x1F}),
    at(255, 0x3F),     at(256, 0x03),
});

// A named 16-bit value of the record, at its DOS (and beta) and Macintosh
// offsets; `written_back` is false for values the document only shows.
struct ChampionStat {
  std::string_view name;
  std::uint8_t dos_offset = 0;
  std::uint8_t mac_offset = 0;
  bool written_back = true;
};
// The order of these entries must match kStatMembers in save_dump.cpp, which pairs each entry with
// a JSON member by index.
inline constexpr std::array<ChampionStat, 9> kChampionStats = {{
    {"heroflag", 50, 48, false},
    {"cur_hp", 54, 52},
    {"max_hp", 56, 54},
    {"cur_stamina", 58, 56},
    {"max_stamina", 60, 58},
    {"cur_mp", 62, 60},
    {"max_mp", 64, 62},
    {"food", 68, 66},
    {"water", 70, 68},
}};
inline constexpr std::size_t kName1Offset = 0, kName1Size = 8;
inline constexpr std::size_t kName2Offset = 8, kName2Size = 20;

struct Champion {
  ByteOrder order = ByteOrder::Little;  // big for Macintosh records
  std::array<std::uint8_t, kChampionSize> record{};

  // Reads the two bytes at the layout's offset in the record's own order. For cur_hp, a Big record
  // reads bytes 52..53 as big-endian and a Little record reads bytes 54..55 as little-endian.
  std::uint16_t stat(const ChampionStat& s) const {
    return codec::load<std::uint16_t>(record.data() + offset_of(s), order);
  }
  void set_stat(const ChampionStat& s, std::uint16_t value) {
    codec::store<std::uint16_t>(record.data() + offset_of(s), value, order);
  }
  // Only Big selects the Macintosh offsets, so beta records, which are always Little, use the DOS
  // offsets.
  std::size_t offset_of(const ChampionStat& s) const { return order == ByteOrder::Big ? s.mac_offset : s.dos_offset; }
};

// The mask a champion record is stored with.
inline const ChampionMask& champion_mask(bool beta, ByteOrder order) {
  // Beta is checked first, so a beta record gets the beta mask whatever order is passed in.
  if (beta) return kBetaChampionMask;
  return order == ByteOrder::Big ? kMacChampionMask : kDosChampionMask;
}

}  // namespace zarv::saves
