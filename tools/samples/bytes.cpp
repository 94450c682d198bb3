/*
 * Bytes is a growable byte buffer with chainable appenders that write into data_. u16 and u32
 * follow the byte order given at construction, while u16be and u32be always write big-endian.
 * patch_u16 and patch_u32 overwrite bytes that were already appended, using the same order, so a
 * value can be filled in after the bytes that follow it.
 */
#include "samples/bytes.hpp"

namespace zarv::samples {

Bytes& Bytes::u8(std::uint8_t v) {
  data_.push_back(v);
  return *this;
}

Bytes& Bytes::u16(std::uint16_t v) {
  // Little-endian writes the low byte first, so 0x1234 gives 34 12; big order goes through u16be
  // and gives 12 34.
  return order_ == Order::Little ? u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)) : u16be(v);
}

Bytes& Bytes::u32(std::uint32_t v) {
  // Built from two u16 halves, low half first in little order, so the byte order stays consistent
  // with u16.
  return order_ == Order::Little ? u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16))
                                 : u32be(v);
}

Bytes& Bytes::u16be(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }

Bytes& Bytes::u32be(std::uint32_t v) {
  return u16be(static_cast<std::uint16_t>(v >> 16)).u16be(static_cast<std::uint16_t>(v));
}

Bytes& Bytes::raw(std::span<const std::uint8_t> bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes& Bytes::text(std::string_view ascii) {
  data_.insert(data_.end(), ascii.begin(), ascii.end());
  return *this;
}

Bytes& Bytes::fill(std::size_t n, std::uint8_t v) {
  data_.insert(data_.end(), n, v);
  return *this;
}

void Bytes::patch_u16(std::size_t at, std::uint16_t v) {
  const bool little = order_ == Order::Little;
  // at() throws std::out_of_range if the bytes were never appended, so space must be reserved
  // before it is patched.
  data_.at(at) = static_cast<std::uint8_t>(little ? v : v >> 8);
  data_.at(at + 1) = static_cast<std::uint8_t>(little ? v >> 8 : v);
}

void Bytes::patch_u32(std::size_t at, std::uint32_t v) {
  const bool little = order_ == Order::Little;
  // In big order the low half goes two bytes later, so patching 0x11223344 at 0 gives 11 22 33 44.
  patch_u16(little ? at : at + 2, static_cast<std::uint16_t>(v));
  patch_u16(little ? at + 2 : at, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace zarv::samples
