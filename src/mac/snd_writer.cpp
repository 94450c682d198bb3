/*
 * Turns a PCM WAV file into a format-2 'snd ' resource. read_pcm_wav walks the RIFF chunks, checks
 * the format and returns a view of the sample bytes. wav_to_snd then checks the rate, folds each
 * frame into one unsigned 8-bit sample, and passes the samples with fixed_from_rate's 16.16 rate
 * to snd_resource. snd_resource lays out the snd header, one bufferCmd and a standard sound header
 * ahead of the samples. Any refusal comes back as WavInvalid with a readable reason, or as
 * WavRate.
 */
#include "mac/snd_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace zarv::mac {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The rest of the PCM sub-format GUID after its first two bytes (which
// repeat the format tag).
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint32_t kMaxRate = 65535;
// The two classic rates: 22254.545 and 11127.273 Hz.
constexpr std::uint32_t kRate22k = 0x56EE8BA3;
constexpr std::uint32_t kRate11k = 0x2B7745D1;

constexpr std::size_t kSndPrefixSize = 6 + 8;  // snd header and one command
constexpr std::size_t kStdHeaderBytes = 22;
constexpr std::uint8_t kMiddleC = 60;

// Reads `size` bytes at `at` as little-endian by taking the highest byte first into the
// accumulator: bytes 0x34 0x12 give 0x1234. The caller must already have checked that the range
// lies in `bytes`.
std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

tl::unexpected<WriteError> invalid(std::string reason) {
  return tl::unexpected(WriteError(write_error::WavInvalid{std::move(reason)}));
}

void put_be32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Shifts a signed 8-bit value into the unsigned form a sound header holds, clamping first: 127
// gives 255, -128 gives 0 and 0 gives 128, which is silence.
std::uint8_t clamp_u8(int value) { return static_cast<std::uint8_t>(std::clamp(value, -128, 127) + 128); }

}  // namespace

codec::Result<PcmWav, WriteError> read_pcm_wav(std::span<const std::uint8_t> file) {
  if (file.size() < 12 || !std::equal(file.begin(), file.begin() + 4, "RIFF") ||
      !std::equal(file.begin() + 8, file.begin() + 12, "WAVE"))
    return invalid("it does not start with a RIFF header of form WAVE");
  std::optional<std::span<const std::uint8_t>> format;
  std::optional<std::span<const std::uint8_t>> data;
  // Chunks are read to the end of the file: RIFF sizes written by
  // streaming tools are often left at 0 or at their maximum.
  for (std::size_t at = 12; at + 8 <= file.size() && !data;) {
    const std::string_view id(reinterpret_cast<const char*>(file.data() + at), 4);
    const std::size_t size = le(file, at + 4, 4);
    const std::size_t body = at + 8;
    // Subtracting from the file size rather than adding to `body` keeps a size near 2^32 from
    // wrapping; the loop condition guarantees that `body` is at most the file size.
    if (size > file.size() - body)
      return invalid(fmt::format("its \"{}\" chunk at offset {} declares {} bytes but only {} follow",
                                 id == "data" || id == "fmt " ? id : "other", at, size, file.size() - body));
    if (id == "fmt ") format = file.subspan(body, size);
    if (id == "data") {
      if (!format) return invalid("its \"data\" chunk comes before any \"fmt \" chunk");
      data = file.subspan(body, size);
    }
    // Chunk bodies are padded to an even length: a 3-byte chunk at 12 moves `at` to 24 (8 header
    // bytes, 3 body bytes, 1 pad byte).
    at = body + size + (size & 1);
  }
  if (!format) return invalid("it has no \"fmt \" chunk");
  if (!data) return invalid("it has no \"data\" chunk");
  if (format->size() < 16) return invalid(fmt::format("its \"fmt \" chunk holds {} bytes, not 16", format->size()));
  std::uint32_t tag = le(*format, 0, 2);
  // In the extensible form, the sub-format GUID starts at 24 and its first two bytes carry the
  // real tag. The tail must match for that tag to count, and 40 bytes are needed to reach the
  // tail's end.
  if (tag == kFormatExtensible && format->size() >= 40 &&
      std::equal(std::begin(kGuidTail), std::end(kGuidTail), format->begin() + 26))
    tag = le(*format, 24, 2);
  if (tag != kFormatPcm) return invalid(fmt::format("its samples are of format 0x{:04x}, not integer PCM", tag));
  PcmWav wav;
  wav.channels = static_cast<std::uint16_t>(le(*format, 2, 2));
  wav.sample_rate = le(*format, 4, 4);
  wav.bits = static_cast<std::uint16_t>(le(*format, 14, 2));
  if (wav.channels != 1 && wav.channels != 2)
    return invalid(fmt::format("it has {} channels; a sound is made of 1 or 2", wav.channels));
  if (wav.bits != 8 && wav.bits != 16)
    return invalid(fmt::format("its samples have {} bits; a sound is made of 8 or 16", wav.bits));
  // Channels and bits are checked by now, so a frame is 1, 2 or 4 bytes and never zero, and
  // frames() divides exactly.
  const std::size_t frame = std::size_t{wav.channels} * wav.bits / 8;
  if (le(*format, 12, 2) != frame)
    return invalid(fmt::format("its block align is {}, not the {} bytes of a frame", le(*format, 12, 2), frame));
  if (data->size() % frame != 0)
    return invalid(
        fmt::format("its \"data\" chunk of {} bytes is not a whole number of {}-byte frames", data->size(), frame));
  wav.data = *data;
  return wav;
}

std::uint32_t fixed_from_rate(std::uint32_t hertz) {
  if (hertz == 22255) return kRate22k;
  if (hertz == 11127) return kRate11k;
  // Any other rate is stored as whole hertz with no fraction: 8000 gives 0x1F400000. wav_to_snd
  // refuses rates above 65535, so the shift loses no bits.
  return hertz << 16;
}

codec::ByteBuffer snd_resource(std::uint32_t rate_fixed, std::span<const std::uint8_t> samples) {
  codec::ByteBuffer out(kSndPrefixSize + kStdHeaderBytes);
  std::uint8_t* p = out.data();
  // These offsets are the ones Snd::parse reads: format at 0, command count at 4, the command's
  // code at 6 and its offset parameter at 10, which holds 14, where the sound header starts.
  p[1] = 2;                          // format 2; reference count 0
  p[5] = 1;                          // one command
  p[6] = 0x80, p[7] = 0x51;          // bufferCmd, its parameter an offset
  put_be32(p + 10, kSndPrefixSize);  // where the sound header is
  std::uint8_t* header = p + kSndPrefixSize;
  // The sample count goes at header+4 and the rate at header+8; the samples follow at byte 36,
  // which is header_at + 22 as parse computes it.
  put_be32(header + 4, static_cast<std::uint32_t>(samples.size()));
  put_be32(header + 8, rate_fixed);
  header[21] = kMiddleC;  // no loop, standard encoding, base note middle C
  out.append(samples);
  return out;
}

codec::Result<SndFromWav, WriteError> wav_to_snd(std::span<const std::uint8_t> file) {
  ZARV_TRY(wav, read_pcm_wav(file));
  // This is checked before fixed_from_rate, whose shift needs a rate of at most 65535.
  if (wav.sample_rate == 0 || wav.sample_rate > kMaxRate)
    return tl::unexpected(WriteError(write_error::WavRate{wav.sample_rate}));
  const std::size_t frames = wav.frames();
  std::vector<std::uint8_t> samples(frames);
  const std::uint8_t* in = wav.data.data();
  if (wav.bits == 8 && wav.channels == 1) {
    std::copy_n(in, frames, samples.begin());
  } else if (wav.bits == 8) {
    for (std::size_t i = 0; i < frames; ++i)
      samples[i] = static_cast<std::uint8_t>((in[2 * i] + in[2 * i + 1] + 1) >> 1);
  } else {
    const auto s16 = [&](std::size_t k) { return static_cast<std::int16_t>(in[2 * k] | in[2 * k + 1] << 8); };
    if (wav.channels == 1) {
      // Adding 128 before the shift rounds to the nearest multiple of 256, halves up. 383 gives 1
      // (129 out) and 384 gives 2 (130 out); 32767 gives 128, which is clamped to 127 (255 out).
      for (std::size_t i = 0; i < frames; ++i) samples[i] = clamp_u8((s16(i) + 128) >> 8);
    } else {
      // Summing both channels and shifting by 9 averages and reduces in one rounding, with 256 as
      // half of 512: 32767 on both sides gives 128, clamped to 127.
      for (std::size_t i = 0; i < frames; ++i) samples[i] = clamp_u8((s16(2 * i) + s16(2 * i + 1) + 256) >> 9);
    }
  }
  // The flags report which lossy steps were taken, from the input's channel count and bit depth.
  return SndFromWav{snd_resource(fixed_from_rate(wav.sample_rate), samples), wav.channels == 2, wav.bits == 16};
}

}  // namespace zarv::mac
