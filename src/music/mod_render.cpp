#include "music/mod_render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "music/detect.hpp"
#include "music/mod_audio.hpp"
#include "music/mod_p41.hpp"
#include "music/pcm16_table.hpp"
#include "music/wav.hpp"

namespace zarv::music {
namespace {

// The module in ProTracker form without copying a module that already is
// one: `bytes` views either the caller's input or `converted`.
struct ProTrackerForm {
  std::optional<codec::ByteBuffer> converted;
  std::span<const std::uint8_t> bytes;
};

codec::Result<ProTrackerForm, Error> protracker_form(std::span<const std::uint8_t> bytes) {
  auto format = detect(bytes);
  if (!format) return tl::unexpected(std::move(format.error()));
  switch (*format) {
    case Format::Hmp:
    case Format::Smf:
      return tl::unexpected(Error(UnexpectedFormat{*format}));
    case Format::PackedMod: {
      auto packed = ModP41::parse(bytes);
      if (!packed) return tl::unexpected(std::move(packed.error()));
      ProTrackerForm form{packed->to_protracker(), {}};
      form.bytes = form.converted->bytes();
      return form;
    }
    case Format::Mod:
      break;
  }
  return ProTrackerForm{std::nullopt, bytes};
}

// Frames per read from the player: about a third of a second at 44.1 kHz,
// small enough for a smooth progress bar, large enough to cost nothing.
constexpr std::size_t kChunkFrames = 16384;
constexpr std::size_t kMaxWavFrames = kWavMaxDataSize / 4;

// The player's estimate of the whole rendering, in frames (0: unknown).
std::size_t expected_frames(double pass_seconds, std::uint32_t loops, std::uint32_t sample_rate) {
  const double frames = pass_seconds * static_cast<double>(loops) * static_cast<double>(sample_rate);
  if (!std::isfinite(frames) || frames <= 0) return 0;
  return frames >= static_cast<double>(kMaxWavFrames) ? kMaxWavFrames : static_cast<std::size_t>(std::ceil(frames));
}

// Room for the estimate and a little more: reserved pages that the player
// never writes are never touched, so the margin costs address space only.
std::size_t first_capacity(std::size_t expected, std::uint32_t sample_rate) {
  const std::size_t margin = expected / 64 + sample_rate + kChunkFrames;
  return std::min(kMaxWavFrames, expected + margin);
}

void through_float(std::span<std::int16_t> samples) {
  const auto& table = pcm16_float_round_trip();
  for (std::int16_t& s : samples) s = table[static_cast<std::uint16_t>(s) ^ 0x8000u];
}

[[noreturn]] void too_long_for_wav(std::size_t frames) {
  throw InternalFault(
      fmt::format("sample buffer of {} bytes exceeds WAV's u32 RIFF size limit", 4 * std::uint64_t{frames}));
}

// The player outran the estimate: a larger file, with what is written so
// far moved over. The one place a song briefly exists twice.
Pcm16StereoWav grown(Pcm16StereoWav& wav, std::size_t written, std::uint32_t sample_rate) {
  const std::size_t capacity =
      std::min(kMaxWavFrames, written + written / 4 + 10 * std::size_t{sample_rate} + kChunkFrames);
  Pcm16StereoWav larger(sample_rate, capacity);
  std::memcpy(larger.samples().data(), wav.samples().data(), 4 * written);
  return larger;
}

codec::ByteBuffer render_into_wav(mod_audio::Player& player, std::uint32_t loops, std::uint32_t sample_rate,
                                  const RenderProgress& progress) {
  const std::size_t expected = expected_frames(player.pass_seconds(), loops, sample_rate);
  Pcm16StereoWav wav(sample_rate, first_capacity(expected, sample_rate));
  std::size_t written = 0;
  std::vector<std::int16_t> overflow;  // used only once the file is full
  for (;;) {
    const std::size_t room = wav.frames() - written;
    if (room == 0) {
      overflow.resize(2 * kChunkFrames);
      const std::size_t n = player.read(sample_rate, overflow);
      if (n == 0) break;
      if (wav.frames() == kMaxWavFrames) too_long_for_wav(written + n);
      wav = grown(wav, written, sample_rate);
      std::copy_n(overflow.begin(), 2 * n, wav.samples().begin() + static_cast<std::ptrdiff_t>(2 * written));
      through_float(wav.samples().subspan(2 * written, 2 * n));
      written += n;
      continue;
    }
    const auto area = wav.samples().subspan(2 * written, 2 * std::min(room, kChunkFrames));
    const std::size_t n = player.read(sample_rate, area);
    if (n == 0) break;
    through_float(area.first(2 * n));
    written += n;
    if (progress) progress(written, expected);
  }
  return std::move(wav).finish(written);
}

}  // namespace

codec::Result<codec::ByteBuffer, Error> to_protracker_bytes(std::span<const std::uint8_t> bytes) {
  auto form = protracker_form(bytes);
  if (!form) return tl::unexpected(std::move(form.error()));
  if (form->converted) return std::move(*form->converted);
  return codec::ByteBuffer(form->bytes);
}

codec::Result<codec::ByteBuffer, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                       std::uint32_t sample_rate, const RenderProgress& progress) {
  auto form = protracker_form(bytes);
  if (!form) return tl::unexpected(std::move(form.error()));
  auto player = mod_audio::Player::open(form->bytes, loops);
  if (!player) return tl::unexpected(Error(Render{std::move(player.error())}));
  // The player keeps its own copy of the module; a converted one can go.
  form->converted.reset();
  return render_into_wav(*player, loops, sample_rate, progress);
}

}  // namespace zarv::music
