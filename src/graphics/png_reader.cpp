/*
 * Decodes a PNG held in memory into 8-bit RGBA through one libspng context that frees itself on
 * every return. The buffer and chunk limits are set and the header read first. Bit depth,
 * interlacing and size are checked from the header alone, and only then is the pixel buffer sized
 * and filled. Any non-zero libspng status becomes a PngDecode error carrying libspng's message.
 */
#include "graphics/png_reader.hpp"

#include <memory>

#include "codec/limits.hpp"
#include "graphics/image/spng_context.hpp"

namespace zarv::graphics {
namespace {

// Text and other ancillary chunks are skipped, but never buffered beyond
// this much.
constexpr std::size_t kChunkLimit = 1 << 20;

tl::unexpected<ReplaceError> decode_failure(int status) {
  return tl::unexpected(ReplaceError(replace_error::PngDecode{spng_strerror(status)}));
}

}  // namespace

codec::Result<RgbaImage, ReplaceError> read_png_rgba(std::span<const std::uint8_t> png) {
  const SpngContext ctx = make_spng_context(0);
  int status = spng_set_png_buffer(ctx.get(), png.data(), png.size());
  // Each step runs only while status is still 0, so the status reported is that of the first step
  // that failed.
  if (status == 0) status = spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit);
  spng_ihdr ihdr{};
  if (status == 0) status = spng_get_ihdr(ctx.get(), &ihdr);
  if (status != 0) return decode_failure(status);
  if (ihdr.bit_depth == 16) return tl::unexpected(ReplaceError(replace_error::PngSixteenBit{}));
  if (ihdr.interlace_method != SPNG_INTERLACE_NONE) return tl::unexpected(ReplaceError(replace_error::PngInterlaced{}));
  if (ihdr.width > codec::kMaxImageSide || ihdr.height > codec::kMaxImageSide) {
    return tl::unexpected(ReplaceError(replace_error::PngTooLarge{ihdr.width, ihdr.height}));
  }
  std::size_t size = 0;
  status = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  if (status != 0) return decode_failure(status);
  RgbaImage image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.rgba.resize(size);
  status = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (status != 0) return decode_failure(status);
  return image;
}

}  // namespace zarv::graphics
