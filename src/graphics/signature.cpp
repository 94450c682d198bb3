/*
 * Reads the archive's 4-byte header, picking the byte order from which of the first two bytes has
 * its top bit set, then reading the word and entry count in that order.
 */
#include "graphics/signature.hpp"

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"

namespace zarv::graphics {

codec::Result<Signature, Error> read_signature(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSize = 4;
  auto fields = codec::ByteCursor(bytes).fixed_at<kSize>(0);
  if (!fields) return tl::unexpected(Error(Truncated{kSize, bytes.size()}));
  const std::uint8_t b0 = fields->byte<0>();
  const std::uint8_t b1 = fields->byte<1>();
  Signature signature;
  // Bytes 01 80 give little-endian word 0x8001; bytes 80 01 give big-endian word 0x8001.
  if ((b1 & 0x80) != 0) {
    signature.byte_order = codec::ByteOrder::Little;
  } else if ((b0 & 0x80) != 0) {
    signature.byte_order = codec::ByteOrder::Big;
  } else {
    return tl::unexpected(Error(BadSignature{static_cast<std::uint16_t>(b1 << 8 | b0)}));
  }
  signature.word = fields->load<std::uint16_t, 0>(signature.byte_order);
  signature.entry_count = fields->load<std::uint16_t, 2>(signature.byte_order);
  return signature;
}

}  // namespace zarv::graphics
