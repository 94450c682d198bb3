/*
 * Implements the masked bit stream. A table built at compile time describes each of the 256 mask
 * bytes. The decoder pulls each record byte's masked bits out of a two-byte window and spreads
 * them back under the mask. The encoder packs masked bits through a right-aligned accumulator that
 * emits each full byte. The decoder keeps its bit position between calls, so records must be
 * decoded in stream order; the encoder likewise carries a partial byte through encode_record and
 * splice_remaining_from, and finish must come last.
 */
#include "saves/suppression.hpp"

#include <fmt/format.h>

#include <array>
#include <bit>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"

namespace zarv::saves {
namespace {

// What one mask byte asks for: how many bits it stores and, when they form
// one run, how far that run lies from bit 0 (so a stored value is a shift
// away from its byte).
struct MaskShape {
  std::uint8_t bits = 0;
  std::uint8_t shift = 0;
  bool contiguous = false;
};

constexpr std::array<MaskShape, 256> make_mask_shapes() {
  std::array<MaskShape, 256> shapes{};
  for (unsigned m = 0; m < 256; ++m) {
    // Mask 0 is kept apart because countr_zero(0) gives the type's full width, and shifting m by
    // that much is undefined.
    const unsigned shift = m == 0 ? 0 : static_cast<unsigned>(std::countr_zero(m));
    const unsigned bits = static_cast<unsigned>(std::popcount(m));
    shapes[m].bits = static_cast<std::uint8_t>(bits);
    shapes[m].shift = static_cast<std::uint8_t>(shift);
    // A run is contiguous when shifting it down leaves only low ones: 0x1C has shift 2 and 3 bits,
    // and 0x1C >> 2 is 7, so it is contiguous; 0x05 >> 0 is 5, not 3, so it is not. Mask 0 counts
    // as contiguous.
    shapes[m].contiguous = (m >> shift) == (1u << bits) - 1;
  }
  return shapes;
}
constexpr std::array<MaskShape, 256> kMaskShapes = make_mask_shapes();

// Spreads the `bits` low bits of `value` over the set bits of `mask`, the
// first (most significant) stored bit into the highest mask bit.
std::uint8_t deposit(unsigned value, std::uint8_t mask, unsigned bits) {
  const MaskShape shape = kMaskShapes[mask];
  // A single run only needs a shift: value 5 under 0x1C becomes 5 << 2 = 0x14.
  if (shape.contiguous) return static_cast<std::uint8_t>(value << shape.shift);
  unsigned out = 0;
  unsigned next = bits;
  for (int p = 7; p >= 0; --p) {
    // Gives value bits out from the top as the mask bits are met from bit 7 down: under 0x05,
    // value 0b10 puts 1 in bit 2 and 0 in bit 0, giving 0x04.
    if ((mask >> p) & 1u) out |= ((value >> --next) & 1u) << p;
  }
  return static_cast<std::uint8_t>(out);
}

// The bits of `byte` under `mask`, packed together in order.
unsigned extract(std::uint8_t byte, std::uint8_t mask) {
  const MaskShape shape = kMaskShapes[mask];
  // Byte 0xB4 under 0x1C: 0xB4 >> 2 is 0x2D, and 0x2D & 7 is 5.
  if (shape.contiguous) return (byte >> shape.shift) & ((1u << shape.bits) - 1);
  unsigned out = 0;
  for (int p = 7; p >= 0; --p) {
    // Packs the highest mask bit first, the same order deposit uses, so the two are inverses under
    // any mask.
    if ((mask >> p) & 1u) out = (out << 1) | ((byte >> p) & 1u);
  }
  return out;
}

struct SuppressionErrorText {
  std::string operator()(const MaskTooShort& e) const {
    return fmt::format("mask too short: expected {} bytes, got {}", e.expected, e.got);
  }
  std::string operator()(const UnexpectedEnd& e) const {
    return fmt::format("unexpected end of compressed input at output byte {}", e.index);
  }
  std::string operator()(const SourceTooShort& e) const {
    return fmt::format("source buffer too short: need {} bytes, got {}", e.need, e.got);
  }
  std::string operator()(const SizeMismatch& e) const {
    return fmt::format("size mismatch: expected {} bytes, got {}", e.expected, e.got);
  }
};

}  // namespace

std::string SuppressionError::message() const { return std::visit(SuppressionErrorText{}, value_); }

// The position is kept in bits, so a start past the end becomes the end and any later read fails
// with UnexpectedEnd.
SuppressionDecoder::SuppressionDecoder(std::span<const std::uint8_t> data, std::size_t start)
    : data_(data), bit_(8 * std::min(start, data.size())) {}

codec::Result<std::vector<std::uint8_t>, SuppressionError> SuppressionDecoder::decode_record(
    std::span<const std::uint8_t> mask, std::size_t record_len, std::size_t count) {
  // The mask is checked before anything is allocated, so even count 0 fails on a short mask.
  if (mask.size() < record_len) return tl::unexpected(SuppressionError(MaskTooShort{record_len, mask.size()}));
  std::vector<std::uint8_t> out(record_len * count);
  // On failure the vector is dropped, but decode_into has already moved bit_ past the bytes it did
  // read.
  ZARV_TRY_VOID(decode_into(mask, record_len, count, out));
  return out;
}

codec::Result<void, SuppressionError> SuppressionDecoder::decode_into(std::span<const std::uint8_t> mask,
                                                                      std::size_t record_len, std::size_t count,
                                                                      std::span<std::uint8_t> out) {
  if (mask.size() < record_len) return tl::unexpected(SuppressionError(MaskTooShort{record_len, mask.size()}));
  const std::size_t total_bits = 8 * data_.size();
  const std::uint8_t* const data = data_.data();
  // Works on a local copy of the position and writes it back only at the end or at a failure.
  std::size_t bit = bit_;
  std::size_t index = 0;
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t k = 0; k < record_len; ++k, ++index) {
      const std::uint8_t m = mask[k];
      const unsigned n = kMaskShapes[m].bits;
      // A zero mask byte consumes no bits and always decodes as 0.
      if (n == 0) {
        out[index] = 0;
        continue;
      }
      // bit never exceeds total_bits, so the subtraction cannot wrap; with 3 bits left and n = 5
      // this fails, naming the output byte index.
      if (total_bits - bit < n) {
        bit_ = bit;
        return tl::unexpected(SuppressionError(UnexpectedEnd{index}));
      }
      // The n bits at `bit` lie within two bytes; the second exists unless
      // they end in the first.
      const std::size_t i = bit >> 3;
      const unsigned off = static_cast<unsigned>(bit & 7);
      unsigned window = static_cast<unsigned>(data[i]) << 8;
      // The second byte is read only when the bits cross into it, so the stream's last byte never
      // causes a read past the end.
      if (off + n > 8) window |= data[i + 1];
      // Example: bit 13 gives i 1, off 5, n 6; the window holds bytes 1 and 2, and shifting right
      // by 16 - 5 - 6 = 5 and keeping 6 bits takes byte 1's low three bits and byte 2's top three.
      const unsigned value = (window >> (16 - off - n)) & ((1u << n) - 1);
      out[index] = m == 0xFF ? static_cast<std::uint8_t>(value) : deposit(value, m, n);
      bit += n;
    }
  }
  bit_ = bit;
  return {};
}

codec::Result<void, SuppressionError> SuppressionEncoder::encode_record(std::span<const std::uint8_t> data,
                                                                        std::span<const std::uint8_t> mask,
                                                                        std::size_t record_len, std::size_t count) {
  // Dividing instead of multiplying avoids overflow: record_len 12 with 30 bytes of data allows 2
  // records, so count 3 fails. With record_len 0 nothing is read, so the check is skipped.
  if (record_len != 0 && count > data.size() / record_len) {
    return tl::unexpected(SuppressionError(SourceTooShort{record_len * count, data.size()}));
  }
  if (mask.size() < record_len) return tl::unexpected(SuppressionError(MaskTooShort{record_len, mask.size()}));
  // Each record byte yields at most one output byte, which makes this an upper bound.
  out_.reserve(out_.size() + record_len * count + 1);
  std::size_t index = 0;
  for (std::size_t r = 0; r < count; ++r) {
    for (std::size_t k = 0; k < record_len; ++k, ++index) {
      const std::uint8_t m = mask[k];
      if (m == 0) continue;
      write_bits(m == 0xFF ? data[index] : extract(data[index], m), kMaskShapes[m].bits);
    }
  }
  return {};
}

void SuppressionEncoder::write_bits(std::uint32_t value, unsigned n) {
  // acc_ holds at most 7 pending bits and n is at most 8, so at most 15 bits accumulate and one
  // emitted byte per call is enough. Example: 5 pending bits plus 6 new makes 11, the top 8 are
  // emitted and 3 stay pending.
  acc_ = (acc_ << n) | (value & ((1u << n) - 1));
  acc_bits_ += n;
  if (acc_bits_ >= 8) {
    acc_bits_ -= 8;
    out_.push_back(static_cast<std::uint8_t>(acc_ >> acc_bits_));
    // Clears the emitted bits so acc_ keeps only the 0 to 7 pending ones.
    acc_ &= (1u << acc_bits_) - 1;
  }
}

codec::Result<void, SuppressionError> SuppressionEncoder::splice_remaining_from(std::span<const std::uint8_t> source,
                                                                                std::size_t bit_offset) {
  const std::size_t total = 8 * source.size();
  // An offset exactly at the end is accepted and appends nothing.
  if (total < bit_offset) return tl::unexpected(SuppressionError(SourceTooShort{bit_offset, total}));
  std::size_t j = bit_offset >> 3;
  const unsigned off = static_cast<unsigned>(bit_offset & 7);
  if (off != 0) {
    // Bring the source to a byte boundary.
    write_bits(source[j] & ((1u << (8 - off)) - 1), 8 - off);
    ++j;
  }
  const std::span<const std::uint8_t> rest = source.subspan(j);
  // With no pending bits the source bytes line up with the output and are copied whole.
  if (acc_bits_ == 0) {
    out_.append(rest);
    return {};
  }
  // Every output byte takes the pending bits and the top of the next source
  // byte; eight bytes go per step as one shifted big-endian word.
  const unsigned a = acc_bits_;
  // Each source byte yields exactly one output byte: a pending bits come in, and the last byte's
  // low a bits stay pending.
  std::uint8_t* p = out_.prepare(rest.size());
  std::uint64_t carry = acc_;
  std::size_t k = 0;
  for (; rest.size() - k >= 8; k += 8) {
    const std::uint64_t w = codec::load<std::uint64_t>(rest.data() + k, codec::ByteOrder::Big);
    // The carried a bits go on top and w's top 64 - a bits fill the rest; with a = 3 this is carry
    // << 61 | w >> 3.
    codec::store<std::uint64_t>(p + k, (carry << (64 - a)) | (w >> a), codec::ByteOrder::Big);
    carry = w & ((std::uint64_t{1} << a) - 1);
  }
  for (; k < rest.size(); ++k) {
    const unsigned b = rest[k];
    p[k] = static_cast<std::uint8_t>((carry << (8 - a)) | (b >> a));
    carry = b & ((1u << a) - 1);
  }
  out_.commit(rest.size());
  // acc_bits_ stays a, since a bits are still pending.
  acc_ = static_cast<std::uint32_t>(carry);
  return {};
}

codec::ByteBuffer SuppressionEncoder::finish() && {
  if (acc_bits_ > 0) {
    // Zero bits fill out the partial byte: 3 pending bits 0b101 become 0xA0.
    out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - acc_bits_)));
    acc_ = 0;
    acc_bits_ = 0;
  }
  return std::move(out_);
}

}  // namespace zarv::saves
