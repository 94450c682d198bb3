/*
 * Checks the general contract of the C interface: the version string, the named limits, and the
 * shape of ZarvBuffer on success, on null input, on a short length and when an all-zero record is
 * freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ffi/buffer_views.hpp"
#include "zarv/zarv.h"

namespace {

TEST(PublicApi, VersionIsOneStaticString) {
  const char* first = zarv_version();
  // The library and the header it was built with name one version.
  EXPECT_STREQ(first, ZARV_VERSION);
  EXPECT_EQ(std::string(first), std::to_string(ZARV_VERSION_MAJOR) + "." + std::to_string(ZARV_VERSION_MINOR) + "." +
                                    std::to_string(ZARV_VERSION_PATCH));
  // Repeated calls return the same pointer, so a host may keep it without copying or freeing it.
  EXPECT_EQ(zarv_version(), first);
}

TEST(PublicApi, LimitsAreTheHeadersByName) {
  EXPECT_EQ(zarv_limit("max_song_seconds"), ZARV_MAX_SONG_SECONDS);
  EXPECT_EQ(zarv_limit("max_gain_db"), ZARV_MAX_GAIN_DB);
  EXPECT_EQ(zarv_limit("output_ratio"), ZARV_OUTPUT_RATIO);
  EXPECT_EQ(zarv_limit("max_image_side"), ZARV_MAX_IMAGE_SIDE);
  // Names must match whole: a prefix such as "max_song", an empty name and null all give 0.
  EXPECT_EQ(zarv_limit("max_song"), 0);
  EXPECT_EQ(zarv_limit(""), 0);
  EXPECT_EQ(zarv_limit(nullptr), 0);
}

TEST(PublicApi, SuccessHasDataAndNoError) {
  // These are ArchiveBuilder's first two words in little-endian order: 0x8000 | version 5, then
  // the count 16.
  const uint8_t bytes[] = {0x05, 0x80, 0x10, 0x00};
  ZarvBuffer b = zarv_graphics_header_json(bytes, sizeof bytes);
  ASSERT_EQ(b.error, nullptr);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(buffer_text(b), "{\n  \"format_version\": 5,\n  \"byte_order\": \"LE\",\n  \"entry_count\": 16\n}");
  zarv_buffer_free(b);
}

TEST(PublicApi, NullPointerIsAnEmptyInputWhateverTheLength) {
  ZarvBuffer b = zarv_graphics_header_json(nullptr, 100);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.len, 0u);
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "input ended before 4 bytes were available (got 0)");
  zarv_buffer_free(b);
}

TEST(PublicApi, LengthLimitsWhatIsRead) {
  const uint8_t bytes[] = {0x05, 0x80, 0x10, 0x00};
  // Only 3 of the 4 bytes are offered, so the call must not read the fourth even though it is
  // there.
  ZarvBuffer b = zarv_graphics_header_json(bytes, 3);
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "input ended before 4 bytes were available (got 3)");
  zarv_buffer_free(b);
}

TEST(PublicApi, FreeingAnAllZeroRecordDoesNothing) {
  zarv_buffer_free(ZarvBuffer{nullptr, 0, nullptr});
  SUCCEED();  // the sanitizer build checks that nothing was touched
}

}  // namespace
