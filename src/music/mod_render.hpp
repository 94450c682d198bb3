#pragma once
// Tracker modules to sound: any accepted module (packed "P41A" or plain
// ProTracker "M.K.") brought into ProTracker form and played into a 16-bit
// stereo WAV file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/limits.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music {

// The module in ProTracker form: a packed module converted, a ProTracker
// module copied unchanged. Tests the input in the order of detect(): fewer
// than 8 bytes is Truncated, an HMP song or a MIDI file UnexpectedFormat,
// anything else without "P41A" at 0 or "M.K." at 1080 UnrecognizedFormat;
// a damaged packed module fails as ModP41::parse does.
codec::Result<codec::ByteBuffer, Error> to_protracker_bytes(std::span<const std::uint8_t> bytes);

// Told how far a rendering has come: frames written so far, and the frames
// the player expects in all (0 when it cannot tell; the count may be passed).
using RenderProgress = std::function<void(std::size_t done, std::size_t expected)>;

// How a module is rendered beyond its loop count and rate.
struct RenderOptions {
  // Decibels by which the player scales its mix before it rounds and clips
  // to 16 bits, from -100 to 100 (hundredths of a decibel count). Four
  // channels panned two a side at full level clip; -6 gives them room.
  double gain_db = 0;
  // The longest song rendered, in seconds: by default (and for 0, so that
  // zeroed settings are safe) the library's limit, kMaxSongSeconds; a host
  // that wants longer songs asks for them, kNoSongLimit for no limit but the
  // WAV file's (about 6.8 hours at 44,100 Hz).
  double max_seconds = codec::kMaxSongSeconds;
};

// RenderOptions::max_seconds for no limit but the WAV file's.
inline constexpr double kNoSongLimit = std::numeric_limits<double>::infinity();

// What a rendering tells besides its samples.
struct RenderReport {
  // Samples (left and right counted apart) the player's mix put at full
  // scale, where it clipped.
  std::uint64_t clipped_samples = 0;
};

// Where rendered frames go, block by block: the renderer asks for room,
// the player writes into it, and the renderer says how much it wrote.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Room for `frames` frames (left, right, ...), to be written next. A
  // sink that can take no more (a file whose disk is full) gives no room:
  // the rendering then ends there, as if the song had, and the sink's owner
  // asks it why.
  virtual std::span<std::int16_t> room(std::size_t frames) = 0;
  // The first `frames` frames of the last room are written.
  virtual void commit(std::size_t frames) = 0;
};

// The module played for `loops` passes at `sample_rate` into `sink`. Each
// sample the player gives is stored as its trip through a float and back
// (pcm16_float_round_trip), so a WAV file of the frames equals rendering to
// floats and converting them. Before anything is played, a song that the
// player expects to last longer than a WAV file holds at that rate, or than
// options.max_seconds, fails with Render carrying SongTooLong; a song that
// outlasts the player's estimate fails the same way where it passes the
// limit (the sink then holds what was played). Fails as to_protracker_bytes
// does, with Render carrying the player's refusal ("not a ProTracker module:
// ..."), the 0-loop error, or BadSetting for options out of range.
codec::Result<RenderReport, Error> render_module(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                 std::uint32_t sample_rate, const RenderOptions& options,
                                                 FrameSink& sink, const RenderProgress& progress = {});

// A rendering as a 16-bit stereo WAV file, and its report.
struct RenderedWav {
  codec::ByteBuffer wav;
  RenderReport report;
};

// render_module into a WAV file in memory: the player writes straight into
// the file's data area, which grows as the song plays, so memory stays near
// the WAV's size plus the module's.
codec::Result<RenderedWav, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                 std::uint32_t sample_rate, const RenderOptions& options,
                                                 const RenderProgress& progress = {});

// The same with the default options (no gain, the library's song limit).
codec::Result<codec::ByteBuffer, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                       std::uint32_t sample_rate, const RenderProgress& progress = {});

}  // namespace zarv::music
