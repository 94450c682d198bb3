#pragma once
// Overwrites a big-endian field in place: the Macintosh tests damage one
// field of a well-formed file at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/byte_order.hpp"

namespace zarv::test {

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  codec::store(b.data() + at, v, codec::ByteOrder::Big);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  codec::store(b.data() + at, v, codec::ByteOrder::Big);
}

}  // namespace zarv::test
