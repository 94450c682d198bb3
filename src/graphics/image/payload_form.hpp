#pragma once
// How an image payload is stored. One classifier decides it from the
// archive format, the header's marks and the archive's flags; the decoders,
// the encoders and the image list all go by it.
#include <cstdint>
#include <span>
#include <string_view>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "graphics/image/image_error.hpp"

namespace zarv::graphics {

enum class PayloadForm : std::uint8_t {
  C4towns,    // format 4, the FM-Towns nibble codec
  FmTownsU4,  // format 4, Y-mark -32: rows of 16-byte multiples, low nibble first
  Bits4,      // format 5, Y-mark -32, depth 4: packed high nibble first, then the local palette
  Bits8,      // format 5, Y-mark -32, depth 8: one byte per pixel
  Lz77Mode2,  // format 5, 8-bit archives, Y-mark 31, mode 2 (shift 4)
  Lz77Mode3,  // format 5, 8-bit archives, Y-mark 31, mode 3 (shift 5)
  Body4,      // format 5 otherwise (and every overlay): the 4-bit body codec
};

// The form every overlay (an image drawn over its underlay) is stored in,
// whatever the archive format.
inline constexpr PayloadForm kOverlayForm = PayloadForm::Body4;

// The form's name as the image list shows it ("C4towns", "LZ77 mode 2",
// "4-bit body", ...).
std::string_view payload_form_name(PayloadForm form);

// Whether the form's pixels are 4-bit (0 to 15) rather than 8-bit.
constexpr bool is_four_bit(PayloadForm form) {
  return form != PayloadForm::Bits8 && form != PayloadForm::Lz77Mode2 && form != PayloadForm::Lz77Mode3;
}

// The form of a plain (not overlay) payload of an archive of this format
// version (4, otherwise 5) and 8-bit flag, or the error that stops its
// decoding before the pixel data: Truncated (the header, or the fixed
// fields of the passthrough and LZ77 forms, cut short),
// PassthroughBitDepth, CompressionMode.
codec::Result<PayloadForm, ImageError> classify_payload(std::span<const std::uint8_t> payload, codec::ByteOrder order,
                                                        std::uint16_t format_version, bool eight_bit);

// The list's name for a payload no form fits, by the classifier's error:
// "truncated", "passthrough of unknown depth" or "LZ77 of unknown mode".
std::string_view unclassified_payload_name(const ImageError& error);

}  // namespace zarv::graphics
