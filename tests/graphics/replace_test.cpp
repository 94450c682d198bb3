// Images replaced by PNGs in the sample archives (every payload form, both
// byte orders, both formats), and every reason a PNG is refused.
#include "graphics/replace.hpp"

#include <gtest/gtest.h>
#include <spng.h>

#include <memory>

#include "graphics/archive.hpp"
#include "graphics/png_reader.hpp"
#include "samples/graphics_samples.hpp"

namespace zarv::graphics {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// The image as the archive draws it, as PNG (what extraction writes).
codec::ByteBuffer exported_png(std::span<const std::uint8_t> archive_bytes, const samples::SampleImage& image) {
  // The parse and decode results are dereferenced unchecked, so this helper is only given sample
  // images that decode with a palette.
  auto archive = Archive::parse(archive_bytes);
  auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
  // Pixels are palette indices; to_png turns them into the palette's colours, so the PNG shows
  // exactly what extraction would write.
  return (*decoded)->image.to_png((*decoded)->palette);
}

// The image with a band of pixels recoloured to another colour of its own
// palette, as RGB, plus the palette indices the archive must then hold.
struct Repaint {
  // png is the repainted picture as the caller would supply it; wanted holds the indices the
  // archive must store once that PNG is taken in.
  codec::ByteBuffer png;
  Image wanted;
};
Repaint repainted(std::span<const std::uint8_t> archive_bytes, const samples::SampleImage& sample) {
  auto archive = Archive::parse(archive_bytes);
  auto decoded = archive->decode_image(sample.cls1, sample.cls2, sample.cls4);
  // A copy of the decoded image, so the band can be changed while the palette stays untouched.
  Image image = (*decoded)->image;
  const std::size_t height = image.height;
  // Rows run from height/3 to height/2 inclusive, clamped to height: height 48 gives rows 16 to
  // 24, and height 1 still gives row 0.
  for (std::size_t y = height / 3; y < height / 2 + 1 && y < height; ++y) {
    // Only even columns change, so width 64 gives 32 recoloured pixels per row, with untouched
    // pixels between them.
    for (std::size_t x = 0; x < image.width; x += 2) {
      auto& p = image.pixels[y * image.width + x];
      // Index 1 becomes 2 and every other index becomes 1, so each touched pixel gets a different
      // index that the palette already holds.
      p = static_cast<std::uint8_t>(p == 1 ? 2 : 1);
    }
  }
  // The PNG is drawn with the image's old palette, and the changed index image is kept as the
  // expected result.
  return {image.to_png((*decoded)->palette), image};
}

// Images come out in the sample's listed order, so after[j] and before[j] line up with
// sample.images[j].
std::vector<Image> every_image(std::span<const std::uint8_t> archive_bytes, const samples::GraphicsSample& sample) {
  auto archive = Archive::parse(archive_bytes);
  std::vector<Image> images;
  for (const auto& image : sample.images) {
    auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
    images.push_back((*decoded)->image);
  }
  return images;
}

// Exporting an image and handing that PNG straight back must report unchanged and return the
// archive byte for byte.
TEST(ReplacePng, AnExportedPngGivesBackTheSameArchiveBytes) {
  for (const auto& sample : samples::graphics_samples()) {
    for (const auto& image : sample.images) {
      SCOPED_TRACE(sample.name + " " + image.form);
      auto outcome = replace_image_png(sample.bytes, image.cls1, image.cls2, image.cls4,
                                       exported_png(sample.bytes, image).bytes());
      ASSERT_TRUE(outcome) << outcome.error().message();
      EXPECT_TRUE(outcome->unchanged);
      EXPECT_TRUE(
          std::equal(outcome->archive.begin(), outcome->archive.end(), sample.bytes.begin(), sample.bytes.end()));
    }
  }
}

// Every form re-encoded: the image reads back as repainted and every other
// image of the archive is drawn as before (overlays over a repainted base
// show the new base where they are transparent, so they are left out).
TEST(ReplacePng, ARepaintedImageIsStoredInItsOwnFormAndNothingElseChanges) {
  // before comes from the original bytes, and every replacement starts again from sample.bytes, so
  // the edits to different images never pile up.
  for (const auto& sample : samples::graphics_samples()) {
    const auto before = every_image(sample.bytes, sample);
    for (std::size_t k = 0; k < sample.images.size(); ++k) {
      const auto& image = sample.images[k];
      SCOPED_TRACE(sample.name + " " + image.form);
      const Repaint repaint = repainted(sample.bytes, image);
      auto outcome = replace_image_png(sample.bytes, image.cls1, image.cls2, image.cls4, repaint.png.bytes());
      ASSERT_TRUE(outcome) << outcome.error().message();
      EXPECT_FALSE(outcome->unchanged);
      // The repaint uses only palette colours, so with default options no pixel needs mapping to a
      // nearest colour.
      EXPECT_EQ(outcome->moved_pixels, 0u);
      auto archive = Archive::parse(outcome->archive.bytes());
      ASSERT_TRUE(archive);
      // The replaced item's payload form is classified from the new archive's byte order, version
      // and eight-bit flag, and must equal that of the same item in the original archive.
      const auto form = classify_payload(archive->item(outcome->item), archive->byte_order(), archive->format_version(),
                                         (archive->format_flags() & kFlagEightBit) != 0);
      const auto old_archive = Archive::parse(sample.bytes);
      const auto old_form =
          classify_payload(old_archive->item(outcome->item), old_archive->byte_order(), old_archive->format_version(),
                           (old_archive->format_flags() & kFlagEightBit) != 0);
      ASSERT_TRUE(form && old_form);
      EXPECT_EQ(*form, *old_form);
      const auto after = every_image(outcome->archive.bytes(), sample);
      for (std::size_t j = 0; j < sample.images.size(); ++j) {
        // The replaced image must read back with exactly the wanted indices; images named as
        // overlays are skipped because they draw the new base through their transparent runs.
        if (j == k) {
          EXPECT_EQ(after[j].pixels, repaint.wanted.pixels);
        } else if (sample.images[j].form.find("overlay") == std::string::npos) {
          EXPECT_EQ(after[j].pixels, before[j].pixels) << sample.images[j].form;
        }
      }
    }
  }
}

// The overlay keeps its transparent runs: once its base is repainted too,
// the overlay shows the new base wherever it showed the old one.
TEST(ReplacePng, AReencodedOverlayStillShowsItsUnderlay) {
  // The overlay is replaced first and its base second, on the archive the first replacement
  // returned, so the overlay's stored runs must survive its base changing.
  const auto samples = samples::graphics_samples();
  const auto& sample = samples[1];  // format 5, little-endian
  ASSERT_EQ(sample.name, "graphics-v5-le.dat");
  // Entries 4 and 5 of the little-endian format-5 sample; only the overlay's form is asserted.
  const auto& base = sample.images[4];
  const auto& overlay = sample.images[5];
  ASSERT_EQ(overlay.form, "overlay over a 4-bit body");
  const Repaint overlay_repaint = repainted(sample.bytes, overlay);
  auto first = replace_image_png(sample.bytes, overlay.cls1, overlay.cls2, overlay.cls4, overlay_repaint.png.bytes());
  ASSERT_TRUE(first) << first.error().message();
  // The base is repainted from the archive that already holds the new overlay.
  const Repaint base_repaint = repainted(first->archive.bytes(), base);
  auto second = replace_image_png(first->archive.bytes(), base.cls1, base.cls2, base.cls4, base_repaint.png.bytes());
  ASSERT_TRUE(second) << second.error().message();

  // The base as it was before either replacement, used to tell where the overlay showed through.
  const auto old_base = every_image(sample.bytes, sample)[4];
  const auto drawn = every_image(second->archive.bytes(), sample)[5];
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    // A pixel where the repainted overlay's index equals the old base's index is taken as one
    // where the base showed through, so it must now show the repainted base; every other pixel
    // must keep the overlay's own repainted index.
    const bool showed_base = overlay_repaint.wanted.pixels[i] == old_base.pixels[i];
    ASSERT_EQ(drawn.pixels[i], showed_base ? base_repaint.wanted.pixels[i] : overlay_repaint.wanted.pixels[i])
        << "pixel " << i;
  }
}

// ---- PNGs that are refused ----

struct SpngFree {
  // Lets unique_ptr free the encoder context on every return from png_of, including after a failed
  // EXPECT.
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// spng write callback: each chunk of encoded bytes is appended to the ByteVector passed as the
// user pointer, and returning 0 reports the write as done.
int append(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* out = static_cast<ByteVector*>(user);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
  return 0;
}

// A PNG of any colour type and depth from raw scanline data.
ByteVector png_of(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, std::uint8_t depth,
                  const ByteVector& pixels, const std::vector<spng_plte_entry>& plte = {},
                  std::uint8_t interlace = SPNG_INTERLACE_NONE) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  ByteVector out;
  // Fields in spng_ihdr order: width, height, bit depth, colour type, compression, filter and
  // interlace, with compression and filter at 0.
  spng_ihdr ihdr{width, height, depth, colour_type, 0, 0, interlace};
  // The output stream must be set before encoding; the encoded file builds up in out.
  EXPECT_EQ(spng_set_png_stream(ctx.get(), append, &out), 0);
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
  // A palette is written only when entries are given, as the indexed case needs.
  if (!plte.empty()) {
    spng_plte table{};
    table.n_entries = static_cast<std::uint32_t>(plte.size());
    std::copy(plte.begin(), plte.end(), table.entries);
    EXPECT_EQ(spng_set_plte(ctx.get(), &table), 0);
  }
  // SPNG_FMT_PNG takes pixels in the PNG's own layout for this header, so a 2 x 2 grey image at 16
  // bits needs 8 bytes; SPNG_ENCODE_FINALIZE ends the file.
  EXPECT_EQ(spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  return out;
}

TEST(ReplacePng, GreyAndIndexedPngsAreMappedLikeRgb) {
  // Grey 0 and 255 and indexed black and white: the first and last colours
  // of the 16-colour sample's general palette (black to white).
  const auto samples = samples::graphics_samples();
  // The 16-colour big-endian format-5 sample; image 3 is 20 x 12 and uses the general palette.
  const auto& sample = samples[4];
  ASSERT_EQ(sample.name, "graphics-v5-16c-be.dat");
  const auto& image = sample.images[3];  // Bits4, 20 x 12, general palette
  ASSERT_EQ(image.expected.width, 20);
  // 240 black pixels with pixel 5 white; the indexed PNG has the same layout, with index 1 as
  // white.
  ByteVector grey(20 * 12, 0);
  grey[5] = 255;
  ByteVector indexed(20 * 12, 0);
  indexed[5] = 1;
  for (const auto& png :
       {png_of(20, 12, SPNG_COLOR_TYPE_GRAYSCALE, 8, grey),
        png_of(20, 12, SPNG_COLOR_TYPE_INDEXED, 8, indexed, {{0, 0, 0, 255}, {255, 255, 255, 255}})}) {
    auto outcome = replace_image_png(sample.bytes, image.cls1, image.cls2, image.cls4, png);
    ASSERT_TRUE(outcome) << outcome.error().message();
    auto archive = Archive::parse(outcome->archive.bytes());
    auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
    // White maps to the last of the 16 entries and black to the first, both from grey and from an
    // indexed PNG.
    EXPECT_EQ((*decoded)->image.pixels[5], 15);
    EXPECT_EQ((*decoded)->image.pixels[4], 0);
  }
}

TEST(ReplacePng, RefusalsNameTheirReason) {
  const auto samples = samples::graphics_samples();
  const auto& sample = samples[0];  // format 4, little-endian
  ASSERT_EQ(sample.name, "graphics-v4-le.dat");
  const auto& plain = sample.images[0];    // C4towns 64 x 48, item 2 under the overlay
  const auto& overlay = sample.images[5];  // drawn over it
  ASSERT_EQ(overlay.form, "overlay (4-bit body) over C4towns");
  // Builds w * h pixels of one colour, three bytes each, as an 8-bit truecolour PNG expects.
  const auto rgb = [](std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ByteVector pixels;
    for (std::uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b});
    return pixels;
  };
  // Colour #010203 is not in the image's palette and nearest-colour mapping is off, so pixel (0,
  // 0) is refused.
  const ByteVector wrong_colour = png_of(64, 48, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb(64, 48, 1, 2, 3));
  // Every byte is 0x80, so each pixel has alpha 128, neither opaque nor fully transparent.
  ByteVector half_transparent = png_of(64, 48, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, ByteVector(64 * 48 * 4, 0x80));
  const auto exported = exported_png(sample.bytes, plain);
  // A PNG the archive accepts, cut in half for the truncated case and used again to ask for a
  // missing record.
  const ByteVector good(exported.begin(), exported.end());
  struct Case {
    const char* name;
    const samples::SampleImage* image;
    ByteVector png;
    // Braced as {nearest colours, resize}: the {false, true} cases allow resizing, so what they
    // refuse is the underlay link or the size limit.
    ReplaceOptions options;
    // Left empty for PNGs that do not decode at all; only the message's prefix is checked for
    // them.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"colour not in the palette",
       &plain,
       wrong_colour,
       {},
       "pixel (0, 0) has colour #010203, which is not in the image's palette (mapping to the nearest colour was not "
       "asked for)"},
      {"partly transparent",
       &plain,
       half_transparent,
       {},
       "pixel (0, 0) is not opaque (alpha 128); only an image drawn over an underlay may have fully transparent "
       "pixels, "
       "where the underlay shows"},
      {"another size",
       &plain,
       png_of(10, 5, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb(10, 5, 0, 0, 0)),
       {},
       "PNG is 10 x 5 pixels but the image is 64 x 48, and resizing it was not asked for"},
      {"resizing an underlay",
       &plain,
       png_of(10, 5, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb(10, 5, 0, 0, 0)),
       {false, true},
       "item 2 is the underlay of item 9, so its size cannot change"},
      {"resizing an overlay",
       &overlay,
       png_of(10, 5, SPNG_COLOR_TYPE_TRUECOLOR, 8, rgb(10, 5, 0, 0, 0)),
       {false, true},
       "the image is drawn over item 2 and must keep that image's size"},
      {"sixteen-bit",
       &plain,
       png_of(2, 2, SPNG_COLOR_TYPE_GRAYSCALE, 16, ByteVector(8, 0)),
       {},
       "PNG has 16-bit channels; save it with 8 bits per channel"},
      {"interlaced",
       &plain,
       png_of(2, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8, ByteVector(4, 0), {}, SPNG_INTERLACE_ADAM7),
       {},
       "PNG is interlaced; save it without interlacing"},
      {"huge",
       &plain,
       png_of(1024, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, ByteVector(1024, 0)),
       {false, true},
       "PNG is 1024 x 1 pixels; an image is at most 1023 x 1023"},
      {"truncated",
       &plain,
       ByteVector(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       {},
       ""},
      {"not a PNG", &plain, ByteVector{'n', 'o', 't', ' ', 'p', 'n', 'g'}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = replace_image_png(sample.bytes, c.image->cls1, c.image->cls2, c.image->cls4, c.png, c.options);
    ASSERT_FALSE(outcome);
    if (c.message.empty()) {
      // rfind with position 0 only matches at the start, so this checks the message begins with
      // the decode-failure prefix.
      EXPECT_EQ(outcome.error().message().rfind("PNG does not decode: ", 0), 0u) << outcome.error().message();
    } else {
      EXPECT_EQ(outcome.error().message(), c.message);
    }
  }
  // No image record has cls1 200 in this sample, so even a valid PNG is refused.
  auto missing = replace_image_png(sample.bytes, 200, 1, 0, good);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no image record for the requested (cls1, cls2, cls4) tuple");
}

TEST(ReplacePng, NearestColoursAreCountedAndAResizedSlotIsStored) {
  const auto samples = samples::graphics_samples();
  const auto& sample = samples[0];
  // Image 1 has no overlay drawn over it, so resizing it is allowed.
  const auto& image = sample.images[1];  // C4towns 37 x 23, nothing drawn over it
  ByteVector pixels;
  // Every pixel is #010203, which is not in the palette, so each of the 50 * 7 = 350 pixels has to
  // move to its nearest colour.
  for (std::uint32_t i = 0; i < 50 * 7; ++i) pixels.insert(pixels.end(), {1, 2, 3});
  const ByteVector png = png_of(50, 7, SPNG_COLOR_TYPE_TRUECOLOR, 8, pixels);
  // {true, true} turns on both nearest-colour mapping and resizing.
  auto outcome = replace_image_png(sample.bytes, image.cls1, image.cls2, image.cls4, png, {true, true});
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_EQ(outcome->moved_pixels, 50u * 7u);
  auto archive = Archive::parse(outcome->archive.bytes());
  auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
  ASSERT_TRUE(decoded && *decoded);
  // The record now holds the PNG's 50 x 7 size in place of 37 x 23.
  EXPECT_EQ((*decoded)->image.width, 50);
  EXPECT_EQ((*decoded)->image.height, 7);
}

}  // namespace
}  // namespace zarv::graphics
