#include "graphics/replace.hpp"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "graphics/archive.hpp"
#include "graphics/editable_archive.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/png_reader.hpp"

namespace zarv::graphics {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// The image to replace as the archive draws it, and how it is stored.
struct Slot {
  std::uint16_t item = 0;
  PayloadForm form = PayloadForm::Body4;
  DecodedImage current;
  std::optional<std::uint16_t> underlay_item;  // set for an overlay
  std::optional<Image> underlay;               // the composed image it is drawn over
};

tl::unexpected<ReplaceError> fail(ReplaceError error) { return tl::unexpected(std::move(error)); }

codec::Result<Slot, ReplaceError> find_slot(const Archive& archive, std::uint8_t cls1, std::uint8_t cls2,
                                            std::uint8_t cls4) {
  const GraphicFileEntry* entry = archive.ent1().find(cls1, cls2, kKindImage, cls4);
  if (entry == nullptr) return fail(replace_error::NotFound{});
  auto decoded = archive.decode_image(cls1, cls2, cls4);
  if (!decoded) return fail(std::move(decoded.error()));
  if (!*decoded) return fail(replace_error::NotFound{});
  Slot slot;
  slot.item = entry->data;
  slot.current = std::move(**decoded);
  const std::uint8_t flags = archive.format_flags();
  const auto table = archive.find_bytes(0, 0, kKindUnderlayTable, 0);
  if (table) slot.underlay_item = drawn_over(*table, archive.byte_order(), slot.item);
  if (slot.underlay_item) {
    // decode_image has composed this chain already, so it is there.
    auto base = archive.compose_image_at_dbidx_inner(*slot.underlay_item, kCompositionDepth - 1, archive.byte_order(),
                                                     (flags & kFlagTrailingPalette) != 0, table);
    if (!base || !*base) throw InternalFault("the underlay of a composed image does not compose");
    slot.underlay = std::move(**base);
    slot.form = kOverlayForm;
    return slot;
  }
  auto form = classify_payload(archive.item(slot.item), archive.byte_order(), archive.format_version(),
                               (flags & kFlagEightBit) != 0);
  if (!form) throw InternalFault("a decoded payload has no form");
  slot.form = *form;
  return slot;
}

// The colour each pixel value is drawn in (all 256, through the image's
// local palette when it has one).
std::array<Rgb, 256> value_colours(const DecodedImage& current) {
  Image probe;
  probe.width = 256;
  probe.height = 1;
  probe.pixels.resize(256);
  for (std::size_t v = 0; v < 256; ++v) probe.pixels[v] = static_cast<std::uint8_t>(v);
  probe.local_palette = current.image.local_palette;
  auto rgb = probe.to_rgb_buffer(current.palette);
  if (!rgb) throw InternalFault(rgb.error().message());
  std::array<Rgb, 256> colours{};
  for (std::size_t v = 0; v < 256; ++v) colours[v] = {(*rgb)[3 * v], (*rgb)[3 * v + 1], (*rgb)[3 * v + 2]};
  return colours;
}

std::uint32_t packed(const Rgb& c) { return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]; }

// PNG colours to the pixel values a form can hold.
class ColourMap {
 public:
  ColourMap(const DecodedImage& current, unsigned values) : colours_(value_colours(current)), values_(values) {
    // The first value with a colour wins, as it does for the reader.
    for (unsigned v = values; v > 0; --v) exact_[packed(colours_[v - 1])] = static_cast<std::uint8_t>(v - 1);
  }

  const Rgb& colour(std::uint8_t value) const { return colours_[value]; }
  std::optional<std::uint8_t> exact(const Rgb& c) const {
    const auto found = exact_.find(packed(c));
    if (found == exact_.end()) return std::nullopt;
    return found->second;
  }
  std::uint8_t nearest(const Rgb& c) const {
    std::uint8_t best = 0;
    int best_distance = 1 << 30;
    for (unsigned v = 0; v < values_; ++v) {
      int distance = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const int d = int{colours_[v][k]} - int{c[k]};
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = static_cast<std::uint8_t>(v);
      }
    }
    return best;
  }

 private:
  std::array<Rgb, 256> colours_;
  unsigned values_;
  std::unordered_map<std::uint32_t, std::uint8_t> exact_;
};

// The PNG as palette indices of the slot's image.
codec::Result<Image, ReplaceError> map_png(const RgbaImage& png, const Slot& slot, const ReplaceOptions& options,
                                           std::size_t& moved) {
  const Image& current = slot.current.image;
  const bool same_size = png.width == current.width && png.height == current.height;
  const ColourMap map(slot.current, is_four_bit(slot.form) ? 16 : 256);
  Image image;
  image.width = static_cast<std::uint16_t>(png.width);  // at most 1023, checked by the reader
  image.height = static_cast<std::uint16_t>(png.height);
  image.local_palette = current.local_palette;
  image.pixels.resize(std::size_t{png.width} * png.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* rgba = png.rgba.data() + 4 * i;
    const Rgb colour{rgba[0], rgba[1], rgba[2]};
    const auto x = static_cast<std::uint32_t>(i % png.width);
    const auto y = static_cast<std::uint32_t>(i / png.width);
    if (rgba[3] == 0 && slot.underlay) {
      image.pixels[i] = slot.underlay->pixels[i];
      continue;
    }
    if (rgba[3] != 0xFF) return fail(replace_error::NotOpaque{x, y, rgba[3]});
    // A pixel that looks as it did keeps its index, so an unchanged PNG
    // gives back the same pixels even where two indices share a colour.
    if (same_size && map.colour(current.pixels[i]) == colour) {
      image.pixels[i] = current.pixels[i];
      continue;
    }
    if (const auto value = map.exact(colour)) {
      image.pixels[i] = *value;
    } else if (options.nearest) {
      image.pixels[i] = map.nearest(colour);
      ++moved;
    } else {
      return fail(replace_error::ColourNotInPalette{x, y, colour[0], colour[1], colour[2]});
    }
  }
  return image;
}

// A size change is allowed only when asked for, and never for an image
// that is drawn over another or that others are drawn over.
std::optional<ReplaceError> refuse_resize(const Archive& archive, const Slot& slot, const RgbaImage& png,
                                          const ReplaceOptions& options) {
  const Image& current = slot.current.image;
  if (png.width == current.width && png.height == current.height) return std::nullopt;
  if (!options.resize_slot) {
    return ReplaceError(replace_error::SlotSize{png.width, png.height, current.width, current.height});
  }
  if (slot.underlay_item) return ReplaceError(replace_error::ResizeOverlay{*slot.underlay_item});
  const auto table = archive.find_bytes(0, 0, kKindUnderlayTable, 0);
  if (!table) return std::nullopt;
  auto records = codec::ByteCursor(*table).table_at<4>(0, table->size() / 4);
  for (const auto record : *records) {
    const auto overlay = record.load<std::uint16_t, 0>(archive.byte_order());
    const auto base = record.load<std::uint16_t, 2>(archive.byte_order());
    if (base == slot.item && overlay != slot.item) return ReplaceError(replace_error::ResizeUnderlay{base, overlay});
  }
  return std::nullopt;
}

// The new archive must draw the image exactly as asked.
std::optional<ReplaceError> verify(std::span<const std::uint8_t> written, std::uint8_t cls1, std::uint8_t cls2,
                                   std::uint8_t cls4, const Image& wanted) {
  auto mismatch = [](std::string detail) { return ReplaceError(replace_error::VerifyMismatch{std::move(detail)}); };
  auto archive = Archive::parse(written);
  if (!archive) return mismatch(archive.error().message());
  auto decoded = archive->decode_image(cls1, cls2, cls4);
  if (!decoded) return mismatch(decoded.error().message());
  if (!*decoded) return mismatch("the image is no longer found");
  const Image& got = (*decoded)->image;
  if (got.width != wanted.width || got.height != wanted.height) return mismatch("the size differs");
  const auto diff = std::mismatch(got.pixels.begin(), got.pixels.end(), wanted.pixels.begin());
  if (diff.first != got.pixels.end()) {
    const auto at = static_cast<std::size_t>(diff.first - got.pixels.begin());
    return mismatch("first difference at pixel (" + std::to_string(at % got.width) + ", " +
                    std::to_string(at / got.width) + ")");
  }
  return std::nullopt;
}

}  // namespace

codec::Result<ReplaceOutcome, ReplaceError> replace_image_png(std::span<const std::uint8_t> archive_bytes,
                                                              std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                              std::span<const std::uint8_t> png,
                                                              const ReplaceOptions& options) {
  auto archive = Archive::parse(archive_bytes);
  if (!archive) return fail(std::move(archive.error()));
  auto slot = find_slot(*archive, cls1, cls2, cls4);
  if (!slot) return fail(std::move(slot.error()));
  auto rgba = read_png_rgba(png);
  if (!rgba) return fail(std::move(rgba.error()));
  if (auto refused = refuse_resize(*archive, *slot, *rgba, options)) return fail(std::move(*refused));

  ReplaceOutcome outcome;
  outcome.item = slot->item;
  outcome.form = slot->form;
  auto image = map_png(*rgba, *slot, options, outcome.moved_pixels);
  if (!image) return fail(std::move(image.error()));
  const Image& current = slot->current.image;
  if (image->width == current.width && image->height == current.height && image->pixels == current.pixels) {
    outcome.unchanged = true;
    outcome.archive = codec::ByteBuffer(archive_bytes);
    return outcome;
  }

  const auto old_payload = archive->item(slot->item);
  const PayloadKeep keep = PayloadKeep::of(old_payload, archive->byte_order(), slot->form);
  const bool trailing_palette = (archive->format_flags() & kFlagTrailingPalette) != 0;
  auto payload = encode_payload(slot->form, *image, archive->byte_order(), keep, trailing_palette,
                                slot->underlay ? &*slot->underlay : nullptr);
  auto editable = EditableArchive::read(archive_bytes);
  if (!editable) return fail(std::move(editable.error()));
  editable->replace_item(slot->item, std::move(payload));
  auto written = editable->to_bytes();
  if (!written) return fail(std::move(written.error()));
  if (auto wrong = verify(written->bytes(), cls1, cls2, cls4, *image)) return fail(std::move(*wrong));
  outcome.archive = std::move(*written);
  return outcome;
}

}  // namespace zarv::graphics
