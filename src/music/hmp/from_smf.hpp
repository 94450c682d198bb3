#pragma once
// A Standard MIDI File written back as an HMP song, in the layout
// Hmp::parse reads: the inverse of Hmp::to_smf. A file that hmp-to-mid made
// comes back as the song it came from (to_smf of the result gives the same
// bytes again); a file from any other program keeps its notes, controllers
// and tempos at the same time in seconds, to the nearest HMP tick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music::hmp {

// HMP ticks per quarter note, the resolution Hmp::to_smf writes.
inline constexpr std::uint32_t kTicksPerQuarter = 60;
// The longest delta time an HMP event holds: four groups of 7 bits.
inline constexpr std::uint32_t kMaxDelta = (1u << 28) - 1;

struct FromSmfOptions {
  // Drop the events an HMP song has no room for (system common and
  // real-time messages) and count them, instead of refusing the file.
  bool drop_unsupported = false;
};

// What the conversion did besides writing the song.
struct FromSmfSummary {
  // Events whose time fell between two HMP ticks and went to the nearest.
  std::size_t moved = 0;
  // The largest of those moves, in ticks of the MIDI file's own division.
  double max_shift = 0;
  // The division of the MIDI file, as it reads: "480 ticks per quarter
  // note" or "25 frames of 40 ticks a second".
  std::uint32_t ticks_per_quarter = 0;  // 0 for a time-code division
  // Events dropped under drop_unsupported.
  std::size_t dropped = 0;
  // Tempo events of a time-code file: its clock does not follow them, so
  // the song plays at the fixed rate the HMP ticks are given.
  std::size_t tempos_ignored = 0;
};

// Reads a format-0 or format-1 MIDI file (any division, running status)
// and writes the HMP song. Fails with SmfInvalid for a file it cannot read
// (naming the track, the event and its offset) and with HmpCannotHold for
// a format-2 file, a system message (unless dropped) or a song whose times
// pass the 32 bits an HMP song counts.
codec::Result<codec::ByteBuffer, Error> from_smf(std::span<const std::uint8_t> bytes,
                                                 const FromSmfOptions& options = {}, FromSmfSummary* summary = nullptr);

}  // namespace zarv::music::hmp
