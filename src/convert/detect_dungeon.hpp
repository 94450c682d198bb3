#pragma once
#include <cstdint>
#include <span>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "convert/convert_error.hpp"
#include "dungeon/dungeon.hpp"

namespace zarv::convert {

// The byte order of a dungeon file: the first order (little, then big) whose
// header reads, is plausible, and whose declared sections fit in the file.
// Fails with UnrecognizedDungeon; the failed attempts' errors are dropped.
codec::Result<codec::ByteOrder, ConvertError> detect_dungeon(std::span<const std::uint8_t> bytes);
// detect_dungeon, then the whole file parsed in that order. The dungeon
// keeps views into `bytes`.
codec::Result<dungeon::Dungeon, ConvertError> parse_dungeon(std::span<const std::uint8_t> bytes);

}  // namespace zarv::convert
