#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "graphics/archive.hpp"
#include "graphics/archive_builder.hpp"
#include "graphics/nibble_input.hpp"

namespace zarv::graphics {
namespace {

using testing::ArchiveBuilder;
using testing::ByteOrder;
using testing::ByteVector;
using testing::concat;
using testing::nibbles;
using testing::payload_header;
using testing::pixels_of;

ByteVector underlay_table(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> records, ByteOrder order) {
  ByteVector out;
  for (auto [overlay, base] : records) {
    testing::put16(out, overlay, order);
    testing::put16(out, base, order);
  }
  return out;
}

// A 3 x 2 base (pixels 1..6) and an overlay whose code-5 run shows three
// base pixels.
ByteVector base_payload(ByteOrder order) { return concat(payload_header(3, 2, order), nibbles("123456 0 1 2 3 4 5")); }
ByteVector overlay_payload(ByteOrder order, std::uint16_t w = 3, std::uint16_t h = 2) {
  return concat(payload_header(w, h, order), nibbles("12345 1 D1 F9 0"));
}

struct Decoded {
  std::string error;
  bool found = false;
  ByteVector pixels;
  std::size_t palette_size = 0;
  std::size_t palette_offset = 0;  // where the palette starts in the file
};

Decoded decode(const ByteVector& bytes, std::uint8_t c1, std::uint8_t c2, std::uint8_t c4) {
  Decoded out;
  auto archive = Archive::parse(bytes);
  if (!archive) {
    out.error = archive.error().message();
    return out;
  }
  auto image = archive->decode_image(c1, c2, c4);
  if (!image) {
    out.error = image.error().message();
    return out;
  }
  if (!*image) return out;
  out.found = true;
  out.pixels = pixels_of((*image)->image);
  out.palette_size = (*image)->palette.size();
  out.palette_offset = static_cast<std::size_t>((*image)->palette.data() - bytes.data());
  return out;
}

TEST(Compose, OverlayShowsItsBaseInBothFormatsAndOrders) {
  for (const std::uint16_t version : {std::uint16_t{4}, std::uint16_t{5}}) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      ArchiveBuilder b;
      b.order = order;
      b.version = version;
      // Format 4 bases are C4towns: a literal run of 6 (1..6).
      const auto base = version == 4 ? b.add_item(concat(payload_header(3, 2, order), nibbles("D0 0005 123456")))
                                     : b.add_item(base_payload(order));
      const auto overlay = b.add_item(overlay_payload(order));
      b.entry(2, 0, 1, 0, overlay);
      b.entry(0, 0, 8, 0, b.add_item(underlay_table({{overlay, base}}, order)));
      b.palette(2, 0, 0, testing::ramp_palette(16));
      auto d = decode(b.bytes(), 2, 0, 0);
      ASSERT_TRUE(d.found) << version << codec::byte_order_name(order) << d.error;
      EXPECT_EQ(d.pixels, (ByteVector{2, 2, 3, 4, 9, 9})) << version << codec::byte_order_name(order);
    }
  }
}

TEST(Compose, OverlayErrors) {
  ArchiveBuilder b;
  const auto base = b.add_item(concat(payload_header(32, 17), nibbles("123456")));
  const auto overlay = b.add_item(concat(payload_header(32, 16), nibbles("12345")));
  const auto short_overlay = b.add_item({1, 2, 3});
  const auto broken_base = b.add_item({1, 2});
  const auto over_broken = b.add_item(overlay_payload(ByteOrder::Little));
  b.entry(0, 0, 8, 0,
          b.add_item(
              underlay_table({{overlay, base}, {short_overlay, base}, {over_broken, broken_base}}, ByteOrder::Little)));
  b.entry(1, 1, 1, 0, overlay).entry(1, 2, 1, 0, short_overlay).entry(1, 3, 1, 0, over_broken);
  b.palette(1, 0, 0, testing::ramp_palette(16));
  const ByteVector bytes = b.bytes();
  EXPECT_EQ(decode(bytes, 1, 1, 0).error,
            "overlay dimensions (32, 16) don't match underlay (32, 17); overlays must composite over a same-size base");
  EXPECT_EQ(decode(bytes, 1, 2, 0).error, "image payload truncated: needed 4 bytes, got 3");
  // The base's own error comes first.
  EXPECT_EQ(decode(bytes, 1, 3, 0).error, "image payload truncated: needed 4 bytes, got 2");
}

TEST(Compose, ChainsCyclesAndSelfReferences) {
  ArchiveBuilder b;
  std::vector<std::uint16_t> chain;
  // Item 1 is the base; items 2..17 each overlay the one before.
  chain.push_back(b.add_item(base_payload(ByteOrder::Little)));
  for (int i = 0; i < 16; ++i) chain.push_back(b.add_item(overlay_payload(ByteOrder::Little)));
  const auto cycle_a = b.add_item(base_payload(ByteOrder::Little));
  const auto cycle_b = b.add_item(base_payload(ByteOrder::Little));
  const auto self = b.add_item(base_payload(ByteOrder::Little));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> records;
  for (std::size_t i = 1; i < chain.size(); ++i) records.emplace_back(chain[i], chain[i - 1]);
  records.emplace_back(cycle_a, cycle_b);
  records.emplace_back(cycle_b, cycle_a);
  records.emplace_back(self, self);
  ByteVector table;
  for (auto [o, u] : records) {
    testing::put16(table, o, ByteOrder::Little);
    testing::put16(table, u, ByteOrder::Little);
  }
  table.push_back(0xEE);  // a partial record is ignored
  b.entry(0, 0, 8, 0, b.add_item(table));
  b.entry(1, 15, 1, 0, chain[15]);  // 16 images deep: drawn
  b.entry(1, 16, 1, 0, chain[16]);  // 17 deep: cut off
  b.entry(1, 20, 1, 0, cycle_a);
  b.entry(1, 21, 1, 0, self);
  b.entry(1, 22, 1, 0, 999);  // no such item
  b.palette(1, 0, 0, testing::ramp_palette(16));
  const ByteVector bytes = b.bytes();

  auto deep = decode(bytes, 1, 15, 0);
  EXPECT_TRUE(deep.found) << deep.error;
  EXPECT_EQ(deep.pixels, (ByteVector{2, 2, 3, 4, 9, 9}));
  EXPECT_FALSE(decode(bytes, 1, 16, 0).found);
  EXPECT_EQ(decode(bytes, 1, 16, 0).error, "");
  EXPECT_FALSE(decode(bytes, 1, 20, 0).found);
  auto plain = decode(bytes, 1, 21, 0);
  EXPECT_TRUE(plain.found);
  EXPECT_EQ(plain.pixels, (ByteVector{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(decode(bytes, 1, 22, 0).found);
  EXPECT_FALSE(decode(bytes, 1, 99, 0).found);
}

TEST(UnderlayTable, BinarySearchInBothOrders) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const ByteVector table = underlay_table({{2, 20}, {5, 50}, {9, 90}, {300, 3000}, {301, 7}}, order);
    for (auto [item, base] : {std::pair{2, 20}, {5, 50}, {9, 90}, {300, 3000}, {301, 7}}) {
      EXPECT_EQ(underlay_of_in(table, order, static_cast<std::uint16_t>(item)), base) << item;
    }
    for (const std::uint16_t missing : std::initializer_list<std::uint16_t>{0, 3, 10, 299, 302})
      EXPECT_FALSE(underlay_of_in(table, order, missing));
  }
  EXPECT_FALSE(underlay_of_in(ByteVector{2, 0, 20}, ByteOrder::Little, 2));
}

// The palette rules, each on an archive with one 4-bit image record.
struct PaletteArchive {
  ArchiveBuilder b;
  std::uint16_t image_item;
  PaletteArchive() { image_item = b.add_item(base_payload(ByteOrder::Little)); }
  PaletteArchive& image(std::uint8_t c1, std::uint8_t c2, std::uint8_t c4) {
    b.entry(c1, c2, 1, c4, image_item);
    return *this;
  }
  // Adds a palette item of `size` bytes whose first byte is `tag`.
  PaletteArchive& palette(std::uint8_t c1, std::uint8_t c2, std::uint8_t c4, std::size_t size, std::uint8_t tag) {
    ByteVector bytes(size, 0);
    for (std::size_t i = 0; i < size; i += 64) bytes[i] = static_cast<std::uint8_t>(tag + i / 64);
    b.palette(c1, c2, c4, std::move(bytes));
    return *this;
  }
  // The first byte of the chosen palette, its size; {0, 0} for none.
  std::pair<int, std::size_t> chosen(std::uint8_t c1, std::uint8_t c2, std::uint8_t c4) const {
    const ByteVector bytes = b.bytes();
    auto d = decode(bytes, c1, c2, c4);
    if (!d.found) return {0, 0};
    return {bytes[d.palette_offset], d.palette_size};
  }
};

TEST(PaletteSelection, Rules) {
  using P = std::pair<int, std::size_t>;
  {
    PaletteArchive a;
    a.image(3, 1, 5).image(3, 1, 6).image(3, 1, 7).image(3, 1, 8);
    a.palette(3, 1, 5, 64, 10);     // own
    a.palette(3, 1, 0xFE, 64, 20);  // shared by variants without their own
    a.palette(3, 1, 7, 63, 30);     // wrong size: not used
    EXPECT_EQ(a.chosen(3, 1, 5), (P{10, 64}));
    EXPECT_EQ(a.chosen(3, 1, 6), (P{20, 64}));
    EXPECT_EQ(a.chosen(3, 1, 7), (P{20, 64}));
  }
  {
    // Any variant's 64-byte palette, first in index order.
    PaletteArchive a;
    a.image(4, 2, 9);
    a.palette(4, 2, 3, 1024, 40).palette(4, 2, 1, 64, 41).palette(4, 2, 2, 64, 42);
    EXPECT_EQ(a.chosen(4, 2, 9), (P{41, 64}));
  }
  {
    // Category 8 uses block 1 of its own set, others of category >= 8 the
    // set of category 8 number 3.
    PaletteArchive a;
    a.image(8, 2, 0).image(9, 7, 0).image(8, 6, 0);
    a.palette(8, 2, 0, 384, 50).palette(8, 3, 0, 384, 60);
    EXPECT_EQ(a.chosen(8, 2, 0), (P{51, 64}));
    EXPECT_EQ(a.chosen(9, 7, 0), (P{61, 64}));
    EXPECT_EQ(a.chosen(8, 6, 0), (P{61, 64}));  // no set 6: the fallback set
  }
  {
    // Below category 8: the general palette (1, 0, 9, 0), then the master.
    PaletteArchive a;
    a.image(3, 1, 5);
    a.palette(1, 0, 0, 64, 70).palette(5, 5, 5, 1024, 80);
    EXPECT_EQ(a.chosen(3, 1, 5), (P{70, 64}));
    PaletteArchive master_only;
    master_only.image(3, 1, 5);
    master_only.palette(5, 5, 5, 1024, 80);
    EXPECT_EQ(master_only.chosen(3, 1, 5), (P{80, 1024}));
    PaletteArchive none;
    none.image(3, 1, 5).image(9, 1, 0);
    EXPECT_EQ(none.chosen(3, 1, 5), (P{0, 0}));
    EXPECT_EQ(none.chosen(9, 1, 0), (P{0, 0}));
  }
  {
    // Trailing-palette archives colour everything with the master palette.
    PaletteArchive a;
    a.image(3, 1, 5);
    a.palette(3, 1, 5, 64, 10).palette(6, 6, 6, 1024, 90);
    a.b.flags(0x01);
    // The image payload has no trailing palette of its own; give it one.
    a.b.items[a.image_item - 1] = concat(base_payload(ByteOrder::Little), ByteVector(16, 0));
    EXPECT_EQ(a.chosen(3, 1, 5), (P{90, 1024}));
  }
  {
    // 8-bit archives always take the master palette, and without one there
    // is no image even though it decodes.
    PaletteArchive a;
    a.image(3, 1, 5);
    a.palette(3, 1, 5, 64, 10);
    a.b.flags(0x40);
    EXPECT_EQ(a.chosen(3, 1, 5), (P{0, 0}));
    a.palette(2, 2, 2, 1024, 95).palette(2, 2, 3, 1024, 96);
    EXPECT_EQ(a.chosen(3, 1, 5), (P{95, 1024}));
  }
}

TEST(PaletteSelection, MasterPaletteSkipsEntriesNamingNoItem) {
  ArchiveBuilder b;
  b.entry(0, 0, 9, 0, 999);
  b.palette(0, 0, 1, ByteVector(1024, 7));
  const ByteVector bytes = b.bytes();
  auto archive = Archive::parse(bytes);
  ASSERT_TRUE(archive);
  auto master = archive->master_pal_irgb();
  ASSERT_TRUE(master);
  EXPECT_EQ(master->size(), 1024u);
  EXPECT_EQ((*master)[0], 7);
}

// The palette fallbacks as a walk over the index in file order: the first
// palette entry that names an item of `size` bytes, of the pair when given.
std::optional<std::span<const std::uint8_t>> first_by_walk(const Archive& archive, std::size_t size,
                                                           std::optional<std::pair<std::uint8_t, std::uint8_t>> pair) {
  for (const auto& entry : archive.entries()) {
    if (entry.cls3 != 9 || entry.data >= archive.entry_count()) continue;
    if (pair && (entry.cls1 != pair->first || entry.cls2 != pair->second)) continue;
    const auto bytes = archive.item(entry.data);
    if (bytes.size() == size) return bytes;
  }
  return std::nullopt;
}

// The same item, not merely the same bytes: items are compared by where
// they start.
const std::uint8_t* start_of(std::optional<std::span<const std::uint8_t>> bytes) {
  return bytes ? bytes->data() : nullptr;
}

// Archives crowded with what the walk must pass over (palette entries of
// other sizes, entries naming no item, repeated keys, other kinds on the
// same class numbers) pick the same palette through the index as by the walk.
TEST(PaletteSelection, IndexedFallbacksPickWhatAWalkInIndexOrderPicks) {
  std::mt19937 rng(27);
  constexpr std::size_t kSizes[] = {0, 63, 64, 64, 65, 384, 1023, 1024, 1024, 1025};
  constexpr std::uint8_t kKinds[] = {9, 9, 9, 9, 1, 8, 11};
  for (int round = 0; round < 200; ++round) {
    ArchiveBuilder b;
    b.order = round % 2 == 0 ? ByteOrder::Little : ByteOrder::Big;
    const unsigned items = 1 + static_cast<unsigned>(rng() % 40);
    for (unsigned k = 0; k < items; ++k) b.add_item(ByteVector(kSizes[rng() % std::size(kSizes)], 0));
    const unsigned entries = static_cast<unsigned>(rng() % 120);
    for (unsigned e = 0; e < entries; ++e) {
      // Data up to a few past the last item, and item 0, the index itself.
      b.entry(static_cast<std::uint8_t>(rng() % 4), static_cast<std::uint8_t>(rng() % 4),
              kKinds[rng() % std::size(kKinds)], static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFE : rng() % 4),
              static_cast<std::uint16_t>(rng() % (items + 4)));
    }
    const ByteVector bytes = b.bytes();
    auto archive = Archive::parse(bytes);
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(start_of(archive->master_pal_irgb()), start_of(first_by_walk(*archive, 1024, std::nullopt)))
        << "round " << round;
    for (std::uint8_t c1 = 0; c1 < 5; ++c1) {
      for (std::uint8_t c2 = 0; c2 < 5; ++c2) {
        EXPECT_EQ(start_of(archive->first_small_palette(c1, c2)), start_of(first_by_walk(*archive, 64, {{c1, c2}})))
            << "round " << round << ", pair (" << int{c1} << ", " << int{c2} << ")";
      }
    }
  }
}

}  // namespace
}  // namespace zarv::graphics
