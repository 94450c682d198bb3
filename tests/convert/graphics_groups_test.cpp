#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "../graphics/archive_builder.hpp"
#include "convert/operations.hpp"

namespace zarv::convert {
namespace {

using graphics::testing::ArchiveBuilder;
using graphics::testing::payload_header;
using graphics::testing::ramp_palette;

TEST(ArchiveImageGroups, KeysOfOneItemAndOnePaletteMakeOneImage) {
  ArchiveBuilder b;
  b.version = 4;
  // Payloads of a header alone decode to images of colour 0.
  const std::uint16_t wide = b.add_item(payload_header(8, 2));
  const std::uint16_t square = b.add_item(payload_header(4, 4));
  b.palette(0, 0, 0, ramp_palette(256));  // the master palette: every key without its own
  b.palette(1, 7, 3, ramp_palette(16));   // the own palette of (1, 7, 3)
  for (std::uint8_t cls2 = 0; cls2 < 4; ++cls2) b.entry(1, cls2, 1, 0, wide);
  b.entry(1, 7, 1, 3, wide);
  b.entry(1, 5, 1, 0, square);
  b.entry(1, 6, 1, 0, wide);
  const auto bytes = b.bytes();
  auto archive = graphics::Archive::parse(bytes);
  ASSERT_TRUE(archive) << archive.error().message();

  const auto keys = archive_image_keys(*archive);
  ASSERT_EQ(keys.size(), 7u);
  const auto groups = archive_image_groups(*archive, keys);
  EXPECT_EQ(groups, (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3, 6}, {4}, {5}}));
  // What makes grouping safe: every key of a group gives the same PNG.
  for (const auto& group : groups) {
    const auto first = archive_image_png(*archive, keys[group[0]][0], keys[group[0]][1], keys[group[0]][2]);
    ASSERT_TRUE(first);
    for (std::size_t k : group) {
      const auto png = archive_image_png(*archive, keys[k][0], keys[k][1], keys[k][2]);
      ASSERT_TRUE(png);
      EXPECT_TRUE(std::equal(png->begin(), png->end(), first->begin(), first->end())) << "key " << k;
    }
  }
}

}  // namespace
}  // namespace zarv::convert
