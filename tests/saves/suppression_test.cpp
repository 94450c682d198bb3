/*
 * Tests a bit-packing codec in which a per-record mask picks which bits of each byte are stored.
 * The decoder reads the masked bits most significant first and keeps a bit position across calls.
 * The encoder appends masked bits, pads the last byte with zeros and can splice in the rest of
 * another buffer from any bit offset. A seeded random test checks both directions against the
 * bit-by-bit model, including the exact error each input gives.
 */
#include "saves/suppression.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "saves/bit_model.hpp"
#include "saves/save_support.hpp"

namespace zarv::saves {
namespace {

using test::Bytes;
using test::to_vector;

TEST(SuppressionDecoder, ReadsMaskedBitsMostSignificantFirst) {
  const Bytes abc = {0xA5, 0x3C, 0x0F};
  SuppressionDecoder whole(abc);
  // Mask 0xFF with record length 1 takes all eight bits of each byte, so three records give the
  // stream back unchanged.
  EXPECT_EQ(whole.decode_record(Bytes{0xFF}, 1, 3).value(), abc);

  // 0x81 takes two bits (1, 1) into bits 7 and 0; the next read starts at
  // the third bit of 0xC0 (0), and so on.
  const Bytes c0 = {0xC0, 0xFF};
  SuppressionDecoder split(c0);
  EXPECT_EQ(split.decode_record(Bytes{0x81}, 1, 1).value(), Bytes{0x81});
  // The decoder resumes at bit 2 of 0xC0, and mask 0x0F reads bits 2 to 5, which are all zero,
  // into output bits 3 to 0.
  EXPECT_EQ(split.decode_record(Bytes{0x0F}, 1, 1).value(), Bytes{0x00});  // bits 0 0 0 0 of 0xC0's tail
  // The three bits go into output bits 7, 6 and 5 as 0, 0, 1, which is 0x20.
  EXPECT_EQ(split.decode_record(Bytes{0xE0}, 1, 1).value(), Bytes{0x20});  // 0 0, then 1 from 0xFF
  // Two bits, then four, then three were read, so the position is 9.
  EXPECT_EQ(split.bit_position(), 9u);

  // A zero mask byte reads nothing, even from an exhausted stream.
  SuppressionDecoder empty(std::span<const std::uint8_t>{});
  // Two records of two bytes each give four zero bytes without reading any input.
  EXPECT_EQ(empty.decode_record(Bytes{0x00, 0x00}, 2, 2).value(), Bytes(4, 0));
}

TEST(SuppressionDecoder, Failures) {
  // One bit short of the last masked bit: the unfinished byte is output 2.
  const Bytes stream = {0xFF, 0xFF};
  SuppressionDecoder short_stream(stream);
  // The mask asks for 8 + 7 + 2 = 17 bits but the stream holds 16, so the decoder runs out in the
  // third output byte, index 2.
  auto r = short_stream.decode_record(Bytes{0xFF, 0x7F, 0x03}, 3, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "unexpected end of compressed input at output byte 2");

  SuppressionDecoder any(stream);
  // The mask is checked against the record length before any record is read, so the call fails
  // even for a count of zero.
  for (std::size_t count : {0u, 2u}) {
    auto m = any.decode_record(Bytes{0xFF, 0xFF, 0xFF}, 4, count);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message(), "mask too short: expected 4 bytes, got 3");
  }
  // A failed call leaves the bit position where it was.
  EXPECT_EQ(any.bit_position(), 0u);
}

TEST(SuppressionEncoder, WritesMaskedBitsAndPadsTheLastByte) {
  SuppressionEncoder e;
  e.write_bits(1, 1);
  e.write_bits(0, 1);
  e.write_bits(1, 1);
  EXPECT_EQ(e.bit_length(), 3u);
  // The bits 1, 0, 1 are padded with five zeros, giving 0x A0.
  EXPECT_EQ(to_vector(std::move(e).finish()), Bytes{0xA0});

  SuppressionEncoder aligned;
  ASSERT_TRUE(aligned.encode_record(Bytes{0x12, 0x34}, Bytes{0xFF, 0xFF}, 2, 1));
  EXPECT_EQ(to_vector(std::move(aligned).finish()), (Bytes{0x12, 0x34}));

  // Bits outside the mask are dropped; decoding gives the record with them cleared.
  SuppressionEncoder dropped;
  // 0xFF & 0x12 keeps two bits and 0xA5 & 0x0F keeps the nibble 5, so six bits are stored.
  ASSERT_TRUE(dropped.encode_record(Bytes{0xFF, 0xA5}, Bytes{0x12, 0x0F}, 2, 1));
  const auto stream = to_vector(std::move(dropped).finish());
  SuppressionDecoder back(stream);
  EXPECT_EQ(back.decode_record(Bytes{0x12, 0x0F}, 2, 1).value(), (Bytes{0x12, 0x05}));
}

TEST(SuppressionEncoder, Failures) {
  SuppressionEncoder e;
  // Two records of two bytes need four source bytes.
  auto source = e.encode_record(Bytes{1, 2, 3}, Bytes{0xFF, 0xFF}, 2, 2);
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().message(), "source buffer too short: need 4 bytes, got 3");
  auto mask = e.encode_record(Bytes{1, 2, 3, 4}, Bytes{0xFF}, 2, 2);
  ASSERT_FALSE(mask);
  EXPECT_EQ(mask.error().message(), "mask too short: expected 2 bytes, got 1");
  // Starting at bit 9 lies past the 8 bits of a one-byte source.
  auto splice = e.splice_remaining_from(Bytes{0xFF}, 9);
  ASSERT_FALSE(splice);
  EXPECT_EQ(splice.error().message(), "source buffer too short: need 9 bytes, got 8");
  // None of the three failed calls wrote a bit.
  EXPECT_EQ(e.bit_length(), 0u);
}

TEST(SuppressionEncoder, SplicesTheRemainingBits) {
  SuppressionEncoder e;
  // Splicing from bit 3 of one byte copies its last 5 bits.
  ASSERT_TRUE(e.splice_remaining_from(Bytes{0xFF}, 3));
  EXPECT_EQ(e.bit_length(), 5u);
  ASSERT_TRUE(e.splice_remaining_from(Bytes{0xFF}, 8));  // nothing left to copy
  // Five ones padded with zeros give 0xF8.
  EXPECT_EQ(to_vector(std::move(e).finish()), Bytes{0xF8});
}

// Random masks biased toward 0x00, 0xFF and short runs (the fast paths),
// random records and splices at every alignment, against the bit model.
TEST(SuppressionCodec, MatchesTheBitByBitModel) {
  // A fixed seed makes every round repeat, so a failing round number can be reproduced.
  std::mt19937_64 rng(11);
  const auto random_mask_byte = [&] {
    switch (rng() % 5) {
      case 0:
        return std::uint8_t{0x00};
      case 1:
        return std::uint8_t{0xFF};
      case 2:
        // A run of 1 to 8 ones shifted left by 0 to 3; the cast drops bits past bit 7, so a run of
        // 8 shifted by 3 becomes 0xF8.
        return static_cast<std::uint8_t>(((1u << (1 + rng() % 8)) - 1) << (rng() % 4));
      default:
        return static_cast<std::uint8_t>(rng());
    }
  };
  const auto random_bytes = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  };
  for (int round = 0; round < 400; ++round) {
    const std::size_t record_len = 1 + rng() % 40;
    const std::size_t count = rng() % 6;
    Bytes mask(record_len);
    for (auto& m : mask) m = random_mask_byte();
    const Bytes data = random_bytes(record_len * count);
    const Bytes source = random_bytes(rng() % 70);
    // Up to seven leading bits put the records at every bit alignment of the stream.
    const std::size_t lead_bits = rng() % 8;
    // The offset runs from 0 up to the source's full bit length, so splicing nothing at the end is
    // tested too.
    const std::size_t splice_from = source.empty() ? 0 : rng() % (8 * source.size() + 1);

    model::BitWriter reference;
    SuppressionEncoder encoder;
    for (std::size_t b = 0; b < lead_bits; ++b) {
      const unsigned bit = rng() & 1u;
      reference.bit(bit);
      encoder.write_bits(bit, 1);
    }
    reference.encode(data, mask, record_len, count);
    ASSERT_TRUE(encoder.encode_record(data, mask, record_len, count));
    // Comparing the lengths after each stage shows which stage went wrong.
    ASSERT_EQ(encoder.bit_length(), reference.bit_length());
    reference.splice(source, splice_from);
    ASSERT_TRUE(encoder.splice_remaining_from(source, splice_from));
    ASSERT_EQ(encoder.bit_length(), reference.bit_length());
    const Bytes stream = reference.finish();
    ASSERT_EQ(to_vector(std::move(encoder).finish()), stream) << "round " << round;

    // Decode the same stream, cut at a random length, from a random byte.
    const std::size_t start = stream.empty() ? 0 : rng() % (stream.size() + 1) / 4;
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(rng() % (stream.size() + 1)));
    model::BitReader model_reader{cut, std::min(start, cut.size())};
    SuppressionDecoder decoder(cut, start);
    const auto expected = model_reader.decode(mask, record_len, count);
    auto got = decoder.decode_record(mask, record_len, count);
    // failed_at is set when the model ran out of input, and holds the output byte it was filling.
    if (expected.failed_at) {
      ASSERT_FALSE(got) << "round " << round;
      EXPECT_EQ(got.error().message(),
                "unexpected end of compressed input at output byte " + std::to_string(*expected.failed_at));
    } else {
      ASSERT_TRUE(got) << "round " << round;
      EXPECT_EQ(*got, expected.bytes);
    }
  }
}

}  // namespace
}  // namespace zarv::saves
