#pragma once
// 'snd ' sound resources of format 2 with a standard sound header: 8-bit
// unsigned samples and their rate, turned into an 8-bit mono WAV.
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::mac {

struct Snd {
  // Unsigned 8-bit samples (128 is silence), a view into the resource.
  std::span<const std::uint8_t> samples;
  // Whole hertz, rounded from the stored 16.16 fixed-point rate.
  std::uint32_t sample_rate = 0;

  // Reads the sampled sound that the first soundCmd or bufferCmd with the
  // data-offset flag points to; other commands and trailing bytes are
  // ignored.
  static codec::Result<Snd, music::Error> parse(std::span<const std::uint8_t> resource);
  codec::ByteBuffer to_wav() const;
};

// A 16.16 fixed-point rate rounded to the nearest hertz, halves up. Rates
// from 0xFFFF8000 round up to 65536 rather than wrapping to 0 Hz.
std::uint32_t rate_from_fixed(std::uint32_t fixed);

}  // namespace zarv::mac
