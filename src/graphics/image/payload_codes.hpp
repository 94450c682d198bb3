#pragma once
// Numbers of the payload forms that a decoder and its encoder must agree on,
// kept in one place so that the two can never drift apart.
#include <cstddef>
#include <cstdint>

namespace zarv::graphics {

// The compressed 8-bit forms: the LZ77 stream follows an 8-byte header.
namespace lz77 {
inline constexpr std::size_t kStreamStart = 8;
}  // namespace lz77

// The 4-bit body: a table of up to six colours drawn from a 16-colour local
// palette, then commands whose low three bits pick the colour source.
namespace body4 {
inline constexpr std::size_t kLocalPaletteSize = 16;
inline constexpr std::uint8_t kCodeTransparent = 5;
inline constexpr std::uint8_t kCodeCopyAbove = 6;
inline constexpr std::uint8_t kCodeExplicitColour = 7;
inline constexpr std::uint8_t kLongCount = 0x8;
}  // namespace body4

}  // namespace zarv::graphics
