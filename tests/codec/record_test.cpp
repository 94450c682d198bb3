/*
 * Tests the ZARV_RECORD reader and writer: fields are read in declaration order with each
 * multi-byte value in the requested byte order, arrays and nested records included, and
 * to_bytes_with_endian writes the same layout back. A record given ZARV_RECORD_BYTE_ORDER reads
 * with no order argument. A short input yields a RecordError whose frames name the field that ran
 * out, innermost first, each carrying this file and the line of the ZARV_RECORD that declared it,
 * which kPairLine and kSampleLine capture. encode_u16_words and decode_u16_words are checked
 * alongside.
 */
#include "codec/record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "codec/words.hpp"

namespace zarv::codec {
namespace {

// Read as three packed bytes in declaration order: lo at 0, hi at 1 and 2, with no padding
// between.
struct Pair {
  std::uint8_t lo;
  std::int16_t hi;
};
// __LINE__ + 1 is the line of the ZARV_RECORD below, the line that error frames for Pair's fields
// report.
constexpr int kPairLine = __LINE__ + 1;
ZARV_RECORD(Pair, lo, hi)

struct Sample {
  std::uint16_t first;
  std::uint8_t second;
  std::uint32_t third;
  std::array<std::uint16_t, 2> fourth;
  Pair fifth;
};
constexpr int kSampleLine = __LINE__ + 1;
ZARV_RECORD(Sample, first, second, third, fourth, fifth)

struct BigOnly {
  std::uint16_t word;
};
ZARV_RECORD(BigOnly, word)
ZARV_RECORD_BYTE_ORDER(BigOnly, ByteOrder::Big)

std::vector<std::uint8_t> v(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST(RecordRead, SixteenBitFieldFollowsByteOrderAndBytesDoNot) {
  auto bytes = v({0x01, 0x02, 0x03});
  // With bytes 01 02 03, hi is bytes 1 and 2: little-endian gives 0x0302, big-endian 0x0203; lo is
  // a single byte and reads 1 either way.
  EXPECT_EQ(read_record<Pair>(bytes, ByteOrder::Little)->hi, 0x0302);
  EXPECT_EQ(read_record<Pair>(bytes, ByteOrder::Big)->hi, 0x0203);
  EXPECT_EQ(read_record<Pair>(bytes, ByteOrder::Little)->lo, 1);
  EXPECT_EQ(read_record<Pair>(bytes, ByteOrder::Big)->lo, 1);
}

TEST(RecordRead, FieldsInDeclarationOrderIncludingArraysAndNestedRecords) {
  // first  second third        fourth            fifth
  auto bytes = v({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xFF, 0xFE});
  auto little = read_record<Sample>(bytes, ByteOrder::Little);
  ASSERT_TRUE(little);
  EXPECT_EQ(little->first, 0x0201);
  EXPECT_EQ(little->second, 0x03);
  // third takes bytes 3 to 6, and each element of the fourth array is read in the chosen order on
  // its own.
  EXPECT_EQ(little->third, 0x07060504u);
  EXPECT_EQ(little->fourth, (std::array<std::uint16_t, 2>{0x0908, 0x0B0A}));
  EXPECT_EQ(little->fifth.lo, 0x0C);
  // fifth.hi from FF FE is negative in both orders: 0xFEFF little-endian, 0xFFFE big-endian.
  EXPECT_EQ(little->fifth.hi, static_cast<std::int16_t>(0xFEFF));
  auto big = read_record<Sample>(bytes, ByteOrder::Big);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->third, 0x04050607u);
  EXPECT_EQ(big->fifth.hi, static_cast<std::int16_t>(0xFFFE));
}

TEST(RecordRead, ConsumesExactlyTheRecordAndAdvances) {
  auto bytes = v({1, 2, 3, 4, 5, 6});
  ByteCursor cursor(bytes);
  // Two Pairs fill the six bytes exactly; the third read finds nothing left and fails.
  ASSERT_TRUE(read_record<Pair>(cursor, ByteOrder::Little));
  EXPECT_EQ(cursor.position(), 3u);
  auto second = read_record<Pair>(cursor, ByteOrder::Little);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->lo, 4);
  EXPECT_EQ(cursor.position(), 6u);
  EXPECT_FALSE(read_record<Pair>(cursor, ByteOrder::Little));
}

TEST(RecordWrite, RoundTripsInBothOrders) {
  // fifth.hi of -2 checks that a signed field survives writing and reading back in both orders.
  Sample s{0xA1B2, 0xC3, 0xD4E5F607, {0x1122, 0x3344}, {0x55, -2}};
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    ByteBuffer bytes = to_bytes_with_endian(s, order);
    // The writer emits exactly the record's binary size, with no padding added.
    ASSERT_EQ(bytes.size(), binary_size<Sample>());
    auto back = read_record<Sample>(bytes.bytes(), order);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, s.first);
    EXPECT_EQ(back->third, s.third);
    EXPECT_EQ(back->fourth, s.fourth);
    EXPECT_EQ(back->fifth.hi, -2);
  }
  ByteBuffer big = to_bytes_with_endian(s, ByteOrder::Big);
  // Big-endian puts first's high byte 0xA1 at offset 0.
  EXPECT_EQ(big[0], 0xA1);
  EXPECT_EQ(big[1], 0xB2);
}

TEST(RecordRead, FixedOrderRecordsUseTheirOwnOrder) {
  // BigOnly fixes big-endian, so read_record takes no order and 12 34 gives 0x1234.
  const ByteBuffer bytes(v({0x12, 0x34}));
  ByteCursor cursor(bytes.bytes());
  EXPECT_EQ(read_record<BigOnly>(cursor)->word, 0x1234);
}

TEST(RecordRead, ShortInputNamesTheFieldThatRanOutInnermostFirst) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> frames;
  };
  // Cut points: no bytes fails at first; 5 bytes stops inside third (bytes 3 to 6); 9 stops inside
  // fourth (bytes 7 to 10); 13 reads fifth's lo but not hi, adding Pair's frame ahead of Sample's.
  const std::vector<Case> cases = {
      {{}, {"While parsing field 'first' in Sample"}},
      {{1, 2, 3, 4, 5}, {"While parsing field 'third' in Sample"}},  // cut inside the third field
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {"While parsing field 'fourth' in Sample"}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       {"While parsing field 'hi' in Pair", "While parsing field 'fifth' in Sample"}},
  };
  for (const auto& c : cases) {
    auto result = read_record<Sample>(c.bytes, ByteOrder::Little);
    ASSERT_FALSE(result) << c.bytes.size();
    const RecordError& e = result.error();
    EXPECT_EQ(e.root_cause_text(), "failed to fill whole buffer");
    ASSERT_EQ(e.frames().size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(e.frames()[i].message, c.frames[i]);
      ASSERT_TRUE(e.frames()[i].location);
      EXPECT_EQ(e.frames()[i].location->file, "tests/codec/record_test.cpp");
    }
    // The outermost frame points to Sample's ZARV_RECORD line; the inner frame, when present,
    // points to Pair's.
    EXPECT_EQ(e.frames().back().location->line, kSampleLine);
    if (c.frames.size() == 2) {
      EXPECT_EQ(e.frames()[0].location->line, kPairLine);
    }
  }
}

TEST(Words, EncodeInEitherOrder) {
  const std::vector<std::uint16_t> words = {0x1234, 0xABCD};
  // Each word becomes two bytes in the given order; an empty list gives an empty buffer.
  EXPECT_EQ(encode_u16_words(words, ByteOrder::Little), ByteBuffer(v({0x34, 0x12, 0xCD, 0xAB})));
  EXPECT_EQ(encode_u16_words(words, ByteOrder::Big), ByteBuffer(v({0x12, 0x34, 0xAB, 0xCD})));
  EXPECT_TRUE(encode_u16_words({}, ByteOrder::Big).empty());
  // A trailing odd byte is dropped, so three bytes decode to a single word.
  auto bytes = v({0x34, 0x12, 0xCD});
  EXPECT_EQ(decode_u16_words(bytes, ByteOrder::Little), std::vector<std::uint16_t>{0x1234});
  EXPECT_EQ(decode_u16_words(bytes, ByteOrder::Big), std::vector<std::uint16_t>{0x3412});
}

}  // namespace
}  // namespace zarv::codec
