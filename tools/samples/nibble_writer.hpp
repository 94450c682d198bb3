#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace zarv::samples {

// Collects nibbles, high half first, into bytes.
class NibbleWriter {
 public:
  void put(unsigned nibble) {
    if (high_) {
      bytes_.push_back(static_cast<std::uint8_t>((nibble & 0xF) << 4));
    } else {
      bytes_.back() |= static_cast<std::uint8_t>(nibble & 0xF);
    }
    high_ = !high_;
  }
  // A value of `count` nibbles, most significant first.
  void put_value(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) put(value >> (4 * i));
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  bool high_ = true;
};

}  // namespace zarv::samples
