// Image selection and composition over underlays.
#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "graphics/archive.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/decoders/header.hpp"
#include "graphics/image/payload_form.hpp"

namespace zarv::graphics {
namespace {

// Each underlay record is an overlay item number followed by its underlay item number, 16 bits
// each in the archive's byte order.
constexpr std::size_t kUnderlayRecordSize = 4;
// decode_image's palette fallback: the third set of 16-colour palettes,
// second block.
constexpr std::uint8_t kFallbackPaletteSet = 3;
constexpr std::uint8_t kFallbackPaletteBlock = 1;

}  // namespace

// The binary search relies on records sorted by overlay item; that order is taken as given.
// Example: for records (3, 1), (7, 2), (9, 9) and item 7, the first midpoint is record 1, whose
// key matches, giving 2.
std::optional<std::uint16_t> underlay_of_in(std::span<const std::uint8_t> table, ByteOrder order, std::uint16_t item) {
  // Whole records only: a cut last record is not part of the table.
  auto records = codec::ByteCursor(table).table_at<kUnderlayRecordSize>(0, table.size() / kUnderlayRecordSize);
  if (!records) return std::nullopt;
  std::size_t lo = 0;
  std::size_t hi = records->size();
  while (lo < hi) {
    // Computing the midpoint as lo + (hi - lo) / 2 keeps it from overflowing.
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto record = (*records)[mid];
    const auto key = record.load<std::uint16_t, 0>(order);
    if (key < item) {
      lo = mid + 1;
    } else if (key > item) {
      hi = mid;
    } else {
      return record.load<std::uint16_t, 2>(order);
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> drawn_over(std::span<const std::uint8_t> table, ByteOrder order, std::uint16_t item) {
  auto underlay = underlay_of_in(table, order, item);
  // A record naming the item as its own underlay, such as (9, 9), marks a plain image, so no chain
  // starts there.
  if (underlay == item) return std::nullopt;
  return underlay;
}

codec::Result<std::optional<Image>, ImageError> compose_items(
    const ItemSource& items, std::size_t item, int depth, const ComposeFormat& format,
    std::optional<std::span<const std::uint8_t>> underlay_table) {
  // Running out of depth, or an item past the source, ends the chain with nothing rather than an
  // error, so a cycle in the table stops once depth reaches 0.
  if (depth <= 0 || item >= items.item_count()) return std::nullopt;
  const ByteOrder order = format.order;
  const auto payload = items.item(item);
  std::optional<std::uint16_t> underlay;
  if (underlay_table) {
    // Item numbers are below the 16-bit entry count, so the narrowing is exact.
    underlay = drawn_over(*underlay_table, order, static_cast<std::uint16_t>(item));
  }

  // A plain image decodes whole by the archive's version: format 4, or format 5 with the eight-bit
  // and trailing-palette flags.
  if (!underlay) {
    ZARV_TRY(image, format.version == 4 ? parse_format4(payload, order)
                                        : parse_format5(payload, order, format.eight_bit, format.trailing_palette));
    return std::optional<Image>(std::move(image));
  }

  // The underlay is composed first, one level shallower. For a chain 7 over 2 over 5, item 5
  // decodes, then 2 is drawn on it, then 7.
  auto base = compose_items(items, *underlay, depth - 1, format, underlay_table);
  // An error or a missing base passes straight up, so an overlay is never drawn without its base.
  if (!base || !*base) return base;
  const auto header = ImageHeader::read(payload, order);
  // Only the overlay's header is read first, to compare its size with the base's; any difference
  // is an OverlayMismatch.
  if (!header) return tl::unexpected(ImageError(image_error::Truncated{ImageHeader::kSize, payload.size()}));
  const Image& base_image = **base;
  if (header->width() != base_image.width || header->height() != base_image.height) {
    return tl::unexpected(ImageError(
        image_error::OverlayMismatch{header->width(), header->height(), base_image.width, base_image.height}));
  }
  static_assert(kOverlayForm == PayloadForm::Body4, "overlays decode as 4-bit bodies");
  // The body is decoded as 4-bit data drawn over the base image, which is passed by pointer.
  ZARV_TRY(overlay, decode_4bit_body(payload, header->width(), header->height(), format.trailing_palette, &base_image));
  return std::optional<Image>(std::move(overlay));
}

codec::Result<std::optional<Image>, ImageError> Archive::compose_image_at_dbidx_inner(
    std::size_t item, int depth, ByteOrder order, bool trailing_palette,
    std::optional<std::span<const std::uint8_t>> underlay_table) const {
  // The archive's own items, as they were read.
  struct OwnItems final : ItemSource {
    const Archive& archive;
    explicit OwnItems(const Archive& a) : archive(a) {}
    std::size_t item_count() const override { return archive.entry_count(); }
    std::span<const std::uint8_t> item(std::size_t k) const override { return archive.item(k); }
  };
  // The eight-bit flag comes from the archive's format flags, while trailing_palette is the
  // caller's own choice.
  const ComposeFormat format{order, format_version(), (format_flags() & kFlagEightBit) != 0, trailing_palette};
  return compose_items(OwnItems(*this), item, depth, format, underlay_table);
}

std::optional<std::span<const std::uint8_t>> Archive::image_palette(std::uint8_t cls1, std::uint8_t cls2,
                                                                    std::uint8_t cls4) const {
  // Eight-bit archives colour every image with the first 1024-byte palette. Others use the
  // fallback rules, with palette set 3, block 1.
  return (format_flags() & kFlagEightBit) != 0
             ? master_pal_irgb()
             : find_image_palette_ctx(cls1, cls2, cls4, kFallbackPaletteSet, kFallbackPaletteBlock);
}

codec::Result<std::optional<DecodedImage>, ImageError> Archive::decode_image(std::uint8_t cls1, std::uint8_t cls2,
                                                                             std::uint8_t cls4) const {
  const GraphicFileEntry* entry = ent1_.find(cls1, cls2, kKindImage, cls4);
  // Only records of the image kind are decoded; a key of any other kind gives nothing.
  if (entry == nullptr) return std::nullopt;
  const auto underlay_table = find_bytes(0, 0, kKindUnderlayTable, 0);
  const std::uint8_t flags = format_flags();
  // Composition starts from the full depth limit, so cycles in the underlay table end.
  ZARV_TRY(image, compose_image_at_dbidx_inner(entry->data, kCompositionDepth, byte_order_,
                                               (flags & kFlagTrailingPalette) != 0, underlay_table));
  // A cut-off chain gives no image, which is not an error.
  if (!image) return std::nullopt;
  const auto palette = image_palette(cls1, cls2, cls4);
  // An image that decoded but has no palette is reported as nothing too, so callers never receive
  // an image without its colours.
  if (!palette) return std::nullopt;
  return std::optional<DecodedImage>(DecodedImage{std::move(*image), *palette});
}

}  // namespace zarv::graphics
