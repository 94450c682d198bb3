#pragma once
// PNG files read back in: any colour type, 8 bits per channel or fewer,
// not interlaced, at most the largest image size.
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "graphics/replace_error.hpp"

namespace zarv::graphics {

// width x height pixels of red, green, blue and alpha, rows top first.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  codec::ByteBuffer rgba;
};

// Grey, grey with alpha, RGB, RGBA and indexed PNGs (a tRNS chunk gives
// alpha). Errors: PngDecode (not a PNG, truncated, bad CRC, ...),
// PngSixteenBit, PngInterlaced, PngTooLarge (a side above kMaxImageSide, refused
// before any pixel memory is taken).
codec::Result<RgbaImage, ReplaceError> read_png_rgba(std::span<const std::uint8_t> png);

}  // namespace zarv::graphics
