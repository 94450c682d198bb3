/*
 * Replaces one archive image by a PNG and checks the result before storing it. replace finds the
 * slot and turns the PNG's pixels into palette values through ColourMap. It then encodes them in
 * the slot's form, composes the image again through WithItem with the new bytes in place, and only
 * then writes the item. Each stored payload is kept in history_ with its step number, so ItemsAt
 * can show the items as they were after any earlier step. also_changed uses that to compare
 * affected images before and after.
 */
#include "graphics/replace.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/png_reader.hpp"

namespace zarv::graphics {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

tl::unexpected<ReplaceError> fail(ReplaceError error) { return tl::unexpected(std::move(error)); }

// The colour each pixel value is drawn in (all 256, through the image's
// local palette when it has one).
std::array<Rgb, 256> value_colours(const DecodedImage& current) {
  // A 256 by 1 probe holding each value once, with the image's local palette, goes through the
  // same to_rgb_buffer as the image, so each colour is the one the reader draws for that value.
  Image probe;
  probe.width = 256;
  probe.height = 1;
  probe.pixels.resize(256);
  for (std::size_t v = 0; v < 256; ++v) probe.pixels[v] = static_cast<std::uint8_t>(v);
  probe.local_palette = current.image.local_palette;
  auto rgb = probe.to_rgb_buffer(current.palette);
  // A failure is thrown as an InternalFault, not returned as a ReplaceError.
  if (!rgb) throw InternalFault(rgb.error().message());
  std::array<Rgb, 256> colours{};
  for (std::size_t v = 0; v < 256; ++v) colours[v] = {(*rgb)[3 * v], (*rgb)[3 * v + 1], (*rgb)[3 * v + 2]};
  return colours;
}

std::uint32_t packed(const Rgb& c) { return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]; }

// PNG colours to the pixel values a form can hold.
class ColourMap {
 public:
  // Only the first `values` values are entered (16 for a four-bit form). Filling from the highest
  // down lets a lower value overwrite a higher one of the same colour: if 3 and 7 are both black,
  // exact gives 3.
  ColourMap(const std::array<Rgb, 256>& colours, unsigned values) : colours_(colours), values_(values) {
    // The first value with a colour wins, as it does for the reader.
    for (unsigned v = values; v > 0; --v) exact_[packed(colours_[v - 1])] = static_cast<std::uint8_t>(v - 1);
  }

  std::optional<std::uint8_t> exact(const Rgb& c) const {
    const auto found = exact_.find(packed(c));
    if (found == exact_.end()) return std::nullopt;
    return found->second;
  }
  // A linear scan by squared RGB distance; the strict comparison keeps the lowest value on a tie.
  // The largest distance, 3 × 255² = 195075, is far below the starting 1 << 30, so the first value
  // checked always replaces the start.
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
  const std::array<Rgb, 256>& colours_;
  unsigned values_;
  std::unordered_map<std::uint32_t, std::uint8_t> exact_;
};

bool same_pixels(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Where the first pixel differs, for VerifyMismatch; nothing when none does.
std::optional<std::string> first_difference(const Image& got, const Image& wanted) {
  // The offset gives the position: offset 1030 in a 512-wide image is (6, 2).
  if (got.width != wanted.width || got.height != wanted.height) return "the size differs";
  const auto diff = std::mismatch(got.pixels.begin(), got.pixels.end(), wanted.pixels.begin());
  if (diff.first == got.pixels.end()) return std::nullopt;
  const auto at = static_cast<std::size_t>(diff.first - got.pixels.begin());
  return "first difference at pixel (" + std::to_string(at % got.width) + ", " + std::to_string(at / got.width) + ")";
}

// Items as they are, with one of them replaced by new bytes: how a new
// payload is checked before it is taken.
class WithItem final : public ItemSource {
 public:
  // Holds a reference and a span, so the source and the new bytes must outlive it; replace builds
  // it as a temporary inside the one compose call.
  WithItem(const ItemSource& items, std::size_t k, std::span<const std::uint8_t> bytes)
      : items_(items), k_(k), bytes_(bytes) {}
  std::size_t item_count() const override { return items_.item_count(); }
  std::span<const std::uint8_t> item(std::size_t k) const override { return k == k_ ? bytes_ : items_.item(k); }

 private:
  const ItemSource& items_;
  std::size_t k_;
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

// The items as they were right after replacement `step` (0: as read).
class ImageEditor::ItemsAt final : public ItemSource {
 public:
  ItemsAt(const ImageEditor& editor, std::size_t step) : editor_(editor), step_(step) {}
  std::size_t item_count() const override { return editor_.archive_.item_count(); }
  std::span<const std::uint8_t> item(std::size_t k) const override {
    const auto found = editor_.history_.find(static_cast<std::uint16_t>(k));
    if (found != editor_.history_.end()) {
      // The last payload stored by then; versions are in replacement order.
      const auto& versions = found->second;
      // Versions are appended with rising step numbers, so the first one found from the back at or
      // before step_ is the one stored then. With versions at steps 2 and 5 and step_ 3, step 2's
      // payload is returned. Step 0 matches none, since steps start at 1.
      for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        if (it->first <= step_) return it->second;
      }
    }
    return editor_.archive_.original().item(k);
  }

 private:
  const ImageEditor& editor_;
  std::size_t step_;
};

// The image to replace as the archive draws it, and how it is stored.
struct ImageEditor::Slot {
  std::uint16_t item = 0;
  PayloadForm form = PayloadForm::Body4;
  DecodedImage current;
  std::optional<std::uint16_t> underlay_item;  // set for an overlay
  std::optional<Image> underlay;               // the composed image it is drawn over
};

// format_ comes from the original's byte order, version and two flag bits. shared_items_ takes
// item 0 with kind 0 first, then the item of each entry that is neither an image nor a value kind;
// emplace keeps the first kind seen for an item.
ImageEditor::ImageEditor(EditableArchive archive) : archive_(std::move(archive)) {
  const Archive& original = archive_.original();
  const std::uint8_t flags = original.format_flags();
  format_ = {original.byte_order(), original.format_version(), (flags & kFlagEightBit) != 0,
             (flags & kFlagTrailingPalette) != 0};
  underlay_table_ = original.find_bytes(0, 0, kKindUnderlayTable, 0);
  shared_items_.emplace(0, 0);
  for (const auto& entry : original.entries()) {
    if (entry.cls3 == kKindImage || entry.cls3 == kKindValue || entry.cls3 == kKindValue2) continue;
    shared_items_.emplace(entry.data, entry.cls3);
  }
}

codec::Result<ImageEditor, ReplaceError> ImageEditor::open(std::span<const std::uint8_t> archive) {
  auto editable = EditableArchive::read(archive);
  if (!editable) return fail(std::move(editable.error()));
  return ImageEditor(std::move(*editable));
}

// `items` decides which payloads are composed (as read, or as now), while the index entry and the
// palette always come from the original archive. NotFound covers a missing image entry, a
// composition that yields no image, and a missing palette. A composition error is passed on.
codec::Result<ImageEditor::Slot, ReplaceError> ImageEditor::find_slot(const ItemSource& items, std::uint8_t cls1,
                                                                      std::uint8_t cls2, std::uint8_t cls4) const {
  const Archive& original = archive_.original();
  const GraphicFileEntry* entry = original.ent1().find(cls1, cls2, kKindImage, cls4);
  if (entry == nullptr) return fail(replace_error::NotFound{});
  auto composed = compose_items(items, entry->data, kCompositionDepth, format_, underlay_table_);
  if (!composed) return fail(std::move(composed.error()));
  const auto palette = original.image_palette(cls1, cls2, cls4);
  if (!*composed || !palette) return fail(replace_error::NotFound{});
  Slot slot;
  slot.item = entry->data;
  slot.current = {std::move(**composed), *palette};
  if (underlay_table_) slot.underlay_item = drawn_over(*underlay_table_, format_.order, slot.item);
  if (slot.underlay_item) {
    // The image was composed over this chain just now, so it is there.
    auto base = compose_items(items, *slot.underlay_item, kCompositionDepth - 1, format_, underlay_table_);
    if (!base || !*base) throw InternalFault("the underlay of a composed image does not compose");
    slot.underlay = std::move(**base);
    // An overlay always takes kOverlayForm; its payload is not classified.
    slot.form = kOverlayForm;
    return slot;
  }
  auto form = classify_payload(items.item(slot.item), format_.order, format_.version, format_.eight_bit);
  if (!form) throw InternalFault("a decoded payload has no form");
  slot.form = *form;
  return slot;
}

// A size change is allowed only when asked for, and never for an image
// that is drawn over another or that others are drawn over.
std::optional<ReplaceError> ImageEditor::refuse_resize(const Slot& slot, std::uint32_t width, std::uint32_t height,
                                                       const ReplaceOptions& options) const {
  const Image& current = slot.current.image;
  // Checks run in order: an unchanged size passes, then the resize_slot option, then the overlay
  // refusal, then a scan for other images drawn over this one.
  if (width == current.width && height == current.height) return std::nullopt;
  if (!options.resize_slot) return ReplaceError(replace_error::SlotSize{width, height, current.width, current.height});
  if (slot.underlay_item) return ReplaceError(replace_error::ResizeOverlay{*slot.underlay_item});
  if (!underlay_table_) return std::nullopt;
  // Records are 4 bytes, with the overlay item at offset 0 and the base at 2, in the archive's
  // byte order; the division drops a trailing partial record. A record naming the item over itself
  // does not refuse.
  auto records = codec::ByteCursor(*underlay_table_).table_at<4>(0, underlay_table_->size() / 4);
  for (const auto record : *records) {
    const auto overlay = record.load<std::uint16_t, 0>(format_.order);
    const auto base = record.load<std::uint16_t, 2>(format_.order);
    if (base == slot.item && overlay != slot.item) return ReplaceError(replace_error::ResizeUnderlay{base, overlay});
  }
  return std::nullopt;
}

namespace {

// Whether the PNG shows the slot's image exactly as it is: every pixel
// opaque in its own colour, or transparent where an overlay shows its
// underlay. Such a PNG maps back to the same pixels, so it is found without
// mapping a colour.
bool shows_as_is(const RgbaImage& png, const DecodedImage& current, const std::optional<Image>& underlay,
                 const std::array<Rgb, 256>& colours) {
  const Image& image = current.image;
  if (png.width != image.width || png.height != image.height) return false;
  const std::uint8_t* rgba = png.rgba.data();
  for (std::size_t i = 0; i < image.pixels.size(); ++i, rgba += 4) {
    const std::uint8_t value = image.pixels[i];
    // An opaque pixel must match its current value's colour. Any other pixel passes only when
    // fully transparent over an underlay holding the same value, so partial alpha always fails
    // here.
    if (rgba[3] == 0xFF) {
      const Rgb& c = colours[value];
      if (rgba[0] != c[0] || rgba[1] != c[1] || rgba[2] != c[2]) return false;
    } else if (rgba[3] != 0 || !underlay || underlay->pixels[i] != value) {
      return false;
    }
  }
  return true;
}

// The PNG as palette indices of the slot's image.
codec::Result<Image, ReplaceError> map_png(const RgbaImage& png, const DecodedImage& slot_image,
                                           const std::optional<Image>& underlay, const std::array<Rgb, 256>& colours,
                                           unsigned values, const ReplaceOptions& options, std::size_t& moved) {
  const Image& current = slot_image.image;
  const bool same_size = png.width == current.width && png.height == current.height;
  const ColourMap map(colours, values);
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
    // A fully transparent pixel over an underlay takes the underlay's value. Without an underlay
    // it is refused below, like any alpha other than 255.
    if (rgba[3] == 0 && underlay) {
      image.pixels[i] = underlay->pixels[i];
      continue;
    }
    if (rgba[3] != 0xFF) return fail(replace_error::NotOpaque{x, y, rgba[3]});
    // A pixel that looks as it did keeps its index, so an unchanged PNG
    // gives back the same pixels even where two indices share a colour.
    if (same_size && colours[current.pixels[i]] == colour) {
      image.pixels[i] = current.pixels[i];
      continue;
    }
    // Next comes the exact colour among the form's values, then, with the nearest option, the
    // closest one, counted in `moved`. The loop stops at the first unmapped colour, so the error
    // names the first such pixel in row order.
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

}  // namespace

// Walks the item and its underlays, at most kCompositionDepth items. An item's last history entry
// is its latest replacement, so a step above `step` means it was re-encoded later. Example: item
// 40 is drawn over 12 and 12 was replaced at step 3; then changed_in_chain(40, 2) gives 12, and
// changed_in_chain(40, 3) gives nothing.
std::optional<std::uint16_t> ImageEditor::changed_in_chain(std::uint16_t item, std::size_t step) const {
  if (history_.empty()) return std::nullopt;
  std::optional<std::uint16_t> at = item;
  for (int depth = 0; at && depth < kCompositionDepth; ++depth) {
    const auto found = history_.find(*at);
    if (found != history_.end() && found->second.back().first > step) return *at;
    if (!underlay_table_) break;
    at = drawn_over(*underlay_table_, format_.order, *at);
  }
  return std::nullopt;
}

codec::Result<ImageReplaced, ReplaceError> ImageEditor::replace(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                                std::span<const std::uint8_t> png,
                                                                const ReplaceOptions& options) {
  // Judged first against the archive as read.
  auto slot = find_slot(ItemsAt(*this, 0), cls1, cls2, cls4);
  if (!slot) return fail(std::move(slot.error()));
  auto rgba = read_png_rgba(png);
  if (!rgba) return fail(std::move(rgba.error()));

  ImageReplaced outcome;
  outcome.item = slot->item;
  outcome.form = slot->form;
  outcome.unchanged = true;
  // The loop runs at most twice. The first pass uses the slot as read. A second pass, on the slot
  // as drawn now, runs only when the PNG changes the image and its chain was re-encoded since
  // reading, and that pass never continues.
  for (bool as_read = true;; as_read = false) {
    // Checked again on the second pass, whose slot may have another size.
    if (auto refused = refuse_resize(*slot, rgba->width, rgba->height, options)) return fail(std::move(*refused));
    const auto colours = value_colours(slot->current);
    // An untouched PNG returns with unchanged true and no moved pixels.
    if (shows_as_is(*rgba, slot->current, slot->underlay, colours)) return outcome;
    std::size_t moved = 0;
    auto image =
        map_png(*rgba, slot->current, slot->underlay, colours, is_four_bit(slot->form) ? 16 : 256, options, moved);
    if (!image) return fail(std::move(image.error()));
    outcome.moved_pixels = moved;
    // Mapping back to the same pixels also changes nothing, though moved_pixels still reports any
    // nearest mapping.
    if (same_pixels(*image, slot->current.image)) return outcome;

    // A changed picture is stored against the image as it is drawn now,
    // which differs from the one read only when an item of its chain was
    // re-encoded.
    if (as_read && changed_in_chain(slot->item, 0)) {
      slot = find_slot(archive_, cls1, cls2, cls4);
      if (!slot) return fail(std::move(slot.error()));
      outcome.form = slot->form;
      continue;
    }
    // A shared item is refused only once the PNG is known to change it.
    if (const auto shared = shared_items_.find(slot->item); shared != shared_items_.end()) {
      return fail(replace_error::SharedItem{slot->item, shared->second});
    }
    const auto old_payload = archive_.item(slot->item);
    const PayloadKeep keep = PayloadKeep::of(old_payload, format_.order, slot->form);
    auto payload = encode_payload(slot->form, *image, format_.order, keep, format_.trailing_palette,
                                  slot->underlay ? &*slot->underlay : nullptr);
    if (auto refused = EditableArchive::size_refusal(slot->item, payload.size())) return fail(std::move(*refused));

    // The new payload must draw the image exactly as asked.
    auto mismatch = [](std::string detail) { return fail(replace_error::VerifyMismatch{std::move(detail)}); };
    // WithItem puts the new bytes in place for this composition only, so a failed check leaves
    // archive_ as it was.
    auto drawn = compose_items(WithItem(archive_, slot->item, payload.bytes()), slot->item, kCompositionDepth, format_,
                               underlay_table_);
    if (!drawn) return mismatch(drawn.error().message());
    if (!*drawn) return mismatch("the image is no longer found");
    if (auto where = first_difference(**drawn, *image)) return mismatch(std::move(*where));

    if (auto stored = archive_.replace_item(slot->item, std::move(payload)); !stored) {
      return fail(std::move(stored.error()));
    }
    // step_ grows only on a stored replacement. The span is read back from archive_ after storing,
    // and the image's key records this step for also_changed.
    history_[slot->item].emplace_back(++step_, archive_.item(slot->item));
    replaced_at_[class_key(cls1, cls2, kKindImage, cls4)] = step_;
    outcome.unchanged = false;
    return outcome;
  }
}

// Each image key of the original is handled once, in index order. `since` is the step of its own
// last replacement, or 0, and an image whose chain holds no item re-encoded after that is skipped
// undecoded. Example: an image replaced at step 2 whose underlay was replaced at step 4 is
// compared as of step 2 with now, and the underlay is the cause.
codec::Result<std::vector<AlsoChanged>, ReplaceError> ImageEditor::also_changed() const {
  std::vector<AlsoChanged> changed;
  if (history_.empty()) return changed;
  const Archive& original = archive_.original();
  std::unordered_set<ClassKey> seen;
  for (const auto& record : original.entries()) {
    if (record.cls3 != kKindImage || !seen.insert(class_key(record)).second) continue;
    // The record decode_image takes: the last one of the key.
    const GraphicFileEntry* entry = original.ent1().find(record.cls1, record.cls2, kKindImage, record.cls4);
    const auto replaced = replaced_at_.find(class_key(record));
    const std::size_t since = replaced == replaced_at_.end() ? 0 : replaced->second;
    const auto cause = changed_in_chain(entry->data, since);
    if (!cause) continue;
    const auto palette = original.image_palette(record.cls1, record.cls2, record.cls4);
    auto before = compose_items(ItemsAt(*this, since), entry->data, kCompositionDepth, format_, underlay_table_);
    // An image that did not draw before is not one a user saw change.
    if (!palette || !before || !*before) continue;
    auto now = compose_items(archive_, entry->data, kCompositionDepth, format_, underlay_table_);
    if (!now || !*now) {
      const std::string why = now ? std::string("it is no longer found") : now.error().message();
      // An image that drew before and no longer does is an error, not a note.
      return fail(replace_error::VerifyMismatch{"image (" + std::to_string(record.cls1) + ", " +
                                                std::to_string(record.cls2) + ", " + std::to_string(record.cls4) +
                                                ") no longer decodes: " + why});
    }
    const Image& old_image = **before;
    const Image& new_image = **now;
    AlsoChanged note{record.cls1, record.cls2,     record.cls4,      entry->data,     *cause,
                     0,           new_image.width, new_image.height, old_image.width, old_image.height};
    // A size change counts every new pixel. Otherwise pixels are compared by colour through the
    // same original palette, so a changed index drawn in the same colour is not counted.
    if (old_image.width != new_image.width || old_image.height != new_image.height) {
      note.pixels = new_image.pixels.size();
    } else {
      auto old_rgb = old_image.to_rgb_buffer(*palette);
      auto new_rgb = new_image.to_rgb_buffer(*palette);
      if (!old_rgb || !new_rgb) throw InternalFault("a palette that coloured an image does not colour it");
      for (std::size_t i = 0; i < old_rgb->size(); i += 3) {
        if (std::memcmp(old_rgb->data() + i, new_rgb->data() + i, 3) != 0) ++note.pixels;
      }
    }
    if (note.pixels > 0) changed.push_back(note);
  }
  return changed;
}

// Opens an editor for one call. When nothing was re-encoded, the input bytes are copied back as
// they are instead of writing the archive again.
codec::Result<ReplaceOutcome, ReplaceError> replace_image_png(std::span<const std::uint8_t> archive_bytes,
                                                              std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                              std::span<const std::uint8_t> png,
                                                              const ReplaceOptions& options) {
  auto editor = ImageEditor::open(archive_bytes);
  if (!editor) return fail(std::move(editor.error()));
  auto replaced = editor->replace(cls1, cls2, cls4, png, options);
  if (!replaced) return fail(std::move(replaced.error()));
  ReplaceOutcome outcome;
  static_cast<ImageReplaced&>(outcome) = *replaced;
  outcome.archive = replaced->unchanged ? codec::ByteBuffer(archive_bytes) : editor->to_bytes();
  return outcome;
}

}  // namespace zarv::graphics
