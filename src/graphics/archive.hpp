#pragma once
// The graphics archive: a signature word, a table of item sizes, and the
// items back to back; item 0 is the index (ent1.hpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "graphics/ent1.hpp"
#include "graphics/error.hpp"
#include "graphics/image/image.hpp"
#include "graphics/image/image_error.hpp"

namespace zarv::graphics {

// Record kinds (cls3) the library interprets.
inline constexpr std::uint8_t kKindImage = 1;
inline constexpr std::uint8_t kKindUnderlayTable = 8;
inline constexpr std::uint8_t kKindPalette = 9;
inline constexpr std::uint8_t kKindValue = 11;
inline constexpr std::uint8_t kKindValue2 = 12;

// Bits of the format-flags value (record (0, 0, 11, 0), low byte).
inline constexpr std::uint8_t kFlagTrailingPalette = 0x01;
inline constexpr std::uint8_t kFlagEightBit = 0x40;

// Underlay chains longer than this are not drawn; it also ends cycles in
// the underlay table.
inline constexpr int kCompositionDepth = 16;

// What a lookup by class key yields: an inline value, or a view of an item.
struct EntryValue {
  std::uint16_t value = 0;
};
using EntryData = std::variant<EntryValue, std::span<const std::uint8_t>>;

// A decoded image with the palette that colours it (a view into the archive).
struct DecodedImage {
  Image image;
  std::span<const std::uint8_t> palette;
};

// A parsed archive. It borrows the caller's bytes (items and palettes are
// views into them), so it must not outlive the input.
class Archive {
 public:
  // Parses the header, the item table and the index. Errors: Truncated,
  // BadSignature, UnsupportedVersion, SizeMismatch, Ent1Truncated, and the
  // index's own (Ent1::parse).
  static codec::Result<Archive, Error> parse(std::span<const std::uint8_t> bytes);

  codec::ByteOrder byte_order() const { return byte_order_; }
  std::uint16_t signature() const { return signature_; }
  std::uint16_t format_version() const { return signature_ & 0x7FFF; }
  std::uint16_t entry_count() const { return entry_count_; }
  const std::vector<std::size_t>& offsets() const { return offsets_; }
  std::span<const std::uint8_t> data() const { return data_; }
  const Ent1& ent1() const { return ent1_; }
  const std::vector<GraphicFileEntry>& entries() const { return ent1_.entries; }
  // Item k's bytes; empty for k at or beyond the entry count.
  std::span<const std::uint8_t> item(std::size_t k) const;

  // The lookup by class key: kinds 11 and 12 give the inline value; other
  // kinds give the item the entry names, or nothing when it names no item.
  std::optional<EntryData> find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4) const;
  // find() for kinds whose data is an item.
  std::optional<std::span<const std::uint8_t>> find_bytes(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                                          std::uint8_t cls4) const;
  // The low byte of the format-flags record; 0 when there is none.
  std::uint8_t format_flags() const;

  // The image of an image record, composed over its underlays, with its
  // palette. Nothing when there is no such record, the payload chain is cut
  // off (depth limit, item out of range) or no palette fits; an ImageError
  // when a payload does not decode.
  codec::Result<std::optional<DecodedImage>, ImageError> decode_image(std::uint8_t cls1, std::uint8_t cls2,
                                                                      std::uint8_t cls4) const;
  // The palette decode_image colours an image record with. An image is
  // made of its record's item and this palette alone, so records that share
  // both give the same image.
  std::optional<std::span<const std::uint8_t>> image_palette(std::uint8_t cls1, std::uint8_t cls2,
                                                             std::uint8_t cls4) const;
  // Decodes item `item`, drawing it over its chain of underlays when the
  // underlay table names one. Each level lowers `depth`; at 0 nothing is
  // found, which also ends cycles in the table.
  codec::Result<std::optional<Image>, ImageError> compose_image_at_dbidx_inner(
      std::size_t item, int depth, codec::ByteOrder order, bool trailing_palette,
      std::optional<std::span<const std::uint8_t>> underlay_table) const;

  // The first 1024-byte palette item in index order.
  std::optional<std::span<const std::uint8_t>> master_pal_irgb() const;
  // The first 64-byte palette item of (cls1, cls2), of any variant, in
  // index order: the fallback for an image without a palette of its own.
  std::optional<std::span<const std::uint8_t>> first_small_palette(std::uint8_t cls1, std::uint8_t cls2) const;
  // The palette that colours an image, by the archive's fallback rules.
  std::optional<std::span<const std::uint8_t>> find_image_palette_ctx(std::uint8_t cls1, std::uint8_t cls2,
                                                                      std::uint8_t cls4, std::uint8_t fallback_cls2,
                                                                      std::uint8_t block) const;

 private:
  std::optional<std::span<const std::uint8_t>> palette_of_size(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                               std::size_t size) const;
  std::optional<std::span<const std::uint8_t>> palette_block(std::uint8_t cls2, std::uint8_t block) const;
  // Finds, in one walk over the index, what the palette fallbacks ask for,
  // so that choosing a palette never walks the index again.
  void index_palettes();

  codec::ByteOrder byte_order_ = codec::ByteOrder::Little;
  std::uint16_t signature_ = 0;
  std::uint16_t entry_count_ = 0;
  std::vector<std::size_t> offsets_;
  std::span<const std::uint8_t> data_;
  Ent1 ent1_;
  // (cls1 << 8 | cls2, item) of the first 64-byte palette entry of each
  // pair, in index order, sorted by pair: at most one record per palette
  // entry of the index.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> small_palettes_;
  std::optional<std::uint16_t> master_palette_;
};

// Items by number, as composition reads them: a parsed archive's own, or
// those of an archive being edited, with its new items in place.
class ItemSource {
 public:
  virtual std::size_t item_count() const = 0;
  virtual std::span<const std::uint8_t> item(std::size_t k) const = 0;

 protected:
  ~ItemSource() = default;
};

// What decoding a payload needs to know of its archive.
struct ComposeFormat {
  codec::ByteOrder order = codec::ByteOrder::Little;
  std::uint16_t version = 4;  // 4, or 5
  bool eight_bit = false;
  bool trailing_palette = false;
};

// Archive::compose_image_at_dbidx_inner over any items: item `item`
// decoded, drawn over its chain of underlays when the table names one.
codec::Result<std::optional<Image>, ImageError> compose_items(
    const ItemSource& items, std::size_t item, int depth, const ComposeFormat& format,
    std::optional<std::span<const std::uint8_t>> underlay_table);

// The underlay of an overlay item, by binary search over the table's sorted
// 4-byte records (overlay item, underlay item); nothing when not listed.
std::optional<std::uint16_t> underlay_of_in(std::span<const std::uint8_t> table, codec::ByteOrder order,
                                            std::uint16_t item);

// The item an image is drawn over: its underlay, unless the table lists the
// image as its own underlay, which means a plain image.
std::optional<std::uint16_t> drawn_over(std::span<const std::uint8_t> table, codec::ByteOrder order,
                                        std::uint16_t item);

}  // namespace zarv::graphics
