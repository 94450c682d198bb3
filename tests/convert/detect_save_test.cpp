#include "convert/detect_save.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zarv::convert {
namespace {

TEST(DetectSave, TheFirstMatchingVariantsParseErrorIsFinal) {
  // Little-endian w_timer_flag 1 picks the DOS variant; the file is then
  // too short, and big-endian is never tried.
  std::vector<std::uint8_t> bytes(42, 0);
  bytes[0] = 1;
  auto r = detect_save(bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "vosave too short: need at least 87 header bytes, got 42 at 0x0");

  bytes[0] = 0;
  bytes[38] = 0x12;  // neither the beta marker nor a Macintosh header
  auto none = detect_save(bytes);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "unrecognized savegame: no byte order or variant predicate matched");

  bytes.resize(87, 0);
  bytes[1] = 1;
  bytes[38] = 0;
  auto mac = detect_save(bytes);
  ASSERT_TRUE(mac) << mac.error().message();
  EXPECT_EQ(mac->variant, saves::SaveVariant::MacRetail);
  EXPECT_EQ(mac->order, codec::ByteOrder::Big);
}

}  // namespace
}  // namespace zarv::convert
