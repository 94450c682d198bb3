#include "music/snd.hpp"

#include "codec/byte_cursor.hpp"
#include "music/check_range.hpp"
#include "music/wav.hpp"

namespace zarv::music {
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

std::uint16_t u16be(const std::uint8_t* p) { return codec::load<std::uint16_t>(p, codec::ByteOrder::Big); }
std::uint32_t u32be(const std::uint8_t* p) { return codec::load<std::uint32_t>(p, codec::ByteOrder::Big); }

// The sound header offset of the first command that locates the samples.
tl::expected<std::size_t, Error> sound_header_offset(std::span<const std::uint8_t> commands) {
  for (std::size_t at = 0; at < commands.size(); at += kCommandSize) {
    const std::uint16_t command = u16be(commands.data() + at);
    if (command == kSoundCmdWithOffset || command == kBufferCmdWithOffset) return u32be(commands.data() + at + 4);
  }
  return tl::unexpected(Error(SndNoSoundCommand{}));
}

}  // namespace

std::uint32_t rate_from_fixed(std::uint32_t fixed) {
  // Summed in 64 bits: a 32-bit sum wraps the fastest rates to 0 Hz.
  return static_cast<std::uint32_t>((std::uint64_t{fixed} + 0x8000) >> 16);
}

tl::expected<Snd, Error> Snd::parse(std::span<const std::uint8_t> resource) {
  if (resource.size() < kSndHeaderSize) return tl::unexpected(Error(Truncated{kSndHeaderSize, resource.size()}));
  const std::uint16_t format = u16be(resource.data());
  if (format != kFormat2) return tl::unexpected(Error(SndFormat{format}));
  const std::size_t command_count = u16be(resource.data() + 4);
  auto commands = check_range(resource, kSndHeaderSize, kCommandSize * command_count, "command_block");
  if (!commands) return tl::unexpected(std::move(commands.error()));

  auto header_at = sound_header_offset(*commands);
  if (!header_at) return tl::unexpected(std::move(header_at.error()));
  auto header = check_range(resource, *header_at, kSoundHeaderSize, "sound_header");
  if (!header) return tl::unexpected(std::move(header.error()));
  const std::uint8_t encoding = (*header)[20];
  if (encoding != kStandardHeader) return tl::unexpected(Error(SndEncoding{encoding}));
  auto samples = check_range(resource, *header_at + kSoundHeaderSize, u32be(header->data() + 4), "sample_data");
  if (!samples) return tl::unexpected(std::move(samples.error()));
  return Snd{*samples, rate_from_fixed(u32be(header->data() + 8))};
}

codec::ByteBuffer Snd::to_wav() const { return pcm8_mono_to_wav(sample_rate, samples); }

}  // namespace zarv::music
