/*
 * Reads and writes the gameplay sections as one sequential pass over the suppression bit stream:
 * save-game buffer, globals, champions, effects, then timers. Each decode step depends on the one
 * before it, because the champion and timer counts come from the decoded buffer. encode writes the
 * same records in the same order with the same masks, so a decoded value re-encodes to the same
 * bits.
 */
#include "saves/gameplay.hpp"

#include <algorithm>

#include "codec/result.hpp"

namespace zarv::saves {
namespace {

// Every bit of every byte; one- and two-byte records take its first bytes.
constexpr std::array<std::uint8_t, 4> kAllBits = {0xFF, 0xFF, 0xFF, 0xFF};

codec::Result<void, SuppressionError> decode_globals(SuppressionDecoder& decoder, ByteOrder order,
                                                     GameplaySections& out) {
  // Flags and bytes use count records of one byte each, so byte order does not matter for them.
  if (auto r = decoder.decode_into(kAllBits, 1, kGlobalFlags, out.global_flags); !r) return r;
  if (auto r = decoder.decode_into(kAllBits, 1, kGlobalBytes, out.global_bytes); !r) return r;
  std::array<std::uint8_t, 2 * kGlobalWords> words{};
  // The words are decoded as raw byte pairs first and only then loaded in `order`. For example,
  // the bytes 0x34 0x12 give 0x1234 for Little and 0x3412 for Big.
  if (auto r = decoder.decode_into(kAllBits, 2, kGlobalWords, words); !r) return r;
  for (std::size_t i = 0; i < kGlobalWords; ++i) out.global_words[i] = codec::load<std::uint16_t>(&words[2 * i], order);
  return {};
}

codec::Result<void, SuppressionError> encode_globals(SuppressionEncoder& encoder, ByteOrder order,
                                                     const GameplaySections& in) {
  if (auto r = encoder.encode_record(in.global_flags, kAllBits, 1, kGlobalFlags); !r) return r;
  if (auto r = encoder.encode_record(in.global_bytes, kAllBits, 1, kGlobalBytes); !r) return r;
  std::array<std::uint8_t, 2 * kGlobalWords> words{};
  for (std::size_t i = 0; i < kGlobalWords; ++i) codec::store<std::uint16_t>(&words[2 * i], in.global_words[i], order);
  // This mirrors decode_globals step for step; writing any record out of order would shift every
  // later section of the stream.
  return encoder.encode_record(words, kAllBits, 2, kGlobalWords);
}

}  // namespace

codec::Result<GameplaySections, SuppressionError> GameplaySections::decode_inner(
    std::span<const std::uint8_t> bitstream, ByteOrder order, bool beta) {
  GameplaySections out;
  // The beta's two marker bytes are skipped without being looked at.
  SuppressionDecoder decoder(bitstream, beta ? std::min<std::size_t>(2, bitstream.size()) : 0);

  std::array<std::uint8_t, kSgbSize> sgb{};
  // In the beta, only kBetaSgbSize bytes are decoded into the retail-sized buffer, so its
  // remaining bytes stay zero.
  ZARV_TRY_VOID(beta ? decoder.decode_into(kBetaSgbMask, kBetaSgbSize, 1, sgb)
                     : decoder.decode_into(kRetailSgbMask, kSgbSize, 1, sgb));
  ZARV_TRY(buffer, SaveGameBuffer::from_decoded_bytes(sgb, order));
  out.savegamebuffer = buffer;

  ZARV_TRY_VOID(decode_globals(decoder, order, out));

  // Only the low three bits count, so at most 7 champions are read. For example, a raw value of
  // 0x0C gives 4.
  const std::size_t n_champions = out.savegamebuffer.values.heros_in_party_raw & 7u;
  const ChampionMask& mask = champion_mask(beta, order);
  out.champions.resize(n_champions);
  for (Champion& champion : out.champions) {
    champion.order = order;
    // Each record carries the order it was read in, and encode uses that order to pick the mask
    // again.
    ZARV_TRY_VOID(decoder.decode_into(mask, kChampionSize, 1, champion.record));
  }

  std::array<std::uint8_t, kEffectsSize> effects{};
  ZARV_TRY_VOID(beta ? decoder.decode_into(kBetaEffectsMask, kBetaEffectsSize, 1, effects)
                     : decoder.decode_into(kEffectsMask, kEffectsSize, 1, effects));
  // In the beta only four bytes are decoded, so b_04 and dummy read as 0.
  out.effects = read_slots<EffectsJson>(effects.data(), ByteOrder::Little, kEffectsSlots);

  // Nine bits, so at most 511 timers are read.
  const std::size_t n_timers = out.savegamebuffer.values.timer_count_raw & 0x1FFu;
  out.timers.reserve(n_timers);
  std::array<std::uint8_t, kTimerSize> timer{};
  for (std::size_t i = 0; i < n_timers; ++i) {
    ZARV_TRY_VOID(decoder.decode_into(kTimerMask, kTimerSize, 1, timer));
    out.timers.push_back(Timer::from_bytes(timer.data(), order));
  }
  return out;
}

// Encoding writes whatever the vectors hold and does not check them against the counts in
// savegamebuffer; the caller owns that agreement.
codec::Result<void, SuppressionError> GameplaySections::encode(SuppressionEncoder& encoder, ByteOrder save_order,
                                                               bool beta) const {
  const auto sgb = savegamebuffer.as_bytes();
  if (auto r = beta ? encoder.encode_record(sgb, kBetaSgbMask, kBetaSgbSize, 1)
                    : encoder.encode_record(sgb, kRetailSgbMask, kSgbSize, 1);
      !r) {
    return r;
  }
  if (auto r = encode_globals(encoder, save_order, *this); !r) return r;
  for (const Champion& champion : champions) {
    if (auto r = encoder.encode_record(champion.record, champion_mask(beta, champion.order), kChampionSize, 1); !r) {
      return r;
    }
  }
  std::array<std::uint8_t, kEffectsSize> effect_bytes{};
  write_slots(effect_bytes.data(), ByteOrder::Little, kEffectsSlots, effects);
  if (auto r = beta ? encoder.encode_record(effect_bytes, kBetaEffectsMask, kBetaEffectsSize, 1)
                    : encoder.encode_record(effect_bytes, kEffectsMask, kEffectsSize, 1);
      !r) {
    return r;
  }
  for (const Timer& timer : timers) {
    if (auto r = encoder.encode_record(timer.as_bytes(), kTimerMask, kTimerSize, 1); !r) return r;
  }
  return {};
}

}  // namespace zarv::saves
