#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music {

// Turns a cursor's failed read into OutOfRange naming `what` (a string
// literal), the read's offset and the input's length:
// `cursor.range(at, n).map_error(out_of_range("sample_data"))`.
inline auto out_of_range(std::string_view what) {
  return [what](const codec::OutOfBounds& miss) { return Error(OutOfRange{what, miss.offset, miss.length}); };
}

// The same, for a read whose failure is reported at `offset` rather than
// where the read began (a table named by the position of its count).
inline auto out_of_range_at(std::string_view what, std::size_t offset) {
  return [what, offset](const codec::OutOfBounds& miss) { return Error(OutOfRange{what, offset, miss.length}); };
}

// The view bytes[offset, offset + size), or OutOfRange naming `what`, the
// offset and the input's length when any of it lies outside the input. The
// check cannot overflow.
codec::Result<std::span<const std::uint8_t>, Error> check_range(std::span<const std::uint8_t> bytes,
                                                               std::size_t offset, std::size_t size,
                                                               std::string_view what);

}  // namespace zarv::music
