#include "music/wav.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"

namespace zarv::music {
namespace {

struct PcmLayout {
  std::uint16_t channels;
  std::uint16_t bits_per_sample;
};

constexpr PcmLayout kMono8{1, 8};
constexpr PcmLayout kStereo16{2, 16};

// Throws unless `data_size` bytes of samples fit a WAV's 32-bit RIFF size.
void check_data_size(std::uint64_t data_size) {
  if (data_size > kWavMaxDataSize)
    throw InternalFault(fmt::format("sample buffer of {} bytes exceeds WAV's u32 RIFF size limit", data_size));
}

void put_u16(std::uint8_t* at, std::uint16_t value) { codec::store(at, value, codec::ByteOrder::Little); }
void put_u32(std::uint8_t* at, std::uint32_t value) { codec::store(at, value, codec::ByteOrder::Little); }

// The two size fields; `data_size` is already checked.
void write_sizes(std::uint8_t* header, std::uint32_t data_size) {
  put_u32(header + 4, data_size + 36);
  put_u32(header + 40, data_size);
}

// The 44-byte header at `header`.
void write_header(std::uint8_t* header, PcmLayout layout, std::uint32_t sample_rate, std::uint32_t data_size) {
  const auto block_align = static_cast<std::uint16_t>(layout.channels * layout.bits_per_sample / 8);
  const std::uint64_t byte_rate = std::uint64_t{sample_rate} * block_align;
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);  // PCM
  put_u16(header + 22, layout.channels);
  put_u32(header + 24, sample_rate);
  // A rate too high for the byte-rate field saturates; players derive the
  // byte rate themselves, so the file stays readable.
  put_u32(header + 28, static_cast<std::uint32_t>(std::min<std::uint64_t>(byte_rate, 0xFFFFFFFFu)));
  put_u16(header + 32, block_align);
  put_u16(header + 34, layout.bits_per_sample);
  std::memcpy(header + 36, "data", 4);
  write_sizes(header, data_size);
}

// 4 x frames, or a fault when the product leaves what a WAV can hold.
std::uint32_t stereo_data_size(std::size_t frames) {
  if (frames > kWavMaxDataSize / 4) {
    // Report the data size itself, saturated where even 64 bits cannot hold it.
    const std::uint64_t size = frames > std::numeric_limits<std::uint64_t>::max() / 4
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : std::uint64_t{frames} * 4;
    check_data_size(size);
  }
  return static_cast<std::uint32_t>(frames * 4);
}

}  // namespace

codec::ByteBuffer pcm8_mono_to_wav(std::uint32_t sample_rate, std::span<const std::uint8_t> samples) {
  check_data_size(samples.size());
  const auto data_size = static_cast<std::uint32_t>(samples.size());
  const std::size_t pad = data_size % 2;
  codec::ByteBuffer file;
  file.reserve(kWavHeaderSize + data_size + pad);
  write_header(file.prepare(kWavHeaderSize), kMono8, sample_rate, data_size);
  file.commit(kWavHeaderSize);
  file.append(samples);
  if (pad != 0) file.push_back(0);
  return file;
}

std::array<std::uint8_t, kWavHeaderSize> pcm16_stereo_wav_header(std::uint32_t sample_rate, std::size_t frames) {
  std::array<std::uint8_t, kWavHeaderSize> header{};
  write_header(header.data(), kStereo16, sample_rate, stereo_data_size(frames));
  return header;
}

void store_little_endian(std::span<std::int16_t> samples) {
  if constexpr (!codec::host_is_little()) {
    for (std::int16_t& value : samples) value = codec::byteswap(value);
  }
}

Pcm16StereoWav::Pcm16StereoWav(std::uint32_t sample_rate, std::size_t frames) : frames_(frames) {
  const std::uint32_t data_size = stereo_data_size(frames);
  file_.reserve(kWavHeaderSize + data_size);
  write_header(file_.prepare(kWavHeaderSize), kStereo16, sample_rate, data_size);
  // The data area is left as allocated: the caller writes every value.
  file_.commit(kWavHeaderSize + data_size);
}

void Pcm16StereoWav::grow(std::size_t more) {
  if (more > std::numeric_limits<std::size_t>::max() - frames_)
    stereo_data_size(std::numeric_limits<std::size_t>::max());
  const std::size_t frames = frames_ + more;
  const std::uint32_t data_size = stereo_data_size(frames);
  // Geometric growth keeps a long rendering to a few reallocations.
  const std::size_t wanted = kWavHeaderSize + data_size;
  if (wanted > file_.capacity()) file_.reserve(std::max(wanted, file_.capacity() + file_.capacity() / 2));
  file_.commit(wanted - file_.size());
  frames_ = frames;
}

std::span<std::int16_t> Pcm16StereoWav::samples() {
  // The header is 44 bytes and the block comes from malloc, so the data area
  // is aligned for 16-bit values.
  return {reinterpret_cast<std::int16_t*>(file_.data() + kWavHeaderSize), frames_ * 2};
}

codec::ByteBuffer Pcm16StereoWav::finish(std::size_t frames_written) && {
  if (frames_written > frames_)
    throw InternalFault(fmt::format("stereo WAV finished with {} frames but has room for {}", frames_written, frames_));
  const auto data_size = static_cast<std::uint32_t>(frames_written * 4);
  store_little_endian(samples().first(frames_written * 2));
  write_sizes(file_.data(), data_size);
  file_.resize(kWavHeaderSize + data_size);
  frames_ = 0;
  return std::move(file_);
}

codec::ByteBuffer pcm16_stereo_to_wav(std::uint32_t sample_rate, std::span<const std::int16_t> interleaved) {
  if (interleaved.size() % 2 != 0)
    throw InternalFault(
        fmt::format("stereo sample buffer must interleave L/R pairs, got odd length {}", interleaved.size()));
  Pcm16StereoWav wav(sample_rate, interleaved.size() / 2);
  if (!interleaved.empty()) std::memcpy(wav.samples().data(), interleaved.data(), interleaved.size_bytes());
  return std::move(wav).finish();
}

}  // namespace zarv::music
