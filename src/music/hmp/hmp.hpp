#pragma once
// An HMP song (the DOS release's music): its tracks of MIDI events and its
// tempo, read from the "HMIMIDIP" container, version "013195".
#include <cstdint>
#include <span>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"
#include "music/hmp/event.hpp"

namespace zarv::music {
namespace smf {
struct Summary;
}

struct Hmp {
  std::vector<hmp::Track> tracks;  // in file order
  std::uint32_t bpm = 0;           // quarter notes per minute; 0 when the file gives none

  // Reads the header, the chunk directory and every track. The song owns
  // its data; the input may go away afterwards. Fails with Truncated,
  // HmpSignature, HmpVersion, OutOfRange or HmpTooManyTracks (chunk
  // directory), HmpUnknownStatus or HmpDeltaUnterminated; offsets in track
  // errors count from the start of that track's event data. A parsed song
  // has at most 65,535 tracks, the most a MIDI file counts.
  static codec::Result<Hmp, Error> parse(std::span<const std::uint8_t> bytes);

  // The song as a format-1 Standard MIDI File (smf::encode). Cannot fail
  // for a parsed song; a song built by hand with more than 65,535 tracks is
  // an InternalFault. Channel events with a data byte of 0x80 or more are
  // kept as sequencer-specific meta events, counted in `summary` if given.
  codec::ByteBuffer to_smf(smf::Summary* summary = nullptr) const;

  // parse(bytes) then to_smf(), with the same result and the same first
  // error, in one pass: each track is written into the file as it is read,
  // so nothing is held per event and memory is the input and the file.
  static codec::Result<codec::ByteBuffer, Error> convert_to_smf(std::span<const std::uint8_t> bytes,
                                                                smf::Summary* summary = nullptr);
};

}  // namespace zarv::music
