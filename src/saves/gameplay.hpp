#pragma once
// The five gameplay sections at the start of a savegame's bit stream: the
// save-game buffer, the globals, the champions, the effects record and the
// timers. What follows them (the dungeon's object state) is not decoded;
// the savegame writer copies it bit for bit.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/result.hpp"
#include "saves/champion.hpp"
#include "saves/effects.hpp"
#include "saves/savegamebuffer.hpp"
#include "saves/suppression.hpp"
#include "saves/timer.hpp"

namespace zarv::saves {

inline constexpr std::size_t kGlobalFlags = 8;
inline constexpr std::size_t kGlobalBytes = 64;
inline constexpr std::size_t kGlobalWords = 64;
// The two bytes 0x7F 0x49 that open a beta bit stream.
inline constexpr std::uint16_t kBetaStreamMarker = 0x7F49;

struct GameplaySections {
  SaveGameBuffer savegamebuffer;
  std::array<std::uint8_t, kGlobalFlags> global_flags{};
  std::array<std::uint8_t, kGlobalBytes> global_bytes{};
  std::array<std::uint16_t, kGlobalWords> global_words{};
  std::vector<Champion> champions;
  EffectsJson effects;
  std::vector<Timer> timers;

  // Decodes the sections from the start of `bitstream` (after the two marker
  // bytes when `beta`; the beta is always read little-endian). The counts of
  // champions and timers come from the save-game buffer. Fails with the
  // codec's error, typically UnexpectedEnd on a short stream.
  static codec::Result<GameplaySections, SuppressionError> decode_inner(std::span<const std::uint8_t> bitstream,
                                                                        ByteOrder order, bool beta);

  // Appends the sections to `encoder`: the globals' words in `save_order`,
  // every other record in its own order, as many champions and timers as
  // the vectors hold. Does not write the beta marker.
  codec::Result<void, SuppressionError> encode(SuppressionEncoder& encoder, ByteOrder save_order, bool beta) const;
};

}  // namespace zarv::saves
