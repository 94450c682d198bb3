#pragma once
// PNG files of the pictures zarv draws for people (maps, the atlas's and
// the command's images), encoded for what they are: a picture of at most
// 256 colours, as every game image and map is, becomes an indexed-colour
// PNG at the smallest bit depth that holds its colours, rows unfiltered (a
// palette picture gains nothing from filters); only a picture of more
// colours is written as truecolour. The exports' PNG files keep their
// fixed truecolour form (encode_rgb_png).
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"

namespace zarv::graphics {

// `rgb`: width x height x 3 bytes, top row first. Throws InternalFault for
// an empty picture or a buffer of the wrong size, as encode_rgb_png does.
codec::ByteBuffer encode_picture_png(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height);

}  // namespace zarv::graphics
