/*
 * Checks how identify_save picks a variant and byte order from bytes 0, 1, 38 and 39 of a header,
 * then round-trips a SaveHeader through parse and write in both byte orders. It also checks that a
 * 39-byte input fails with an error frame naming unknown_38.
 */
#include "saves/header.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zarv::saves {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Filler 0x55 keeps every byte the case does not set nonzero; the size guard keeps the writes to
// 38 and 39 inside shorter buffers.
Bytes header_bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b38, std::uint8_t b39, std::size_t size = 42) {
  Bytes h(size, 0x55);
  h[0] = b0;
  h[1] = b1;
  if (size > 39) {
    h[38] = b38;
    h[39] = b39;
  }
  return h;
}

TEST(SaveVariantIdentification, FirstMatchingPredicateWins) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<SaveVariant> variant;
  };
  // DosRetail wins whatever 38 and 39 hold, the beta marker counts in one order only, Macintosh
  // needs both 38 and 39 zero, and 41 bytes are refused even with a DOS retail start.
  const Case cases[] = {
      {"DOS retail whatever 38 holds", header_bytes(0x01, 0x00, 0x12, 0x34), SaveVariant::DosRetail},
      {"beta marker", header_bytes(0x00, 0x00, 0x82, 0x9A), SaveVariant::DosBetaV09},
      {"beta marker swapped", header_bytes(0x00, 0x00, 0x9A, 0x82), std::nullopt},
      {"Macintosh", header_bytes(0x00, 0x01, 0x00, 0x00), SaveVariant::MacRetail},
      {"Macintosh with 38 set", header_bytes(0x00, 0x01, 0x00, 0x01), std::nullopt},
      {"Macintosh with 39 set", header_bytes(0x00, 0x01, 0x01, 0x00), std::nullopt},
      {"0x0101 either way", header_bytes(0x01, 0x01, 0x00, 0x00), std::nullopt},
      {"41 bytes", header_bytes(0x01, 0x00, 0x00, 0x00, 41), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = identify_save(c.bytes);
    // Asserted so that *c.variant is only read when a variant is expected.
    ASSERT_EQ(found.has_value(), c.variant.has_value()) << c.name;
    if (found) {
      EXPECT_EQ(found->variant, *c.variant) << c.name;
      EXPECT_EQ(found->order, variant_byte_order(*c.variant)) << c.name;
    }
  }
}

TEST(SaveHeader, ReadsAndWritesEveryByte) {
  Bytes bytes(42);
  // A nonzero pattern, so a dropped or moved byte changes the written output.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  bytes[5] = 0;  // a NUL in the name; the bytes after it are kept too
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    auto header = SaveHeader::parse(bytes, order);
    ASSERT_TRUE(header);
    codec::ByteBuffer out;
    header->write(out, order);
    EXPECT_EQ(Bytes(out.begin(), out.end()), bytes);
  }
  // Byte 38 is 38*7+1 = 267, stored as 0x0B, and byte 39 is 274, stored as 0x12, so big-endian
  // reads 0x0B12.
  EXPECT_EQ(SaveHeader::parse(bytes, ByteOrder::Big)->unknown_38, 0x0B12);
}

TEST(SaveHeader, ShortInputNamesTheFieldThatRanOut) {
  // 39 bytes hold only the first byte of the 16-bit field at 38, so the read of unknown_38 runs
  // out.
  auto header = SaveHeader::parse(Bytes(39, 0), ByteOrder::Little);
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error().root_cause_text(), "failed to fill whole buffer");
  ASSERT_EQ(header.error().frames().size(), 1u);
  EXPECT_EQ(header.error().frames()[0].message, "While parsing field 'unknown_38' in SaveHeader");
}

}  // namespace
}  // namespace zarv::saves
