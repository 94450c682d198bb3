#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music {

// A cursor's failed read as OutOfRange naming `what` (a string literal),
// the read's offset and the input's length. Built only once a read has
// failed, so the reads that succeed stay free of the error type.
inline Error out_of_range(std::string_view what, const codec::OutOfBounds& miss) {
  return OutOfRange{what, miss.offset, miss.length};
}

// The view bytes[offset, offset + size), or OutOfRange naming `what`, the
// offset and the input's length when any of it lies outside the input. The
// check cannot overflow.
codec::Result<std::span<const std::uint8_t>, Error> check_range(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                                std::size_t size, std::string_view what);

}  // namespace zarv::music
