// Every payload form written and read back: decode(encode(image)) gives the
// image, over generated pictures of many shapes and sizes up to the
// header's limit, in both byte orders.
#include "graphics/image/encoders/encoders.hpp"

#include <gtest/gtest.h>

#include <random>

#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/payload_form.hpp"

namespace zarv::graphics {
namespace {

using codec::ByteOrder;

// Noise draws a colour for every pixel, Runs draws a new one about once in seven pixels,
// RepeatedRows mostly copies the row above, and Flat never draws, so every pixel stays 0.
enum class Style { Noise, Runs, RepeatedRows, Flat };

// A picture of palette indices below `colours`, drawn in one style.
Image picture(std::uint16_t width, std::uint16_t height, unsigned colours, Style style, std::uint32_t seed) {
  // A fixed seed gives the same picture on every run, so a failing case can be reproduced from its
  // trace.
  std::mt19937 rng(seed);
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t{width} * height);
  std::uint8_t colour = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::size_t x = i % width;
    const bool new_colour = style == Style::Noise || (style == Style::Runs && rng() % 7 == 0);
    if (new_colour) colour = static_cast<std::uint8_t>(rng() % colours);
    // From the second row on, about 12 pixels in 13 copy the pixel above; the others and the whole
    // first row get (x / 3 + 0 or 1) mod colours, e.g. x = 7 gives 2 or 3.
    if (style == Style::RepeatedRows && i >= width && rng() % 13 != 0) {
      colour = image.pixels[i - width];
    } else if (style == Style::RepeatedRows) {
      colour = static_cast<std::uint8_t>((x / 3 + rng() % 2) % colours);
    }
    image.pixels[i] = colour;
  }
  return image;
}

std::array<std::uint8_t, 16> some_local_palette() {
  std::array<std::uint8_t, 16> palette{};
  // Entries 200, 193, … down to 95 for k = 15, all different, so a local palette read back with an
  // entry lost or moved fails the comparison.
  for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = static_cast<std::uint8_t>(200 - 7 * k);
  return palette;
}

struct Shape {
  std::uint16_t width, height;
};
// The header's limits, odd sides (the nibble codecs' padding column), one
// pixel, and empty images.
constexpr Shape kShapes[] = {{0, 0}, {0, 5},   {7, 0},   {1, 1},   {1, 1023}, {1023, 1}, {3, 2},
                             {5, 2}, {37, 23}, {64, 48}, {33, 17}, {1023, 3}, {2, 700}};

// format_version chooses the parser in decode(); eight_bit and trailing_palette go to the format-5
// parser and, with the version, to classify_payload.
struct FormCase {
  PayloadForm form;
  std::uint16_t format_version;
  bool eight_bit;
  bool trailing_palette;
};
// Body4 appears twice, once as 4-bit without a trailing palette and once with eight_bit and a
// trailing palette, so both ways of reading it are covered.
constexpr FormCase kForms[] = {
    {PayloadForm::C4towns, 4, false, false},  {PayloadForm::FmTownsU4, 4, false, false},
    {PayloadForm::Bits4, 5, true, true},      {PayloadForm::Bits8, 5, true, false},
    {PayloadForm::Lz77Mode2, 5, true, false}, {PayloadForm::Lz77Mode3, 5, true, false},
    {PayloadForm::Body4, 5, false, false},    {PayloadForm::Body4, 5, true, true},
};

codec::Result<Image, ImageError> decode(const FormCase& c, std::span<const std::uint8_t> payload, ByteOrder order) {
  return c.format_version == 4 ? parse_format4(payload, order)
                               : parse_format5(payload, order, c.eight_bit, c.trailing_palette);
}

void expect_same(const Image& got, const Image& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  // Reports the index of the first differing pixel rather than printing whole pixel buffers of up
  // to a million entries.
  const auto mismatch = std::mismatch(got.pixels.begin(), got.pixels.end(), want.pixels.begin());
  EXPECT_EQ(mismatch.first, got.pixels.end()) << "first differing pixel " << (mismatch.first - got.pixels.begin());
}

TEST(PayloadEncoders, EveryFormDecodesToTheImageItEncodes) {
  // The seed grows with each picture, so no two cases draw the same pixels.
  std::uint32_t seed = 1;
  for (const auto& c : kForms) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      for (const Shape shape : kShapes) {
        for (Style style : {Style::Noise, Style::Runs, Style::RepeatedRows, Style::Flat}) {
          SCOPED_TRACE(std::string(payload_form_name(c.form)) + " " + std::to_string(shape.width) + "x" +
                       std::to_string(shape.height) + " style " + std::to_string(int(style)) +
                       (order == ByteOrder::Big ? " big" : " little"));
          // 4-bit forms get at most 16 colours, so every index fits in a nibble.
          Image image = picture(shape.width, shape.height, is_four_bit(c.form) ? 16 : 256, style, seed++);
          if (c.form == PayloadForm::Bits4 || c.trailing_palette) image.local_palette = some_local_palette();
          const auto payload = encode_payload(c.form, image, order, {}, c.trailing_palette, nullptr);
          // The form must be recognised from the payload bytes alone as the one that wrote them,
          // before decoding is tried.
          const auto form = classify_payload(payload.bytes(), order, c.format_version, c.eight_bit);
          ASSERT_TRUE(form) << form.error().message();
          EXPECT_EQ(*form, c.form);
          auto decoded = decode(c, payload.bytes(), order);
          ASSERT_TRUE(decoded) << decoded.error().message();
          expect_same(*decoded, image);
          EXPECT_EQ(decoded->local_palette, image.local_palette);
        }
      }
    }
  }
}

TEST(PayloadEncoders, TheLargestImageRoundTripsInEveryForm) {
  for (const auto& c : kForms) {
    SCOPED_TRACE(std::string(payload_form_name(c.form)));
    // 1023 x 1023 is the largest shape in kShapes; the Runs style gives the run codecs long and
    // short runs at this size.
    Image image = picture(1023, 1023, is_four_bit(c.form) ? 16 : 256, Style::Runs, 99);
    if (c.form == PayloadForm::Bits4 || c.trailing_palette) image.local_palette = some_local_palette();
    const auto payload = encode_payload(c.form, image, ByteOrder::Big, {}, c.trailing_palette, nullptr);
    auto decoded = decode(c, payload.bytes(), ByteOrder::Big);
    ASSERT_TRUE(decoded) << decoded.error().message();
    expect_same(*decoded, image);
  }
}

// Runs and counts at the edges of their encodings: every count form of the
// 4-bit body and of C4towns, and runs longer than one count can hold.
TEST(PayloadEncoders, RunsAtEveryCountBoundaryRoundTrip) {
  for (const std::size_t run :
       {1u, 2u, 3u, 8u, 9u, 16u, 17u, 256u, 257u, 271u, 272u, 65535u, 65536u, 65537u, 200000u}) {
    Image image;
    image.width = 1000;
    // Enough 1000-pixel rows for the run plus a pixel on each side: run 1 gives (3 + 999) / 1000 =
    // 1 row, run 200000 gives 201 rows.
    image.height = static_cast<std::uint16_t>((run + 2 + 999) / 1000);
    image.pixels.resize(std::size_t{image.width} * image.height);
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{3});
    // Pixel 0 is 1 and the rest outside the run is 3, so the run of 9s starts at pixel 1 and has a
    // different pixel on each side.
    image.pixels[0] = 1;
    std::fill_n(image.pixels.begin() + 1, run, std::uint8_t{9});
    for (const auto form : {PayloadForm::C4towns, PayloadForm::Body4}) {
      SCOPED_TRACE(std::string(payload_form_name(form)) + " run " + std::to_string(run));
      const auto payload = encode_payload(form, image, ByteOrder::Little, {}, false, nullptr);
      auto decoded = form == PayloadForm::C4towns ? parse_format4(payload.bytes(), ByteOrder::Little)
                                                  : parse_format5(payload.bytes(), ByteOrder::Little, false, false);
      ASSERT_TRUE(decoded) << decoded.error().message();
      expect_same(*decoded, image);
    }
  }
}

TEST(PayloadEncoders, PixelsEqualToTheUnderlayBecomeTransparentRuns) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const Image base = picture(37, 23, 16, Style::Noise, 5);
    Image overlay = base;
    // Own pixels that repeat the row above, where that row shows the
    // underlay: copying them from the row above would be wrong over any
    // other underlay.
    for (std::size_t y = 5; y < 15; ++y) {
      for (std::size_t x = 10; x < 30; ++x) {
        const std::uint8_t above = base.pixels[(y - 1) * 37 + x];
        // Each pixel here always differs from the base: if the base's pixel above differs from the
        // base's own pixel it is copied; otherwise its nibble inverse is used, e.g. above 6 and
        // base 6 give 9.
        overlay.pixels[y * 37 + x] = above != base.pixels[y * 37 + x] ? above : static_cast<std::uint8_t>(~above & 15);
      }
    }
    // Pixels equal to the underlay's are what may be written as transparent, so this payload
    // depends on base.
    const auto payload = encode_4bit_body(overlay, order, {}, true, &base);
    auto decoded = decode_4bit_body(payload.bytes(), 37, 23, true, &base);
    ASSERT_TRUE(decoded) << decoded.error().message();
    expect_same(*decoded, overlay);

    // Drawn over another base, the transparent pixels show that base and
    // the overlay's own pixels stay.
    const Image other = picture(37, 23, 16, Style::Noise, 6);
    auto over_other = decode_4bit_body(payload.bytes(), 37, 23, true, &other);
    ASSERT_TRUE(over_other);
    for (std::size_t i = 0; i < overlay.pixels.size(); ++i) {
      // A pixel counts as the overlay's own when it differs from base; every other pixel must now
      // come from the second underlay.
      const bool own = overlay.pixels[i] != base.pixels[i];
      ASSERT_EQ(over_other->pixels[i], own ? overlay.pixels[i] : other.pixels[i]) << "pixel " << i;
    }
  }
}

TEST(PayloadEncoders, MarksAndSkippedBytesOfTheReplacedPayloadAreKept) {
  // Marks and skipped bytes are carried from a replaced payload into the one written in its place.
  PayloadKeep keep;
  keep.x_mark_bits = 0x1400;  // X-mark 5
  keep.y_mark_bits = 0x0C00;  // Y-mark 3
  keep.skipped = {0xA1, 0xB2, 0xC3, 0xD4};
  const Image image = picture(9, 4, 16, Style::Runs, 3);
  for (const auto& c : kForms) {
    SCOPED_TRACE(std::string(payload_form_name(c.form)));
    const auto payload = encode_payload(c.form, image, ByteOrder::Big, keep, c.trailing_palette, nullptr);
    // PayloadKeep::of reads back from the new payload the same fields that were set above.
    const PayloadKeep kept = PayloadKeep::of(payload.bytes(), ByteOrder::Big, c.form);
    EXPECT_EQ(kept.x_mark_bits, keep.x_mark_bits);
    // The y-mark is compared only for C4towns and Body4.
    const bool free_y_mark = c.form == PayloadForm::C4towns || c.form == PayloadForm::Body4;
    if (free_y_mark) {
      EXPECT_EQ(kept.y_mark_bits, keep.y_mark_bits);
    }
    const bool lz77 = c.form == PayloadForm::Lz77Mode2 || c.form == PayloadForm::Lz77Mode3;
    // For the LZ77 forms the skipped bytes 0, 1 and 3 are compared and byte 2 is not.
    if (lz77) {
      EXPECT_EQ(kept.skipped[0], 0xA1);
      EXPECT_EQ(kept.skipped[1], 0xB2);
      EXPECT_EQ(kept.skipped[3], 0xD4);
    } else if (!free_y_mark) {
      EXPECT_EQ(kept.skipped, keep.skipped);
    }
  }
}

}  // namespace
}  // namespace zarv::graphics
