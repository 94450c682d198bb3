// The sample generator's encoders are written apart from the decoders; every
// image of every sample archive must come back as the picture it encoded.
#include <gtest/gtest.h>

#include "graphics/archive.hpp"
#include "graphics/editable_archive.hpp"
#include "samples/graphics_samples.hpp"

namespace zarv::graphics {
namespace {

// Every sample must parse, and each listed image must decode to its expected size and pixels, with
// a 16- or 256-entry palette and a non-empty PNG. Each image listed as broken must either fail or
// decode to nothing.
TEST(SampleArchives, EveryImageDecodesToThePictureItEncodes) {
  const auto samples = samples::graphics_samples();
  ASSERT_GE(samples.size(), 4u);
  for (const auto& sample : samples) {
    auto archive = Archive::parse(sample.bytes);
    ASSERT_TRUE(archive) << sample.name << ": " << archive.error().message();
    for (const auto& image : sample.images) {
      SCOPED_TRACE(sample.name + " " + image.form);
      auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
      ASSERT_TRUE(decoded) << decoded.error().message();
      ASSERT_TRUE(*decoded) << "no image or no palette";
      const Image& got = (*decoded)->image;
      EXPECT_EQ(got.width, image.expected.width);
      EXPECT_EQ(got.height, image.expected.height);
      EXPECT_TRUE(
          std::equal(got.pixels.begin(), got.pixels.end(), image.expected.pixels.begin(), image.expected.pixels.end()));
      // The palette holds four bytes per entry.
      const auto palette_entries = (*decoded)->palette.size() / 4;
      EXPECT_TRUE(palette_entries == 16 || palette_entries == 256);
      EXPECT_GT(got.to_png((*decoded)->palette).size(), 0u);
    }
    for (const auto& image : sample.broken) {
      auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
      // A broken image passes if decoding returns an error or a result holding no image.
      EXPECT_TRUE(!decoded || !*decoded) << sample.name << " " << image.form << " decoded";
    }
  }
}

// The extract benchmark's archive: images over several categories, each
// of which must draw (a category without a palette would draw nothing).
TEST(SampleArchives, EveryImageOfTheManyImagesArchiveDraws) {
  // Image k sits at cls1 1 + k / 256 and cls2 k % 256, so 2100 images fill nine categories; k =
  // 2099 is cls1 9, cls2 51.
  for (const std::uint16_t count : {std::uint16_t{1}, std::uint16_t{256}, std::uint16_t{2100}}) {
    const auto bytes = samples::many_images_archive(count);
    auto archive = Archive::parse(bytes);
    ASSERT_TRUE(archive) << archive.error().message();
    std::size_t drawn = 0;
    for (std::uint16_t k = 0; k < count; ++k) {
      auto decoded =
          archive->decode_image(static_cast<std::uint8_t>(1 + k / 256), static_cast<std::uint8_t>(k % 256), 0);
      // Only images that decode to a picture are counted, so a category without a palette would
      // bring the count below count.
      if (decoded && *decoded) ++drawn;
    }
    EXPECT_EQ(drawn, count);
  }
}

// Reading a sample into an EditableArchive and writing it back without edits must give exactly the
// original bytes.
TEST(SampleArchives, ReadAndWrittenUnchangedGiveTheSameBytes) {
  for (const auto& sample : samples::graphics_samples()) {
    auto editable = EditableArchive::read(sample.bytes);
    ASSERT_TRUE(editable) << sample.name << ": " << editable.error().message();
    const auto written = editable->to_bytes();
    EXPECT_TRUE(std::equal(written.begin(), written.end(), sample.bytes.begin(), sample.bytes.end())) << sample.name;
  }
}

}  // namespace
}  // namespace zarv::graphics
