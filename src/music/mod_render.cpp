#include "music/mod_render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
  ZARV_TRY(format, detect(bytes));
  switch (format) {
    case Format::Hmp:
    case Format::Smf:
      return tl::unexpected(Error(UnexpectedFormat{format}));
    case Format::PackedMod: {
      ZARV_TRY(packed, ModP41::parse(bytes));
      ProTrackerForm form{packed.to_protracker(), {}};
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
// Renderings are compared with the player's own in blocks of this size
// (other block sizes can move a sample by one step).
constexpr std::size_t kChunkFrames = 16384;
constexpr std::size_t kMaxWavFrames = kWavMaxDataSize / 4;

// The player's estimate of the whole rendering, in frames (0: unknown).
std::size_t expected_frames(double seconds, std::uint32_t sample_rate) {
  const double frames = seconds * static_cast<double>(sample_rate);
  if (!std::isfinite(frames) || frames <= 0) return 0;
  return frames >= static_cast<double>(kMaxWavFrames) ? kMaxWavFrames : static_cast<std::size_t>(std::ceil(frames));
}

// The most frames a rendering may hold, and its message's terms.
struct FrameLimit {
  std::size_t frames = kMaxWavFrames;
  double seconds = 0;
  bool wav_limit = true;
};

FrameLimit frame_limit(const RenderOptions& options, std::uint32_t sample_rate) {
  const double rate = sample_rate;
  FrameLimit limit{kMaxWavFrames, static_cast<double>(kMaxWavFrames) / rate, true};
  const double seconds = options.max_seconds == 0 ? codec::kMaxSongSeconds : options.max_seconds;
  if (seconds * rate < static_cast<double>(kMaxWavFrames))
    limit = {static_cast<std::size_t>(seconds * rate), seconds, false};
  // The WAV limit is shown rounded down, so that it is never overstated.
  if (limit.wav_limit) limit.seconds = std::floor(limit.seconds * 10) / 10;
  return limit;
}

codec::Result<void, Error> check_options(const RenderOptions& options, std::uint32_t sample_rate) {
  auto bad = [](std::string message) {
    return tl::unexpected(Error(Render{mod_audio::BadSetting{std::move(message)}}));
  };
  if (!(options.gain_db >= -codec::kMaxGainDb && options.gain_db <= codec::kMaxGainDb))
    return bad(fmt::format("gain must be from -{0} to {0} dB, got {1}", codec::kMaxGainDb, options.gain_db));
  // Infinity asks for no limit but the WAV file's; 0 for the default one.
  if (!(options.max_seconds >= 0))
    return bad(
        fmt::format("the longest song must be a number of seconds (0 for the default {}, inf for no limit), "
                    "got {}",
                    codec::kMaxSongSeconds, options.max_seconds));
  if (sample_rate == 0) return bad("the sample rate must be at least 1 Hz");
  return {};
}

Error too_long(double seconds, const FrameLimit& limit, bool more_than) {
  return Error(Render{mod_audio::SongTooLong{seconds, limit.seconds, more_than, limit.wav_limit}});
}

// Stores each sample as its trip through a float and back, and counts the
// samples at the player's full scale, where its mix clipped.
std::uint64_t through_float(std::span<std::int16_t> samples) {
  const auto& table = pcm16_float_round_trip();
  std::uint64_t clipped = 0;
  for (std::int16_t& s : samples) {
    clipped += static_cast<std::uint64_t>(s == std::numeric_limits<std::int16_t>::max()) +
               static_cast<std::uint64_t>(s == std::numeric_limits<std::int16_t>::min());
    s = table[static_cast<std::uint16_t>(s) ^ 0x8000u];
  }
  return clipped;
}

// True when the player has more to play after the limit was reached.
bool plays_on(mod_audio::Player& player, std::uint32_t sample_rate) {
  std::int16_t frame[2];
  return player.read(sample_rate, frame) != 0;
}

codec::Result<RenderReport, Error> play_into(mod_audio::Player& player, std::uint32_t loops, std::uint32_t sample_rate,
                                             const FrameLimit& limit, FrameSink& sink, const RenderProgress& progress) {
  const double estimate = player.pass_seconds() * loops;
  // Refused before a sample is played: the player knows the song's length
  // from its patterns, and a few kilobytes of module can spell days.
  if (std::isfinite(estimate) && estimate * sample_rate > static_cast<double>(limit.frames))
    return tl::unexpected(too_long(estimate, limit, false));
  const std::size_t expected = expected_frames(estimate, sample_rate);
  RenderReport report;
  std::size_t written = 0;
  for (;;) {
    const std::size_t wanted = std::min(kChunkFrames, limit.frames - written);
    if (wanted == 0) {
      if (!plays_on(player, sample_rate)) break;
      return tl::unexpected(too_long(limit.seconds, limit, true));
    }
    const auto area = sink.room(wanted);
    if (area.empty()) break;
    const std::size_t n = player.read(sample_rate, area);
    if (n == 0) break;
    report.clipped_samples += through_float(area.first(2 * n));
    sink.commit(n);
    written += n;
    if (progress) progress(written, expected);
  }
  return report;
}

// The WAV file in memory as the sink: room is added as the song plays, so
// memory follows what was rendered, whatever the estimate said.
class WavSink final : public FrameSink {
 public:
  explicit WavSink(std::uint32_t sample_rate) : wav_(sample_rate, 0) {}
  std::span<std::int16_t> room(std::size_t frames) override {
    if (wav_.frames() - written_ < frames) wav_.grow(frames - (wav_.frames() - written_));
    return wav_.samples().subspan(2 * written_, 2 * frames);
  }
  void commit(std::size_t frames) override { written_ += frames; }
  codec::ByteBuffer finish() && { return std::move(wav_).finish(written_); }

 private:
  Pcm16StereoWav wav_;
  std::size_t written_ = 0;
};

}  // namespace

codec::Result<codec::ByteBuffer, Error> to_protracker_bytes(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(form, protracker_form(bytes));
  if (form.converted) return std::move(*form.converted);
  return codec::ByteBuffer(form.bytes);
}

codec::Result<RenderReport, Error> render_module(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                 std::uint32_t sample_rate, const RenderOptions& options,
                                                 FrameSink& sink, const RenderProgress& progress) {
  ZARV_TRY_VOID(check_options(options, sample_rate));
  ZARV_TRY(form, protracker_form(bytes));
  auto player = mod_audio::Player::open(form.bytes, loops);
  if (!player) return tl::unexpected(Error(Render{std::move(player.error())}));
  // The player keeps its own copy of the module; a converted one can go.
  form.converted.reset();
  if (options.gain_db != 0) player->set_gain(static_cast<std::int32_t>(std::lround(options.gain_db * 100)));
  return play_into(*player, loops, sample_rate, frame_limit(options, sample_rate), sink, progress);
}

codec::Result<RenderedWav, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                 std::uint32_t sample_rate, const RenderOptions& options,
                                                 const RenderProgress& progress) {
  WavSink sink(sample_rate);
  ZARV_TRY(report, render_module(bytes, loops, sample_rate, options, sink, progress));
  return RenderedWav{std::move(sink).finish(), report};
}

codec::Result<codec::ByteBuffer, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                       std::uint32_t sample_rate, const RenderProgress& progress) {
  ZARV_TRY(rendered, render_mod_wav(bytes, loops, sample_rate, RenderOptions{}, progress));
  return std::move(rendered.wav);
}

}  // namespace zarv::music
