#pragma once
#include <cstdint>

#include "codec/byte_buffer.hpp"
#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "graphics/image/decoders/header.hpp"
#include "graphics/image/encoders/encoders.hpp"

namespace zarv::graphics::encoding {

// Sides above ten bits, pixels that do not fill width x height, or pixel
// values beyond the form's depth cannot be stored: the caller should have
// refused them. Pixels that show an underlay are stored as transparent
// runs, whatever their value.
inline void check_image(const Image& image, unsigned max_pixel, const Image* underlay = nullptr) {
  if (image.width > 0x03FF || image.height > 0x03FF) throw InternalFault("image side beyond the header's ten bits");
  if (image.pixels.size() != std::size_t{image.width} * image.height) {
    throw InternalFault("image pixels do not fill its width and height");
  }
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const bool shows_underlay = underlay != nullptr && underlay->pixels[i] == image.pixels[i];
    if (image.pixels[i] > max_pixel && !shows_underlay) {
      throw InternalFault("pixel value beyond the payload form's depth");
    }
  }
}

// Appends the 4-byte header: the sides below the given mark bits.
inline void append_header(codec::ByteBuffer& out, const Image& image, codec::ByteOrder order, std::uint16_t x_mark_bits,
                          std::uint16_t y_mark_bits) {
  std::uint8_t* at = out.prepare(ImageHeader::kSize);
  codec::store<std::uint16_t>(at, static_cast<std::uint16_t>((x_mark_bits & ImageHeader::kMarkBits) | image.width),
                              order);
  codec::store<std::uint16_t>(at + 2, static_cast<std::uint16_t>((y_mark_bits & ImageHeader::kMarkBits) | image.height),
                              order);
  out.commit(ImageHeader::kSize);
}

// A Y-mark free to keep for a form that no mark selects: one that would
// select a special form is dropped.
inline std::uint16_t plain_y_mark(std::uint16_t y_mark_bits, bool eight_bit_mark_selects) {
  const auto bits = static_cast<std::uint16_t>(y_mark_bits & ImageHeader::kMarkBits);
  if (bits == ImageHeader::kPassthroughMark) return 0;
  if (eight_bit_mark_selects && bits == ImageHeader::kEightBitMark) return 0;
  return bits;
}

// How many pixels from i on equal the pixel one row above (none in the
// first row), at most `limit`.
inline std::size_t copy_above_length(const std::uint8_t* px, std::size_t i, std::size_t n, std::size_t width,
                                     std::size_t limit) {
  if (i < width) return 0;
  std::size_t k = 0;
  while (i + k < n && k < limit && px[i + k] == px[i + k - width]) ++k;
  return k;
}

// How many pixels from i on have the colour of pixel i, at most `limit`.
inline std::size_t run_length(const std::uint8_t* px, std::size_t i, std::size_t n, std::size_t limit) {
  std::size_t k = 1;
  while (i + k < n && k < limit && px[i + k] == px[i]) ++k;
  return k;
}

}  // namespace zarv::graphics::encoding
