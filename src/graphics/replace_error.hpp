#pragma once
// Why an image could not be replaced by a PNG.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/variant_error.hpp"
#include "graphics/error.hpp"
#include "graphics/image/image_error.hpp"

namespace zarv::graphics {
namespace replace_error {

// No image record for the key, no usable payload chain, or no palette.
struct NotFound {};
// libspng's own complaint: truncated data, a bad CRC, a bad header...
struct PngDecode {
  std::string reason;
};
struct PngTooLarge {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct PngSixteenBit {};
struct PngInterlaced {};
// The PNG's size is not the image's, and resizing was not asked for.
struct SlotSize {
  std::uint32_t png_width = 0, png_height = 0;
  std::uint16_t width = 0, height = 0;
};
// An overlay must keep the size of the image it is drawn over.
struct ResizeOverlay {
  std::uint16_t underlay = 0;
};
// An image that others are drawn over must keep its size.
struct ResizeUnderlay {
  std::uint16_t item = 0;
  std::uint16_t overlay = 0;
};
struct ColourNotInPalette {
  std::uint32_t x = 0, y = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};
struct NotOpaque {
  std::uint32_t x = 0, y = 0;
  std::uint8_t alpha = 0;
};
// The image's item is also the index (item 0), the underlay table, a
// palette or another record's data: replacing it would change that too.
struct SharedItem {
  std::uint16_t item = 0;
  std::uint8_t kind = 0;  // the other record's kind (cls3); unused for item 0
};
// The archive written does not give back the image asked for.
struct VerifyMismatch {
  std::string detail;
};

}  // namespace replace_error

class ReplaceError
    : public codec::VariantError<Error, ImageError, replace_error::NotFound, replace_error::PngDecode,
                                 replace_error::PngTooLarge, replace_error::PngSixteenBit, replace_error::PngInterlaced,
                                 replace_error::SlotSize, replace_error::ResizeOverlay, replace_error::ResizeUnderlay,
                                 replace_error::ColourNotInPalette, replace_error::NotOpaque, replace_error::SharedItem,
                                 replace_error::VerifyMismatch> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::graphics
