#pragma once
// Images of an archive replaced by PNGs: the PNG's colours mapped to the
// image's palette, the pixels stored in the payload form the image already
// has, and each new payload decoded again before it is taken.
//
// ImageEditor reads the archive once, takes any number of replacements and
// writes the archive once, so replacing n images costs what the n images
// cost, whatever the size of the archive.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "graphics/archive.hpp"
#include "graphics/editable_archive.hpp"
#include "graphics/image/payload_form.hpp"
#include "graphics/replace_error.hpp"

namespace zarv::graphics {

struct ReplaceOptions {
  // Map a colour the palette lacks to the nearest one (by squared RGB
  // distance) instead of refusing the PNG.
  bool nearest = false;
  // Let the PNG change the image's width and height.
  bool resize_slot = false;
};

// What one replacement did.
struct ImageReplaced {
  std::uint16_t item = 0;  // the payload's item number
  PayloadForm form = PayloadForm::Body4;
  std::size_t moved_pixels = 0;  // pixels mapped to a nearest colour
  bool unchanged = false;        // the PNG shows the image as it is: nothing was re-encoded
};

struct ReplaceOutcome : ImageReplaced {
  codec::ByteBuffer archive;  // the whole new archive file; the input, byte for byte, when unchanged
};

// An image that looks different after the edit although no replacement
// asked for that: it is drawn over a re-encoded item, or shares its item
// with another image that was replaced. An image that was itself replaced
// is listed when a later replacement changed it again.
struct AlsoChanged {
  std::uint8_t cls1 = 0, cls2 = 0, cls4 = 0;
  std::uint16_t item = 0;               // the image's own item
  std::uint16_t cause = 0;              // the first re-encoded item of its chain: `item` itself, or one beneath it
  std::size_t pixels = 0;               // pixels whose colour changed (every pixel when the size changed)
  std::uint16_t width = 0, height = 0;  // its size now
  std::uint16_t old_width = 0, old_height = 0;  // and before
};

class ImageEditor {
 public:
  // Parses the archive (the archive's own errors). The editor borrows
  // `archive`, which must outlive it.
  static codec::Result<ImageEditor, ReplaceError> open(std::span<const std::uint8_t> archive);

  // Replaces image (cls1, cls2, cls4) by `png`.
  //
  // Colours: a pixel whose colour is that of the pixel it replaces keeps its
  // palette index, so a PNG exported unchanged gives back the same archive
  // bytes; other colours take the first palette index that has them. Over an
  // underlay, a pixel equal to the underlay's, or fully transparent, is
  // stored as a transparent run and shows the underlay.
  //
  // Whether the PNG changes anything is judged against the archive as read:
  // a PNG exported from it and left alone changes nothing, even when an
  // image beneath was replaced since. A changed PNG is mapped against the
  // image as the replacements so far draw it, so replacements made here one
  // after another give what replacing them one call at a time, in the same
  // order, gives. A refused replacement changes nothing.
  //
  // Errors: an image that does not decode (ImageError), NotFound, the PNG
  // reader's, SlotSize, ResizeOverlay, ResizeUnderlay, ColourNotInPalette
  // (the first pixel, in row order), NotOpaque, SharedItem, ItemTooLarge
  // (through Error), and VerifyMismatch when the new payload would not
  // decode to the pixels asked for.
  codec::Result<ImageReplaced, ReplaceError> replace(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4,
                                                     std::span<const std::uint8_t> png,
                                                     const ReplaceOptions& options = {});

  // How many replacements re-encoded an image.
  std::size_t replacements() const { return step_; }

  // Every image that now looks other than it did (see AlsoChanged), in
  // index order. Only images whose chain of items holds a re-encoded item
  // are decoded. VerifyMismatch when such an image no longer decodes.
  codec::Result<std::vector<AlsoChanged>, ReplaceError> also_changed() const;

  // The archive file with every replacement; the input's bytes when there
  // were none.
  codec::ByteBuffer to_bytes() const { return archive_.to_bytes(); }

 private:
  class ItemsAt;
  struct Slot;

  explicit ImageEditor(EditableArchive archive);
  codec::Result<Slot, ReplaceError> find_slot(const ItemSource& items, std::uint8_t cls1, std::uint8_t cls2,
                                              std::uint8_t cls4) const;
  std::optional<ReplaceError> refuse_resize(const Slot& slot, std::uint32_t width, std::uint32_t height,
                                            const ReplaceOptions& options) const;
  // The first item of `item`'s chain (itself, then its underlays) that was
  // re-encoded after replacement `step`.
  std::optional<std::uint16_t> changed_in_chain(std::uint16_t item, std::size_t step) const;

  EditableArchive archive_;
  ComposeFormat format_;
  std::optional<std::span<const std::uint8_t>> underlay_table_;
  // Items that a record of another kind than an image names too (the
  // index, item 0, among them), with that kind.
  std::unordered_map<std::uint16_t, std::uint8_t> shared_items_;
  // Replacements are numbered from 1. Per re-encoded item, the payloads it
  // has held, with the replacement that stored each; per replaced image
  // (its class key), its last replacement.
  std::size_t step_ = 0;
  std::unordered_map<std::uint16_t, std::vector<std::pair<std::size_t, std::span<const std::uint8_t>>>> history_;
  std::unordered_map<ClassKey, std::size_t> replaced_at_;
};

// Replaces image (cls1, cls2, cls4) of `archive` by `png`: ImageEditor's
// replace on an archive read for this one call, with the archive's own
// errors (Error) first.
codec::Result<ReplaceOutcome, ReplaceError> replace_image_png(std::span<const std::uint8_t> archive, std::uint8_t cls1,
                                                              std::uint8_t cls2, std::uint8_t cls4,
                                                              std::span<const std::uint8_t> png,
                                                              const ReplaceOptions& options = {});

}  // namespace zarv::graphics
