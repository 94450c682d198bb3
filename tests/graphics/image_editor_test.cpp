// Many images replaced in one editor: the same archive as replacing them one
// call at a time, refusals that change nothing, and the images a change
// touched besides the one replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/archive.hpp"
#include "graphics/archive_builder.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/replace.hpp"
#include "samples/graphics_samples.hpp"

namespace zarv::graphics {
namespace {

using testing::ArchiveBuilder;
using testing::ByteOrder;
using testing::ByteVector;

// The caller supplies width × height pixels; nothing here checks the count.
Image image_of(std::uint16_t width, std::uint16_t height, const ByteVector& pixels) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels = codec::ByteBuffer(pixels);
  return image;
}

// Failures are reported through EXPECT, so the caller's SCOPED_TRACE still names the sample.
DecodedImage decoded(std::span<const std::uint8_t> bytes, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
  auto archive = Archive::parse(bytes);
  EXPECT_TRUE(archive) << archive.error().message();
  auto image = archive->decode_image(cls1, cls2, cls4);
  EXPECT_TRUE(image && *image);
  return **image;
}

// Every image of a sample with pixels 1 and 2 swapped, as PNGs made from
// the archive as read, the way an edited extract folder holds them.
std::vector<codec::ByteBuffer> repainted_pngs(const samples::GraphicsSample& sample) {
  std::vector<codec::ByteBuffer> pngs;
  for (const auto& image : sample.images) {
    DecodedImage d = decoded(sample.bytes, image.cls1, image.cls2, image.cls4);
    // Swaps colours 1 and 2 and keeps every other index, so each image using either colour
    // changes.
    for (auto& p : d.image.pixels) p = static_cast<std::uint8_t>(p == 1 ? 2 : p == 2 ? 1 : p);
    pngs.push_back(d.image.to_png(d.palette));
  }
  return pngs;
}

TEST(ImageEditor, ManyReplacementsGiveWhatReplacingThemOneCallAtATimeGives) {
  for (const auto& sample : samples::graphics_samples()) {
    SCOPED_TRACE(sample.name);
    const auto pngs = repainted_pngs(sample);
    auto editor = ImageEditor::open(sample.bytes);
    ASSERT_TRUE(editor);
    // Starts as a copy of the sample and is replaced by each single-call result, so it accumulates
    // the same edits as the editor.
    codec::ByteBuffer one_by_one{std::span<const std::uint8_t>(sample.bytes)};
    for (std::size_t k = 0; k < sample.images.size(); ++k) {
      const auto& image = sample.images[k];
      auto together = editor->replace(image.cls1, image.cls2, image.cls4, pngs[k].bytes());
      ASSERT_TRUE(together) << image.form << ": " << together.error().message();
      // replace_image_png takes a whole archive and returns a new one, while the editor keeps its
      // edits between calls.
      auto alone = replace_image_png(one_by_one.bytes(), image.cls1, image.cls2, image.cls4, pngs[k].bytes());
      ASSERT_TRUE(alone) << image.form << ": " << alone.error().message();
      // Each step must agree on whether anything changed and on which item was written.
      EXPECT_EQ(together->unchanged, alone->unchanged) << image.form;
      EXPECT_EQ(together->item, alone->item);
      one_by_one = std::move(alone->archive);
    }
    EXPECT_EQ(editor->to_bytes(), one_by_one);
    // At least one image of each sample must have used colour 1 or 2, or the comparison above
    // would prove nothing.
    EXPECT_NE(one_by_one, codec::ByteBuffer(std::span<const std::uint8_t>(sample.bytes)));

    // Each image's own PNG, all through one editor: nothing changes.
    auto untouched = ImageEditor::open(sample.bytes);
    for (const auto& image : sample.images) {
      const DecodedImage d = decoded(sample.bytes, image.cls1, image.cls2, image.cls4);
      // A PNG made from the image's own pixels and palette must be reported unchanged and leave
      // the replacement count at 0.
      auto outcome = untouched->replace(image.cls1, image.cls2, image.cls4, d.image.to_png(d.palette).bytes());
      ASSERT_TRUE(outcome && outcome->unchanged);
    }
    EXPECT_EQ(untouched->replacements(), 0u);
    EXPECT_EQ(untouched->to_bytes(), codec::ByteBuffer(std::span<const std::uint8_t>(sample.bytes)));
  }
}

// A format-5 archive coloured by the general palette (colour k is (k, 2k,
// 3k)): a 4 x 2 base (1, 1, 0) with an overlay (1, 1, 1) opaque on its top
// row; two records (1, 2, 0) and (1, 2, 1) naming one 3 x 1 item; and an
// image (1, 3, 0) whose item a record of kind 2 names too.
struct Fixture {
  ByteVector bytes;
  // Item numbers returned by add_item, filled in by the constructor.
  std::uint16_t base = 0, overlay = 0, shared = 0, doubly_used = 0;
  ByteVector palette = testing::ramp_palette(16);

  Fixture() {
    constexpr auto order = ByteOrder::Little;
    const Image base_image = image_of(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    // The top row of 9s is the overlay's own; the bottom row equals the base's, so it is written
    // as transparent over the base.
    const Image overlay_image = image_of(4, 2, {9, 9, 9, 9, 5, 6, 7, 8});
    auto payload = [&](const Image& image, const Image* underlay = nullptr) {
      const auto encoded = encode_payload(PayloadForm::Body4, image, order, {}, false, underlay);
      return ByteVector(encoded.begin(), encoded.end());
    };
    ArchiveBuilder b;
    b.order = order;
    b.palette(1, 0, 0, palette);
    base = b.add_item(payload(base_image));
    // Encoded with base as underlay, so the overlay's bottom row is stored as transparent.
    overlay = b.add_item(payload(overlay_image, &base_image));
    shared = b.add_item(payload(image_of(3, 1, {1, 2, 3})));
    doubly_used = b.add_item(payload(image_of(2, 1, {1, 2})));
    // The third argument is 1 for the image records, 2 for the record of kind 2 that also names
    // doubly_used, and 8 for the table item below.
    b.entry(1, 1, 1, 0, base).entry(1, 1, 1, 1, overlay);
    b.entry(1, 2, 1, 0, shared).entry(1, 2, 1, 1, shared);
    b.entry(1, 3, 1, 0, doubly_used).entry(5, 0, 2, 0, doubly_used);
    // Lists overlay then base as 16-bit item numbers; the refusal in the next test shows the
    // editor taking base as the underlay of overlay.
    ByteVector table;
    testing::put16(table, overlay, order);
    testing::put16(table, base, order);
    b.entry(0, 0, 8, 0, b.add_item(table));
    bytes = b.bytes();
  }

  // Uses the archive's own palette, so each pixel maps back to its index without any
  // nearest-colour search.
  codec::ByteBuffer png(std::uint16_t width, std::uint16_t height, const ByteVector& pixels) const {
    return image_of(width, height, pixels).to_png(palette);
  }
};

// Formats an AlsoChanged in the same shape as the expected notes, so a mismatch prints readably.
std::string described(const AlsoChanged& c) {
  return "(" + std::to_string(c.cls1) + ", " + std::to_string(c.cls2) + ", " + std::to_string(c.cls4) + ") item " +
         std::to_string(c.item) + " cause " + std::to_string(c.cause) + ": " + std::to_string(c.pixels) + " pixels, " +
         std::to_string(c.old_width) + "x" + std::to_string(c.old_height) + " -> " + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

std::vector<std::string> also_changed(const ImageEditor& editor) {
  auto changes = editor.also_changed();
  EXPECT_TRUE(changes) << changes.error().message();
  std::vector<std::string> out;
  for (const auto& c : *changes) out.push_back(described(c));
  return out;
}

TEST(ImageEditor, SaysWhichOtherImagesAChangeTouched) {
  const Fixture f;
  const std::string base = std::to_string(f.base), overlay = std::to_string(f.overlay);
  const std::string shared = std::to_string(f.shared);
  struct Step {
    std::uint8_t cls2, cls4;
    codec::ByteBuffer png;
    // The resizing cases pass {false, true}; without it a size change is refused, as the next test
    // shows.
    ReplaceOptions options = {};
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> notes;
  };
  // In the first case pixels 4 and 6 (5→10, 7→11) show through the overlay; in the second only
  // pixel 5 does; the third has no note because the overlay's own picture is written after the
  // base; sharing changes pixels 0 and 2; the resize counts all 4 pixels of 2 x 2; and 5, 5, 5
  // differs from 3, 2, 1 in all three pixels.
  const std::vector<Case> cases = {
      // Pixel 0 lies under the overlay's opaque row; pixels 4 and 6 show.
      {"a repainted base shows through its overlay",
       {{1, 0, f.png(4, 2, {12, 2, 3, 4, 10, 6, 11, 8})}},
       {"(1, 1, 1) item " + overlay + " cause " + base + ": 2 pixels, 4x2 -> 4x2"}},
      {"an overlay replaced before its base is changed again by it",
       {{1, 1, f.png(4, 2, {9, 9, 9, 15, 5, 6, 7, 8})}, {1, 0, f.png(4, 2, {1, 2, 3, 4, 5, 14, 7, 8})}},
       {"(1, 1, 1) item " + overlay + " cause " + base + ": 1 pixels, 4x2 -> 4x2"}},
      {"an overlay replaced after its base keeps its own picture",
       {{1, 0, f.png(4, 2, {1, 2, 3, 4, 5, 14, 7, 8})}, {1, 1, f.png(4, 2, {9, 9, 9, 15, 5, 6, 7, 8})}},
       {}},
      {"a record sharing the item",
       {{2, 0, f.png(3, 1, {3, 2, 1})}},
       {"(1, 2, 1) item " + shared + " cause " + shared + ": 2 pixels, 3x1 -> 3x1"}},
      {"a shared item resized",
       {{2, 1, f.png(2, 2, {1, 1, 1, 1}), {false, true}}},
       {"(1, 2, 0) item " + shared + " cause " + shared + ": 4 pixels, 3x1 -> 2x2"}},
      // The second record's PNG silently undoes the first's: said.
      {"two records of one item both replaced",
       {{2, 0, f.png(3, 1, {3, 2, 1})}, {2, 1, f.png(3, 1, {5, 5, 5})}},
       {"(1, 2, 0) item " + shared + " cause " + shared + ": 3 pixels, 3x1 -> 3x1"}},
      {"an untouched picture changes nothing", {{1, 0, f.png(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = ImageEditor::open(f.bytes);
    ASSERT_TRUE(editor);
    for (const auto& step : c.steps) {
      auto outcome = editor->replace(1, step.cls2, step.cls4, step.png.bytes(), step.options);
      ASSERT_TRUE(outcome) << outcome.error().message();
    }
    // Notes are compared once, after all steps of a case, so they cover the editor's combined
    // state.
    EXPECT_EQ(also_changed(*editor), c.notes);
  }
}

TEST(ImageEditor, ARefusedReplacementChangesNothing) {
  const Fixture f;
  auto editor = ImageEditor::open(f.bytes);
  ASSERT_TRUE(editor);
  // One accepted replacement first, so each refusal must leave an edited state unchanged and the
  // count at 1.
  ASSERT_TRUE(editor->replace(1, 2, 0, f.png(3, 1, {3, 2, 1}).bytes()));
  const codec::ByteBuffer before = editor->to_bytes();

  ByteVector other_palette = f.palette;
  other_palette[5] = 200;  // colour 1 becomes (200, 2, 3), which the archive's palette lacks
  struct Case {
    std::uint8_t cls2, cls4;
    codec::ByteBuffer png;
    ReplaceOptions options;
    std::string message;
  };
  // Refused in turn: an item that a record of kind 2 also names, a size change without the option,
  // a size change of an underlay even with the option, and a colour missing from the palette.
  const std::vector<Case> cases = {
      {3,
       0,
       f.png(2, 1, {2, 1}),
       {},
       "item " + std::to_string(f.doubly_used) +
           " of the image is also the archive's data of a record of kind 2; replacing the image would change that "
           "too"},
      {2, 1, f.png(2, 1, {1, 2}), {}, "PNG is 2 x 1 pixels but the image is 3 x 1, and resizing it was not asked for"},
      {1,
       0,
       f.png(5, 2, ByteVector(10, 1)),
       {false, true},
       "item " + std::to_string(f.base) + " is the underlay of item " + std::to_string(f.overlay) +
           ", so its size cannot change"},
      {1,
       0,
       image_of(4, 2, ByteVector(8, 1)).to_png(other_palette),
       {},
       "pixel (0, 0) has colour #c80203, which is not in the image's palette (mapping to the nearest colour was not "
       "asked for)"},
  };
  for (const auto& c : cases) {
    auto outcome = editor->replace(1, c.cls2, c.cls4, c.png.bytes(), c.options);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), c.message);
    // Each refusal must leave the bytes and the replacement count as they were after the first
    // replacement.
    EXPECT_EQ(editor->to_bytes(), before);
    EXPECT_EQ(editor->replacements(), 1u);
  }
}

}  // namespace
}  // namespace zarv::graphics
