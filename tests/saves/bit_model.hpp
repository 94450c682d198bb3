/*
 * Models the suppression codec one bit at a time. BitReader takes bits most significant first and,
 * given a mask byte for each record byte, fills only the masked bit positions, leaving the others
 * zero. BitWriter emits the masked bits in the same order, so encoding then decoding with one mask
 * returns the masked bits of the data. splice appends bits from another stream, and finish pads
 * the last byte with zero low bits.
 */
#pragma once
// The suppression codec one bit at a time, exactly as the format describes
// it: the reference the library's byte- and word-wise paths are held to.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zarv::saves::model {

struct BitReader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  // cur keeps the unread bits of the current byte at its top, and bits_left counts them.
  std::uint8_t cur = 0;
  std::uint8_t bits_left = 0;

  // When bits_left is zero, this loads the byte at pos and records 7 remaining bits, because its
  // top bit is returned now. It returns nothing once pos reaches the end.
  std::optional<unsigned> bit() {
    if (bits_left > 0) {
      --bits_left;
    } else {
      if (pos >= data.size()) return std::nullopt;
      cur = data[pos++];
      bits_left = 7;
    }
    const unsigned b = (cur >> 7) & 1u;
    cur = static_cast<std::uint8_t>(cur << 1);
    return b;
  }

  // The decoded bytes, or the index of the byte being assembled when the
  // stream ran out.
  struct Result {
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> failed_at;
  };
  // mask needs at least record_len entries. Each set mask bit, from bit 7 down, reads one bit into
  // that position; for example, mask 0x81 reads two bits into bits 7 and 0.
  Result decode(std::span<const std::uint8_t> mask, std::size_t record_len, std::size_t count) {
    Result r;
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t k = 0; k < record_len; ++k) {
        unsigned out = 0;
        for (int p = 7; p >= 0; --p) {
          if (!((mask[k] >> p) & 1u)) continue;
          auto b = bit();
          if (!b) {
            // failed_at counts only the completed bytes; the partly assembled byte is discarded.
            r.failed_at = r.bytes.size();
            return r;
          }
          out |= *b << p;
        }
        r.bytes.push_back(static_cast<std::uint8_t>(out));
      }
    }
    return r;
  }
};

struct BitWriter {
  std::vector<std::uint8_t> out;
  std::uint8_t acc = 0;
  std::uint8_t acc_bits = 0;

  void bit(unsigned b) {
    acc = static_cast<std::uint8_t>((unsigned{acc} << 1) | (b & 1u));
    if (++acc_bits == 8) {
      out.push_back(acc);
      acc = 0;
      acc_bits = 0;
    }
  }
  // data must hold count × record_len bytes, record after record, which is the layout decode
  // produces.
  void encode(std::span<const std::uint8_t> data, std::span<const std::uint8_t> mask, std::size_t record_len,
              std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t k = 0; k < record_len; ++k) {
        for (int p = 7; p >= 0; --p) {
          if ((mask[k] >> p) & 1u) bit((data[i * record_len + k] >> p) & 1u);
        }
      }
    }
  }
  void splice(std::span<const std::uint8_t> source, std::size_t bit_offset) {
    // This skips the first bit_offset bits of source and takes bit b from byte b/8, most
    // significant first.
    for (std::size_t b = bit_offset; b < 8 * source.size(); ++b) bit((source[b / 8] >> (7 - b % 8)) & 1u);
  }
  std::size_t bit_length() const { return 8 * out.size() + acc_bits; }
  std::vector<std::uint8_t> finish() {
    // Pending bits stay right-aligned in acc until this point; for example, three pending bits 101
    // become the final byte 0xA0.
    if (acc_bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - acc_bits)));
    acc = 0;
    acc_bits = 0;
    return out;
  }
};

}  // namespace zarv::saves::model
