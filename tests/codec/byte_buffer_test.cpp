/*
 * Tests ByteBuffer's growth, appends, shrinking, release, copying and moving, including blocks of
 * many MiB with and without huge pages. A released block is handed back with std::free.
 */
#include "codec/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zarv::codec {
namespace {

TEST(ByteBuffer, GrowsKeepsContentAndReleasesAShrunkBlock) {
  ByteBuffer b;
  for (int i = 0; i < 1000; ++i) b.push_back(static_cast<std::uint8_t>(i));
  // The three characters land at 1000 to 1002, and the two fill bytes at 1003 and 1004.
  b.append(std::string_view("xyz"));
  b.append_fill(2, 0xEE);
  ASSERT_EQ(b.size(), 1005u);
  EXPECT_EQ(b[999], static_cast<std::uint8_t>(999));
  EXPECT_EQ(b[1002], 'z');
  EXPECT_EQ(b[1004], 0xEE);
  b.shrink_to_fit();
  EXPECT_EQ(b.capacity(), 1005u);
  // After release the buffer is empty with a null data pointer, and the caller owns the block.
  std::uint8_t* p = b.release();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.data(), nullptr);
  std::free(p);
}

// A first block of several MiB may be made of huge pages: the bytes survive
// every later growth, whether the buffer started with a reservation or by
// appending, and the block is still free()'s to take.
TEST(ByteBuffer, LargeBlocksKeepContentAcrossEveryGrowth) {
  // The value depends on the whole index, so a chunk placed at the wrong offset would not match.
  const auto pattern = [](std::size_t i) { return static_cast<std::uint8_t>(i * 131 + i / 4099); };
  for (const bool huge_pages : {false, true})
    for (const bool reserve_first : {false, true}) {
      ByteBuffer::use_huge_pages(huge_pages);
      ByteBuffer b;
      // The 5 MiB reservation is outgrown several times on the way to 17 MiB.
      if (reserve_first) b.reserve(std::size_t{5} << 20);
      const std::size_t n = std::size_t{17} << 20;
      for (std::size_t i = 0; i < n; i += 4096) {
        std::uint8_t* p = b.prepare(4096);
        for (std::size_t k = 0; k < 4096; ++k) p[k] = pattern(i + k);
        b.commit(4096);
      }
      ASSERT_EQ(b.size(), n);
      ASSERT_GE(b.capacity(), n);
      std::size_t wrong = 0;
      // Counts mismatches instead of asserting on each of the 17 Mi bytes.
      for (std::size_t i = 0; i < n; ++i) wrong += b[i] != pattern(i);
      EXPECT_EQ(wrong, 0u) << (reserve_first ? "reserved" : "appended") << (huge_pages ? ", huge pages" : "");
      b.shrink_to_fit();
      EXPECT_EQ(b.capacity(), n);
      EXPECT_EQ(b[n - 1], pattern(n - 1));
      std::free(b.release());
    }
  // The setting is made through a static call, so it is switched back off for later tests.
  ByteBuffer::use_huge_pages(false);
}

TEST(ByteBuffer, CopiesAndMovesOwnTheirBytes) {
  ByteBuffer a(3);
  a[0] = 'a';
  ByteBuffer copy = a;
  copy[0] = 'b';
  EXPECT_EQ(a[0], 'a');
  ByteBuffer moved = std::move(copy);
  EXPECT_EQ(moved[0], 'b');
  EXPECT_EQ(moved.size(), 3u);
  moved.resize(5);
  // Growing with resize fills the new bytes with zero.
  EXPECT_EQ(moved[4], 0);
}

}  // namespace
}  // namespace zarv::codec
