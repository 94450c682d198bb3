#pragma once
// The savegame's gameplay state is one bit stream in which only the
// meaningful bits of each record are stored: every record byte has a mask
// byte, and the bits set in it are stored one after another, most
// significant first. The decoder turns such a stream back into records, the
// encoder records into a stream; the masks belong to the record layouts.
//
// Both sides work a byte at a time through a table of the 256 mask values
// (a byte of 0x00 costs nothing, 0xFF and any contiguous run of bits is one
// shift), and the encoder copies the tail of an old stream as a shifted
// copy, eight bytes per step.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "codec/variant_error.hpp"

namespace zarv::saves {

struct MaskTooShort {
  std::size_t expected = 0;
  std::size_t got = 0;
};
struct UnexpectedEnd {
  std::size_t index = 0;  // the output byte being assembled, counted in this call's output
};
struct SourceTooShort {
  std::size_t need = 0;
  std::size_t got = 0;
};
// A decoded gameplay record of an unexpected length.
struct SizeMismatch {
  std::size_t expected = 0;
  std::size_t got = 0;
};

class SuppressionError : public codec::VariantError<MaskTooShort, UnexpectedEnd, SourceTooShort, SizeMismatch> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

// Reads records out of a borrowed bit stream; successive calls continue
// where the previous one stopped, in the middle of a byte if need be.
class SuppressionDecoder {
 public:
  // Starts at byte `start` (clamped to the stream's length).
  explicit SuppressionDecoder(std::span<const std::uint8_t> data, std::size_t start = 0);

  // `count` records of `record_len` bytes, all under `mask`: record_len x
  // count bytes. Fails with MaskTooShort (checked first, also for count 0)
  // or UnexpectedEnd; nothing partial is returned.
  codec::Result<std::vector<std::uint8_t>, SuppressionError> decode_record(std::span<const std::uint8_t> mask,
                                                                           std::size_t record_len, std::size_t count);
  // The same into `out`, which must hold record_len x count bytes.
  codec::Result<void, SuppressionError> decode_into(std::span<const std::uint8_t> mask, std::size_t record_len,
                                                    std::size_t count, std::span<std::uint8_t> out);

  // Bits read so far, counted from the start of the stream.
  std::size_t bit_position() const { return bit_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t bit_ = 0;
};

// Builds a bit stream: encoded records, then possibly the tail of another
// stream, then finish().
class SuppressionEncoder {
 public:
  SuppressionEncoder() = default;
  // Reserves room for a stream of about `bytes` bytes.
  explicit SuppressionEncoder(std::size_t bytes) { out_.reserve(bytes); }
  // Writes the stream behind the bytes already in `prefix` (the rest of a
  // file being built), so that finish() hands over the whole file without a
  // copy. bit_length() counts the stream alone.
  SuppressionEncoder(codec::ByteBuffer prefix, std::size_t bytes)
      : out_(std::move(prefix)), stream_start_(out_.size()) {
    out_.reserve(stream_start_ + bytes);
  }

  // Appends the masked bits of `count` records of `record_len` bytes from
  // the start of `data`; bits outside the mask are dropped. Fails with
  // SourceTooShort (data shorter than record_len x count) or MaskTooShort.
  codec::Result<void, SuppressionError> encode_record(std::span<const std::uint8_t> data,
                                                      std::span<const std::uint8_t> mask, std::size_t record_len,
                                                      std::size_t count);
  // Appends the low `n` bits (n <= 8) of `value`, most significant first.
  void write_bits(std::uint32_t value, unsigned n);
  // Appends every bit of `source` from bit `bit_offset` on. Fails with
  // SourceTooShort (need bit_offset, got 8 x size, both in bits) when the
  // offset lies past the end.
  codec::Result<void, SuppressionError> splice_remaining_from(std::span<const std::uint8_t> source,
                                                              std::size_t bit_offset);
  // Pads a partial last byte with zero bits and hands over the stream.
  codec::ByteBuffer finish() &&;

  std::size_t bit_length() const { return 8 * (out_.size() - stream_start_) + acc_bits_; }

 private:
  codec::ByteBuffer out_;
  std::size_t stream_start_ = 0;  // bytes of out_ before the stream
  std::uint32_t acc_ = 0;         // pending bits, right-aligned
  unsigned acc_bits_ = 0;         // 0 to 7
};

}  // namespace zarv::saves
