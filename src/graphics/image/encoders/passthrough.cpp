// The uncompressed forms, written: FM-Towns rows of 16-byte multiples with
// the low nibble first, and the format-5 4- and 8-bit forms behind their
// bit-depth marker.
#include <algorithm>
#include <array>
#include <optional>

#include "graphics/image/encoders/encode_support.hpp"
#include "graphics/image/encoders/encoders.hpp"

namespace zarv::graphics {
namespace {

// The FM-Towns form's pixel rows start here; the constant only sizes the reservation, which leaves
// out the kept skipped bytes.
constexpr std::size_t kFmTownsPixelsStart = 8;
// The format-5 pixel start, used the same way, only to size the reservation.
constexpr std::size_t kPassthroughPixelsStart = 10;

// The header with the passthrough mark, the bit-depth marker (format 5
// only), then the bytes the decoders skip.
void passthrough_fields(codec::ByteBuffer& out, const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                        std::optional<std::uint16_t> marker) {
  // Format 5 passes a marker of 4 or 8, which is written in the archive's byte order straight
  // after the header; the FM-Towns form passes nullopt and writes no marker.
  encoding::append_header(out, image, order, keep.x_mark_bits, ImageHeader::kPassthroughMark);
  if (marker) {
    std::uint8_t* at = out.prepare(2);
    codec::store<std::uint16_t>(at, *marker, order);
    out.commit(2);
  }
  // The skipped bytes from the original payload are copied back unchanged, so that re-encoding
  // keeps them.
  out.append(std::span<const std::uint8_t>(keep.skipped));
}

}  // namespace

codec::ByteBuffer encode_fm_towns_u4(const Image& image, codec::ByteOrder order, const PayloadKeep& keep) {
  encoding::check_image(image, 0x0F);
  const std::size_t width = image.width;
  // Two pixels share a byte, rounded up, and the row is then padded to a multiple of 16 bytes. For
  // example, width 33 gives 17 bytes, which pads to 32.
  const std::size_t row_bytes = ((width + 1) / 2 + 15) / 16 * 16;
  codec::ByteBuffer out;
  out.reserve(kFmTownsPixelsStart + row_bytes * image.height);
  passthrough_fields(out, image, order, keep, std::nullopt);
  for (std::size_t row = 0; row < image.height; ++row) {
    const std::uint8_t* px = image.pixels.data() + row * width;
    std::uint8_t* at = out.prepare(row_bytes);
    // Zeroing is needed because the loop below ORs nibbles in, and it also leaves the padding
    // bytes zero.
    std::fill(at, at + row_bytes, std::uint8_t{0});
    for (std::size_t x = 0; x < width; ++x) {
      // An even x fills the low nibble and an odd x fills the high nibble, so pixels 3 and 5 give
      // the byte 0x53.
      at[x / 2] = static_cast<std::uint8_t>(at[x / 2] | ((x & 1) == 0 ? px[x] : px[x] << 4));
    }
    out.commit(row_bytes);
  }
  return out;
}

codec::ByteBuffer encode_bits4(const Image& image, codec::ByteOrder order, const PayloadKeep& keep) {
  encoding::check_image(image, 0x0F);
  const std::size_t count = image.pixels.size();
  // An odd pixel count leaves a last byte whose low nibble is zero.
  const std::size_t packed = (count + 1) / 2;
  codec::ByteBuffer out;
  // The extra 16 bytes are for the local palette appended after the pixels.
  out.reserve(kPassthroughPixelsStart + packed + 16);
  passthrough_fields(out, image, order, keep, std::uint16_t{4});
  std::uint8_t* at = out.prepare(packed);
  for (std::size_t i = 0; i < packed; ++i) {
    const std::uint8_t high = image.pixels[2 * i];
    const std::uint8_t low = 2 * i + 1 < count ? image.pixels[2 * i + 1] : 0;
    at[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  out.commit(packed);
  // An image without a local palette still gets 16 zero bytes, so the payload length stays the
  // same.
  const std::array<std::uint8_t, 16> none{};
  out.append(std::span<const std::uint8_t>(image.local_palette ? *image.local_palette : none));
  return out;
}

codec::ByteBuffer encode_bits8(const Image& image, codec::ByteOrder order, const PayloadKeep& keep) {
  encoding::check_image(image, 0xFF);
  codec::ByteBuffer out;
  out.reserve(kPassthroughPixelsStart + image.pixels.size());
  passthrough_fields(out, image, order, keep, std::uint16_t{8});
  // In the 8-bit form each pixel index is one byte, copied as it is.
  out.append(image.pixels.bytes());
  return out;
}

}  // namespace zarv::graphics
