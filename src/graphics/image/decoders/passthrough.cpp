/*
 * Decodes the three uncompressed payload forms into an Image. Each decoder starts from an image
 * sized by the header's 10-bit sides, requires the payload length to match that form exactly, and
 * otherwise returns a PassthroughSize error carrying the sides and the actual size. FmTownsU4 and
 * Bits4 unpack two 4-bit pixels per byte, in opposite nibble order. Bits8 copies one byte per
 * pixel, and Bits4 also reads a 16-byte local palette after its pixels.
 */
#include "graphics/image/decoders/passthrough.hpp"

#include <array>

#include "codec/result.hpp"

namespace zarv::graphics {
namespace {

// Only the sides are set; each decoder sizes and fills the pixels itself.
Image blank_image(const ImageHeader& header) {
  Image image;
  image.width = header.width();
  image.height = header.height();
  return image;
}

tl::unexpected<ImageError> size_mismatch(PassthroughSubForm form, const ImageHeader& header, Payload payload) {
  return tl::unexpected(
      ImageError(image_error::PassthroughSize{form, header.width(), header.height(), payload.size()}));
}

}  // namespace

codec::Result<Image, ImageError> decode_fm_towns_u4(Payload payload, const ImageHeader& header) {
  constexpr std::size_t kPixelsStart = 8;  // bytes 4 to 7 are not interpreted
  Image image = blank_image(header);
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  // Rows are padded to 16-byte multiples of two pixels per byte.
  const std::size_t row_bytes = ((width + 1) / 2 + 15) / 16 * 16;
  // Example: width 5 gives (3 + 15) / 16 * 16 = 16 bytes per row, so height 2 needs exactly 40
  // bytes.
  if (payload.size() != row_bytes * height + kPixelsStart) {
    return size_mismatch(PassthroughSubForm::FmTownsU4, header, payload);
  }
  image.pixels.resize(width * height);
  std::uint8_t* out = image.pixels.data();
  for (std::size_t row = 0; row < height; ++row) {
    // Each row starts at its own padded offset, so the padding bytes at the end of a row are never
    // read.
    const std::uint8_t* in = payload.data() + kPixelsStart + row * row_bytes;
    // Low nibble first in this form.
    for (std::size_t x = 0; x + 1 < width; x += 2) {
      const std::uint8_t byte = in[x / 2];
      *out++ = byte & 0x0F;
      *out++ = byte >> 4;
    }
    // For width 5 the pairs read bytes 0 and 1, and the fifth pixel is the low nibble of byte 2.
    if ((width & 1) != 0) *out++ = in[width / 2] & 0x0F;
  }
  return image;
}

codec::Result<Image, ImageError> decode_bits4(Payload payload, const ImageHeader& header) {
  // Bytes 4 to 9 sit between the header and the pixels and are not read here.
  constexpr std::size_t kPixelsStart = 10;
  constexpr std::size_t kLocalPaletteSize = 16;
  Image image = blank_image(header);
  const std::size_t count = std::size_t{image.width} * image.height;
  const std::size_t packed = (count + 1) / 2;
  // Example: 3 x 3 pixels give count 9, packed 5, so the payload must be 31 bytes.
  if (payload.size() != packed + kPixelsStart + kLocalPaletteSize) {
    return size_mismatch(PassthroughSubForm::Bits4, header, payload);
  }
  image.pixels.resize(count);
  const std::uint8_t* in = payload.data() + kPixelsStart;
  std::uint8_t* out = image.pixels.data();
  // High nibble first, no row padding; an odd count drops the last nibble.
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    const std::uint8_t byte = in[i / 2];
    out[i] = byte >> 4;
    out[i + 1] = byte & 0x0F;
  }
  if ((count & 1) != 0) out[count - 1] = in[count / 2] >> 4;
  std::array<std::uint8_t, 16> palette{};
  // The palette starts right after the packed pixels, at byte 10 + packed.
  std::copy(in + packed, in + packed + kLocalPaletteSize, palette.begin());
  image.local_palette = palette;
  return image;
}

codec::Result<Image, ImageError> decode_bits8(Payload payload, const ImageHeader& header) {
  constexpr std::size_t kPixelsStart = 10;
  Image image = blank_image(header);
  const std::size_t count = std::size_t{image.width} * image.height;
  if (payload.size() != count + kPixelsStart) return size_mismatch(PassthroughSubForm::Bits8, header, payload);
  // The length check guarantees this tail is exactly count bytes.
  image.pixels = codec::ByteBuffer(payload.subspan(kPixelsStart));
  return image;
}

}  // namespace zarv::graphics
