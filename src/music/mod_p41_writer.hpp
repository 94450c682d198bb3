#pragma once
// A four-channel ProTracker module ("M.K.") packed as a Player 4.1A module
// ("P41A"), in the layout ModP41::parse reads: the inverse of
// ModP41::to_protracker.
//
// What the packed format keeps: the song (one pattern per position, with
// every note, sample number, effect and parameter), each sample's length,
// volume, finetune, loop and bytes. What it has no room for, so
// to_protracker writes it its own way: the title and sample names (all 0),
// the order table (positions 0, 1, 2 ... each with its own copy of its
// pattern; patterns no position plays are gone), the restart byte (0x7F),
// the finetune's high nibble (the value comes back as a signed byte, -1 as
// 0xFF) and the unused sample slots after the last one in use (0 bytes and
// a repeat length of 1), and bytes after the last sample.
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music::p41 {

// Packs `bytes`, a ProTracker module. Each channel of each position is
// stored once, its rows run-length coded; a channel that reads the same as
// one stored already points at it. Fails with ModCannotPack naming the
// reason: not a four-channel module, a file that ends inside its patterns,
// more than 127 positions, a note the packed format cannot hold (naming the
// pattern, row and channel) or tracks past the 16-bit table's reach.
codec::Result<codec::ByteBuffer, Error> pack_protracker(std::span<const std::uint8_t> bytes);

}  // namespace zarv::music::p41
