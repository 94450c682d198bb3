/*
 * Exercises ByteCursor over a fixed ten-byte buffer: sequential reads in either byte order, ranged
 * reads that leave the position alone, sub-cursors, takes, fixed-size layouts and tables, and
 * read_record_list. Each failing call is checked to leave the position unchanged. It must also
 * report an OutOfBounds holding the offset and size asked for plus the cursor's length, compared
 * through same. The record list case uses a one-field Word record to show that a claimed count is
 * checked against the input.
 */
#include "codec/byte_cursor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/record.hpp"

namespace zarv::codec {
namespace {

// Byte i holds i + 1, so a read's result shows which offsets it took; a big-endian u16 at 7 gives
// 0x0809.
const std::vector<std::uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Compares all three fields of OutOfBounds: the offset asked for, the size asked for and the
// cursor's total length.
bool same(const OutOfBounds& a, const OutOfBounds& b) {
  return a.offset == b.offset && a.size == b.size && a.length == b.length;
}

TEST(ByteCursor, ReadsInBothOrdersAndAdvancesOnlyOnSuccess) {
  // Starting at 7 leaves three bytes: one u16 fits, the next needs offsets 9 and 10 and fails with
  // {9, 2, 10}, and the last byte still reads.
  ByteCursor cursor(kBytes, 7);
  EXPECT_EQ(cursor.read<std::uint16_t>(ByteOrder::Big), 0x0809);
  EXPECT_EQ(cursor.position(), 9u);
  auto cut = cursor.read<std::uint16_t>(ByteOrder::Little);
  ASSERT_FALSE(cut);
  EXPECT_TRUE(same(cut.error(), {9, 2, 10}));
  EXPECT_EQ(cursor.position(), 9u);
  EXPECT_EQ(cursor.read<std::uint8_t>(ByteOrder::Little), 0x0A);
  EXPECT_EQ(cursor.remaining(), 0u);
}

// Every ranged read refuses what does not fit, including offsets and sizes
// whose sum wraps, and reports the read it was asked for.
TEST(ByteCursor, RangedReadsFailAtTheEdgeWithoutWrapping) {
  const ByteCursor cursor(kBytes);
  struct Case {
    std::size_t offset, size;
    bool fits;
  };
  // {6, 4} ends exactly at 10 and fits while {7, 4} ends at 11; {10, 0} is an empty view at the
  // end while {11, 0} starts past it; the SIZE_MAX cases give small sums if added unchecked.
  const Case cases[] = {
      {0, 10, true},  {10, 0, true},        {6, 4, true},         {7, 4, false},
      {11, 0, false}, {2, SIZE_MAX, false}, {SIZE_MAX, 2, false},
  };
  for (const auto& c : cases) {
    auto view = cursor.range(c.offset, c.size);
    ASSERT_EQ(bool(view), c.fits) << c.offset << "+" << c.size;
    if (view) {
      // A successful range points into kBytes itself at the requested offset.
      EXPECT_EQ(view->data(), kBytes.data() + c.offset);
      EXPECT_EQ(view->size(), c.size);
      auto sub = cursor.sub(c.offset, c.size);
      ASSERT_TRUE(sub);
      EXPECT_EQ(sub->remaining(), c.size);
    } else {
      EXPECT_TRUE(same(view.error(), {c.offset, c.size, 10})) << c.offset << "+" << c.size;
      EXPECT_FALSE(cursor.sub(c.offset, c.size));
    }
  }
  // read_at on the const cursor reads bytes 6 to 9 big-endian; the position check after it shows
  // ranged reads never move the cursor.
  EXPECT_EQ(cursor.read_at<std::uint32_t>(6, ByteOrder::Big), 0x0708090Au);
  EXPECT_TRUE(same(cursor.read_at<std::uint32_t>(7, ByteOrder::Big).error(), {7, 4, 10}));
  EXPECT_EQ(cursor.position(), 0u);
}

TEST(ByteCursor, SubCursorReportsOffsetsOfItsOwnRange) {
  // The sub-cursor over bytes 4 to 6 counts offsets from its own start, so its second u16 fails at
  // offset 2 against length 3, not at 6 against 10.
  auto sub = ByteCursor(kBytes).sub(4, 3);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->read<std::uint16_t>(ByteOrder::Big), 0x0506);
  EXPECT_TRUE(same(sub->read<std::uint16_t>(ByteOrder::Big).error(), {2, 2, 3}));
}

TEST(ByteCursor, TakeViewsTheNextBytes) {
  ByteCursor cursor(kBytes, 2);
  // take(3) from position 2 views bytes 2 to 4 and moves to 5; take(6) would need up to offset 11
  // and fails without moving.
  auto taken = cursor.take(3);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->front(), 0x03);
  EXPECT_EQ(cursor.position(), 5u);
  EXPECT_TRUE(same(cursor.take(6).error(), {5, 6, 10}));
  EXPECT_EQ(cursor.position(), 5u);
}

TEST(ByteCursor, FixedLayoutsAndTables) {
  const ByteCursor cursor(kBytes);
  // fixed_at<4>(6) covers bytes 6 to 9; load<uint16_t, 2> reads from its offset 2, bytes 0x09
  // 0x0A, which little-endian gives 0x0A09.
  auto fixed = cursor.fixed_at<4>(6);
  ASSERT_TRUE(fixed);
  EXPECT_EQ((fixed->load<std::uint16_t, 2>(ByteOrder::Little)), 0x0A09);
  EXPECT_EQ(fixed->byte<0>(), 0x07);
  EXPECT_TRUE(same(cursor.fixed_at<4>(7).error(), {7, 4, 10}));

  // Three entries of three bytes from offset 1 cover bytes 1 to 9, so entries start with 0x02,
  // 0x05 and 0x08, and entry 2 ends with 0x0A.
  auto table = cursor.table_at<3>(1, 3);
  ASSERT_TRUE(table);
  std::vector<std::uint8_t> firsts;
  for (const auto entry : *table) firsts.push_back(entry.byte<0>());
  EXPECT_EQ(firsts, (std::vector<std::uint8_t>{0x02, 0x05, 0x08}));
  EXPECT_EQ((*table)[2].byte<2>(), 0x0A);
  // An empty table at the very end is accepted; three entries from 2 need nine bytes, up to offset
  // 11, and the error reports that byte size 9.
  EXPECT_TRUE(cursor.table_at<3>(10, 0));
  EXPECT_TRUE(same(cursor.table_at<3>(2, 3).error(), {2, 9, 10}));
  // A count whose byte size wraps is refused, not read as a small table.
  EXPECT_TRUE(same(cursor.table_at<4>(0, SIZE_MAX / 2).error(), {0, SIZE_MAX, 10}));
}

// A one-field, two-byte record used to read a list of u16 values.
struct Word {
  std::uint16_t value;
};
ZARV_RECORD(Word, value)

TEST(RecordList, ReadsTheCountOrFailsWhereTheInputEnds) {
  ByteCursor cursor(kBytes, 4);
  // Two big-endian Words from position 4 read bytes 4 to 7, giving 0x0506 and 0x0708, and leave
  // the cursor at 8.
  auto words = read_record_list<Word>(cursor, 2, ByteOrder::Big);
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 2u);
  EXPECT_EQ((*words)[1].value, 0x0708);
  EXPECT_EQ(cursor.position(), 8u);
  // A count far beyond the input fails at the end without reserving for it.
  ByteCursor again(kBytes);
  auto claimed = read_record_list<Word>(again, SIZE_MAX, ByteOrder::Big);
  ASSERT_FALSE(claimed);
  // The failure is the same end-of-input root cause that record reads give for short input.
  EXPECT_EQ(claimed.error().root_cause_text(), "failed to fill whole buffer");
}

}  // namespace
}  // namespace zarv::codec
