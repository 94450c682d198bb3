#pragma once
// Exporting the lossless dungeon document: written straight from the parsed
// dungeon, with no editable copy of its sections in between.
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "dungeon/dungeon.hpp"

namespace zarv::dungeon {

// The tile data block of a parsed dungeon: its file from the block's start,
// which the header and the descriptors fix (empty when the file ends first).
std::span<const std::uint8_t> tile_data_block(const Dungeon& dungeon);

// The lossless document of `dungeon`: the same text as
// DungeonDump::from_dungeon(dungeon).to_pretty_json(), with the tile data
// block Base64-encoded straight into the output. Writing to memory cannot
// fail short of running out of it, which throws.
codec::ByteBuffer lossless_json(const Dungeon& dungeon);

}  // namespace zarv::dungeon
