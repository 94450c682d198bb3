/*
 * Encodes an RGB picture as the smallest PNG its colours allow. encode_picture_png gives each
 * distinct colour a palette index through ColourTable, in the order the colours are first met.
 * When a 257th colour appears, it gives up and hands the whole buffer to encode_rgb_png. Otherwise
 * encode_indexed picks the bit depth from the colour count, packs the indices into byte-aligned
 * rows, and writes an indexed PNG whose palette is the table's colours in index order.
 */
#include "graphics/image/picture_png.hpp"

#include <array>
#include <string>
#include <vector>

#include "codec/internal_fault.hpp"
#include "graphics/image/image.hpp"
#include "graphics/image/spng_context.hpp"

namespace zarv::graphics {
namespace {

// 256 colours is the largest palette PNG holds, and 255 is also the highest index a uint8_t can
// store.
constexpr std::size_t kMaxColours = 256;

// Colours met so far, each with its palette index: an open-addressing table
// four times the palette, so a lookup is one or two probes.
class ColourTable {
 public:
  // The index of `colour` (0xRRGGBB), added when new; -1 once the picture
  // has more colours than a palette holds.
  int index_of(std::uint32_t colour) {
    // The product is reduced modulo 2^32, and its top kBits bits pick one of the 1024 slots, since
    // shifting right by 22 leaves values 0 to 1023.
    std::size_t slot = (colour * 0x9E3779B1u) >> (32 - kBits);
    while (true) {
      Slot& s = slots_[slot];
      // A slot whose index is zero or more is in use.
      if (s.index >= 0 && s.colour == colour) return s.index;
      if (s.index < 0) {
        // Once 256 colours are stored, a new colour gets -1. At most 256 of the 1024 slots are
        // ever filled, so the probe always finds a free slot and the loop ends.
        if (colours_.size() == kMaxColours) return -1;
        s = {colour, static_cast<int>(colours_.size())};
        colours_.push_back(colour);
        return s.index;
      }
      // Linear probing; the mask wraps the slot back to 0 because kSlots is a power of two.
      slot = (slot + 1) & (kSlots - 1);
    }
  }
  const std::vector<std::uint32_t>& colours() const { return colours_; }

 private:
  static constexpr unsigned kBits = 10;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  struct Slot {
    std::uint32_t colour = 0;
    int index = -1;
  };
  std::array<Slot, kSlots> slots_{};
  std::vector<std::uint32_t> colours_;
};

// The smallest PNG bit depth whose indices reach every colour.
std::uint8_t depth_for(std::size_t colours) {
  // For example, 5 colours need depth 4, and 17 colours need depth 8.
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// This is the libspng write callback; returning 0 tells the encoder the write succeeded.
int append_to(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* out = static_cast<codec::ByteBuffer*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->append(bytes, length);
  return 0;
}

// Indices packed `depth` bits each, most significant first, each row
// starting on a byte as PNG stores it.
std::vector<std::uint8_t> packed_rows(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                                      std::uint32_t height, std::uint8_t depth) {
  // At depth 8 the indices are already one per byte, so they are returned as they are.
  if (depth == 8) return indices;
  const std::size_t per_byte = 8u / depth;
  // For example, width 10 at depth 2 gives 4 indices per byte and 3 bytes per row.
  const std::size_t row_bytes = (width + per_byte - 1) / per_byte;
  std::vector<std::uint8_t> out(row_bytes * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = indices.data() + y * width;
    std::uint8_t* packed = out.data() + y * row_bytes;
    for (std::size_t x = 0; x < width; ++x) {
      // The first pixel of a byte takes the top bits. At depth 2, x % 4 == 1 gives a shift of 8 -
      // 2 - 2 = 4.
      const auto shift = static_cast<unsigned>(8 - depth - (x % per_byte) * depth);
      // The vector starts zeroed, so ORing each index in builds up the byte.
      packed[x / per_byte] = static_cast<std::uint8_t>(packed[x / per_byte] | (row[x] << shift));
    }
  }
  return out;
}

codec::ByteBuffer encode_indexed(const std::vector<std::uint8_t>& indices, const std::vector<std::uint32_t>& colours,
                                 std::uint32_t width, std::uint32_t height) {
  const std::uint8_t depth = depth_for(colours.size());
  const std::vector<std::uint8_t> rows = packed_rows(indices, width, height, depth);
  const SpngContext ctx = make_spng_context(SPNG_CTX_ENCODER);
  codec::ByteBuffer png;
  png.reserve(rows.size() / 2 + 1024);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = depth;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  ihdr.interlace_method = SPNG_INTERLACE_NONE;
  spng_plte plte{};
  // The palette has exactly as many entries as there are colours, and every index is below that
  // count.
  plte.n_entries = static_cast<std::uint32_t>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    plte.entries[i].red = static_cast<std::uint8_t>(colours[i] >> 16);
    plte.entries[i].green = static_cast<std::uint8_t>(colours[i] >> 8);
    plte.entries[i].blue = static_cast<std::uint8_t>(colours[i]);
    // Every entry is fully opaque.
    plte.entries[i].alpha = 255;
  }
  int status = spng_set_png_stream(ctx.get(), append_to, &png);
  if (status == 0) status = spng_set_ihdr(ctx.get(), &ihdr);
  if (status == 0) status = spng_set_plte(ctx.get(), &plte);
  // Filtering is turned off, so every row is written with filter type none.
  if (status == 0) status = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  if (status == 0) {
    status = spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  // The first failing step's status is kept, and the steps after it are skipped.
  if (status != 0) throw InternalFault(std::string("PNG encoder failed: ") + spng_strerror(status));
  return png;
}

}  // namespace

codec::ByteBuffer encode_picture_png(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) throw InternalFault("PNG cannot hold an empty image");
  if (rgb.size() != std::size_t{width} * height * 3) throw InternalFault("RGB buffer does not match the image size");
  ColourTable table;
  std::vector<std::uint8_t> indices(std::size_t{width} * height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t* p = rgb.data() + 3 * i;
    // The pixel is packed as 0xRRGGBB to serve as the table key.
    const int index = table.index_of(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    // Once there are too many colours, the indices built so far are dropped and the picture is
    // encoded as truecolour.
    if (index < 0) return encode_rgb_png(rgb, width, height);
    indices[i] = static_cast<std::uint8_t>(index);
  }
  return encode_indexed(indices, table.colours(), width, height);
}

}  // namespace zarv::graphics
