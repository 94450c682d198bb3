#pragma once
// The two WAV files the library writes: 8-bit mono for 'snd ' sounds and
// 16-bit stereo for rendered modules. Both are canonical 44-byte-header PCM
// files, allocated once at their final size.
//
// A size no WAV can hold (a data size above 0xFFFFFFDB bytes) or an odd
// stereo count never comes from input the library accepts, so both are
// InternalFault, not error values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"

namespace zarv::music {

// Bytes before the sample data in every WAV file written here.
inline constexpr std::size_t kWavHeaderSize = 44;
// The largest data size whose RIFF size (data size + 36) still fits 32 bits.
inline constexpr std::uint64_t kWavMaxDataSize = 0xFFFFFFFFu - 36;

// An 8-bit mono WAV of unsigned samples (128 is silence), copied unchanged.
// An odd sample count is followed by one 0 pad byte that neither size field
// counts.
codec::ByteBuffer pcm8_mono_to_wav(std::uint32_t sample_rate, std::span<const std::uint8_t> samples);

// A 16-bit stereo WAV of `interleaved` (left, right, left, ...).
codec::ByteBuffer pcm16_stereo_to_wav(std::uint32_t sample_rate, std::span<const std::int16_t> interleaved);

// The header of a 16-bit stereo WAV of `frames` frames at `sample_rate`,
// for a file written piece by piece: its header first, then the samples as
// they come (each block through store_little_endian), then the header again
// once the count of frames is known. Throws InternalFault as Pcm16StereoWav
// does.
std::array<std::uint8_t, kWavHeaderSize> pcm16_stereo_wav_header(std::uint32_t sample_rate, std::size_t frames);
// Samples in host byte order turned, in place, into the little-endian order
// of a WAV's data (nothing to do on a little-endian host).
void store_little_endian(std::span<std::int16_t> samples);

// A 16-bit stereo WAV filled in place: the file is allocated and its header
// written up front, the caller writes samples straight into the data area as
// they are produced (growing it when the length was not known), then takes
// the file with finish(). Nothing is copied but what the allocator moves.
//
//   auto wav = Pcm16StereoWav(44100, frames);
//   render_into(wav.samples());           // left, right, left, ...
//   codec::ByteBuffer file = std::move(wav).finish(frames_rendered);
class Pcm16StereoWav {
 public:
  // Room for `frames` left/right pairs at `sample_rate`. Throws
  // InternalFault when 4 x frames exceeds what a WAV can hold.
  Pcm16StereoWav(std::uint32_t sample_rate, std::size_t frames);

  std::size_t frames() const { return frames_; }
  // Adds room for `more` frames after the present ones, keeping the samples
  // written so far. The block grows by half again at least, in place where
  // the allocator can. Throws InternalFault as the constructor does.
  void grow(std::size_t more);
  // The data area: 2 x frames() values, left and right alternating, in host
  // byte order until finish() stores them little-endian. Not zeroed: write
  // every value that finish() keeps.
  std::span<std::int16_t> samples();

  // The finished file, keeping the first `frames_written` frames (at most
  // frames(), else InternalFault): the size fields are set to match and the
  // file is shortened in place when fewer frames were written.
  codec::ByteBuffer finish(std::size_t frames_written) &&;
  codec::ByteBuffer finish() && { return std::move(*this).finish(frames_); }

 private:
  codec::ByteBuffer file_;
  std::size_t frames_ = 0;
};

}  // namespace zarv::music
