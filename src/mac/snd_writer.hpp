#pragma once
// 'snd ' resources written: a PCM WAV file (8 or 16 bits, mono or stereo)
// as a format-2 resource with one bufferCmd and a standard sound header of
// unsigned 8-bit mono samples, the layout Snd::parse reads.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "mac/write_error.hpp"

namespace zarv::mac {

// The PCM samples of a WAV file, a view into it.
struct PcmWav {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
  std::span<const std::uint8_t> data;  // whole frames, little-endian
  std::size_t frames() const { return data.size() / (std::size_t{channels} * bits / 8); }
};

// Reads a RIFF WAVE file of integer PCM (format 1, or the extensible form
// naming PCM) with 1 or 2 channels of 8 or 16 bits; chunks other than
// "fmt " and "data" are skipped.
codec::Result<PcmWav, WriteError> read_pcm_wav(std::span<const std::uint8_t> file);

// The 16.16 rate field for a whole-hertz rate. The two classic Macintosh
// rates, which a sound header stores with their fraction and our reader
// rounds to 22255 and 11127 Hz, get their exact fields back, so a sound
// read and written again keeps its rate field.
std::uint32_t fixed_from_rate(std::uint32_t hertz);

// A format-2 'snd ' resource of unsigned 8-bit samples at a 16.16 rate.
codec::ByteBuffer snd_resource(std::uint32_t rate_fixed, std::span<const std::uint8_t> samples);

struct SndFromWav {
  codec::ByteBuffer resource;
  bool mixed_down = false;  // stereo averaged into one channel
  bool reduced = false;     // 16-bit samples rounded to 8 bits
};

// A WAV file as a 'snd ' resource: stereo averaged into mono, 16-bit
// samples rounded to the nearest 8-bit value (halves up, the top clamped),
// in one rounding when both apply. A rate outside 1 to 65535 Hz, which a
// sound header cannot hold, is refused.
codec::Result<SndFromWav, WriteError> wav_to_snd(std::span<const std::uint8_t> wav);

}  // namespace zarv::mac
