#pragma once
#include <cstdint>

#include "codec/byte_buffer.hpp"

namespace zarv::graphics {

// Appends 4-bit nibbles to a buffer, high half of each byte first; a value
// of several nibbles goes most significant nibble first (the order the
// decoders' Nibbles reads).
class NibbleWriter {
 public:
  explicit NibbleWriter(codec::ByteBuffer& out) : out_(out) {}

  void put(unsigned nibble) {
    const auto n = static_cast<std::uint8_t>(nibble & 0x0F);
    if (!low_half_) {
      out_.push_back(static_cast<std::uint8_t>(n << 4));
    } else {
      out_[out_.size() - 1] = static_cast<std::uint8_t>(out_[out_.size() - 1] | n);
    }
    low_half_ = !low_half_;
  }
  void put_value(std::uint32_t value, unsigned nibbles) {
    for (unsigned i = nibbles; i > 0; --i) put(value >> (4 * (i - 1)));
  }

 private:
  codec::ByteBuffer& out_;
  bool low_half_ = false;
};

}  // namespace zarv::graphics
