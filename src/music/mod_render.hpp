#pragma once
// Tracker modules to sound: any accepted module (packed "P41A" or plain
// ProTracker "M.K.") brought into ProTracker form and played into a 16-bit
// stereo WAV file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "codec/byte_buffer.hpp"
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

// The module played for `loops` passes at `sample_rate` into a 16-bit
// stereo WAV file. Each sample the player gives is stored as its trip
// through a float and back (pcm16_float_round_trip), so the file equals
// rendering to floats and converting them, but the player writes straight
// into the file's data area: memory stays near the WAV's size plus the
// module's. Fails as to_protracker_bytes does, or with Render carrying the
// player's refusal ("not a ProTracker module: ...") or the 0-loop error.
// A song longer than a WAV file can hold is an InternalFault.
codec::Result<codec::ByteBuffer, Error> render_mod_wav(std::span<const std::uint8_t> bytes, std::uint32_t loops,
                                                       std::uint32_t sample_rate, const RenderProgress& progress = {});

}  // namespace zarv::music
