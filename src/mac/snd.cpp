#include "mac/snd.hpp"

#include "codec/result.hpp"
#include "mac/byte_order.hpp"
#include "music/check_range.hpp"
#include "music/wav.hpp"

namespace zarv::mac {
namespace {

constexpr std::size_t kSndHeaderSize = 6;
constexpr std::size_t kCommandSize = 8;
constexpr std::size_t kSoundHeaderSize = 22;
constexpr std::uint16_t kFormat2 = 2;
// soundCmd and bufferCmd with bit 15 set: the second parameter is an offset
// into the resource. Without the flag it would be a pointer in memory.
constexpr std::uint16_t kSoundCmdWithOffset = 0x8050;
constexpr std::uint16_t kBufferCmdWithOffset = 0x8051;
constexpr std::uint8_t kStandardHeader = 0x00;

// The sound header offset of the first command that locates the samples.
codec::Result<std::size_t, music::Error> sound_header_offset(const codec::FixedTable<kCommandSize>& commands) {
  for (const auto command : commands) {
    const std::uint16_t code = command.load<std::uint16_t, 0>(kBig);
    if (code == kSoundCmdWithOffset || code == kBufferCmdWithOffset) return command.load<std::uint32_t, 4>(kBig);
  }
  return tl::unexpected(music::Error(music::SndNoSoundCommand{}));
}

}  // namespace

std::uint32_t rate_from_fixed(std::uint32_t fixed) {
  // Summed in 64 bits: a 32-bit sum wraps the fastest rates to 0 Hz.
  return static_cast<std::uint32_t>((std::uint64_t{fixed} + 0x8000) >> 16);
}

codec::Result<Snd, music::Error> Snd::parse(std::span<const std::uint8_t> resource) {
  const codec::ByteCursor input(resource);
  auto snd_header = input.fixed_at<kSndHeaderSize>(0);
  if (!snd_header) return tl::unexpected(music::Error(music::Truncated{kSndHeaderSize, resource.size()}));
  const std::uint16_t format = snd_header->load<std::uint16_t, 0>(kBig);
  if (format != kFormat2) return tl::unexpected(music::Error(music::SndFormat{format}));
  const std::size_t command_count = snd_header->load<std::uint16_t, 4>(kBig);
  auto commands = input.table_at<kCommandSize>(kSndHeaderSize, command_count);
  if (!commands) return tl::unexpected(music::out_of_range("command_block", commands.error()));

  ZARV_TRY(header_at, sound_header_offset(*commands));
  auto header = input.fixed_at<kSoundHeaderSize>(header_at);
  if (!header) return tl::unexpected(music::out_of_range("sound_header", header.error()));
  const std::uint8_t encoding = header->byte<20>();
  if (encoding != kStandardHeader) return tl::unexpected(music::Error(music::SndEncoding{encoding}));
  auto samples = input.range(header_at + kSoundHeaderSize, header->load<std::uint32_t, 4>(kBig));
  if (!samples) return tl::unexpected(music::out_of_range("sample_data", samples.error()));
  return Snd{*samples, rate_from_fixed(header->load<std::uint32_t, 8>(kBig))};
}

codec::ByteBuffer Snd::to_wav() const { return music::pcm8_mono_to_wav(sample_rate, samples); }

}  // namespace zarv::mac
