#pragma once
// One image of an archive replaced by a PNG: the PNG's colours mapped to
// the image's palette, the pixels stored in the payload form the image
// already has, and the archive written anew and decoded again before it is
// handed back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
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

struct ReplaceOutcome {
  codec::ByteBuffer archive;  // the whole new archive file
  std::uint16_t item = 0;     // the payload's item number
  PayloadForm form = PayloadForm::Body4;
  std::size_t moved_pixels = 0;  // pixels mapped to a nearest colour
  bool unchanged = false;        // the PNG shows the image as it is: the archive is the input, byte for byte
};

// Replaces image (cls1, cls2, cls4) of `archive` by `png`.
//
// Colours: a pixel whose colour is that of the pixel it replaces keeps its
// palette index, so a PNG exported unchanged gives back the same archive
// bytes; other colours take the first palette index that has them. Over an
// underlay, a pixel equal to the underlay's, or fully transparent, is
// stored as a transparent run and shows the underlay.
//
// Errors: the archive's own (Error), an image that does not decode
// (ImageError), NotFound, the PNG reader's, SlotSize, ResizeOverlay,
// ResizeUnderlay, ColourNotInPalette (the first pixel, in row order),
// NotOpaque, ItemTooLarge (through Error), and VerifyMismatch when the new
// archive would not decode to the pixels asked for.
codec::Result<ReplaceOutcome, ReplaceError> replace_image_png(std::span<const std::uint8_t> archive, std::uint8_t cls1,
                                                              std::uint8_t cls2, std::uint8_t cls4,
                                                              std::span<const std::uint8_t> png,
                                                              const ReplaceOptions& options = {});

}  // namespace zarv::graphics
