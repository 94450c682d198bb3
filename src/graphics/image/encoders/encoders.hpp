#pragma once
// The image payload encoders: the inverse of each decoder in
// ../decoders, in both byte orders. decode(encode(image)) gives the image
// back; the encoders choose their own commands, so the bytes need not be
// those of the payload the picture came from.
//
// Each takes an image whose pixels fit its form (below 16 for the 4-bit
// forms) and whose sides fit the header's ten bits; anything else is a
// broken invariant of the caller and throws InternalFault.
#include <array>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/byte_order.hpp"
#include "graphics/image/image.hpp"
#include "graphics/image/payload_form.hpp"

namespace zarv::graphics {

// What a re-encoded payload keeps of the one it replaces: the marks in the
// top six bits of the two header words (the X-mark means nothing to the
// decoders but may to the game; the Y-mark of the forms it does not select)
// and the fixed-field bytes the decoders skip: bytes 4 to 7 of FmTownsU4,
// 6 to 9 of Bits4 and Bits8, 4, 5 and 7 of LZ77 (as skipped[0], [1], [3]).
struct PayloadKeep {
  std::uint16_t x_mark_bits = 0;
  std::uint16_t y_mark_bits = 0;
  std::array<std::uint8_t, 4> skipped{};

  // The marks and skipped bytes of a payload of this form (zero where the
  // payload is too short to have them).
  static PayloadKeep of(std::span<const std::uint8_t> payload, codec::ByteOrder order, PayloadForm form);
};

// The image in the given form. Bits4 stores the image's local palette
// (zeros without one); Body4 appends it after the body when
// trailing_palette is set, and with an underlay (same size as the image)
// stores every pixel equal to the underlay's as a transparent run.
codec::ByteBuffer encode_payload(PayloadForm form, const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                 bool trailing_palette, const Image* underlay);

codec::ByteBuffer encode_c4towns(const Image& image, codec::ByteOrder order, const PayloadKeep& keep);
codec::ByteBuffer encode_fm_towns_u4(const Image& image, codec::ByteOrder order, const PayloadKeep& keep);
codec::ByteBuffer encode_bits4(const Image& image, codec::ByteOrder order, const PayloadKeep& keep);
codec::ByteBuffer encode_bits8(const Image& image, codec::ByteOrder order, const PayloadKeep& keep);
codec::ByteBuffer encode_4bit_body(const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                   bool trailing_palette, const Image* underlay);
// The LZ77 payload with mode 2 (shift 4) or mode 3 (shift 5).
codec::ByteBuffer encode_lz77_payload(const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                      std::uint8_t mode);
// The bare LZ77 stream of `pixels` with the given shift (4 or 5).
codec::ByteBuffer encode_lz77(std::span<const std::uint8_t> pixels, unsigned shift);

}  // namespace zarv::graphics
