// The 4-bit body codec of archive format 5 (and of overlays), written: a
// table of the most used colours, then runs that take their colour from
// the table, from an explicit nibble, from the row above, or (over an
// underlay) from the underlay itself.
#include <algorithm>
#include <array>
#include <numeric>

#include "graphics/image/encoders/encode_support.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/image/encoders/nibble_writer.hpp"
#include "graphics/image/payload_codes.hpp"

namespace zarv::graphics {
namespace {

using body4::kCodeCopyAbove;
using body4::kCodeExplicitColour;
using body4::kCodeTransparent;
using body4::kLocalPaletteSize;
using body4::kLongCount;
constexpr std::size_t kMaxCount = 65535;  // the 16-bit count form

// The table: the most used colours, most used first (ties by colour).
std::array<std::uint8_t, 6> colour_table(const Image& image, const Image* underlay, std::size_t table_size) {
  std::array<std::size_t, 16> uses{};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (underlay == nullptr || underlay->pixels[i] != image.pixels[i]) ++uses[image.pixels[i] & 0x0F];
  }
  std::array<std::uint8_t, 16> colours{};
  std::iota(colours.begin(), colours.end(), std::uint8_t{0});
  std::stable_sort(colours.begin(), colours.end(), [&](std::uint8_t a, std::uint8_t b) { return uses[a] > uses[b]; });
  std::array<std::uint8_t, 6> table{};
  std::copy_n(colours.begin(), table_size, table.begin());
  return table;
}

// One step: the command, the colour nibble of code 7, the count nibbles.
void step(NibbleWriter& w, unsigned code, std::uint8_t colour, std::size_t count) {
  w.put(code | (count == 1 ? 0 : kLongCount));
  if (code == kCodeExplicitColour) w.put(colour);
  if (count == 1) return;
  if (count <= 16) {
    w.put(static_cast<unsigned>(count - 2));
  } else if (count <= 271) {
    w.put(15);
    w.put_value(static_cast<std::uint32_t>(count - 17), 2);
  } else {
    w.put(15);
    w.put_value(0xFF, 2);
    w.put_value(static_cast<std::uint32_t>(count), 4);
  }
}

// A run longer than one count holds goes in several steps.
void steps(NibbleWriter& w, unsigned code, std::uint8_t colour, std::size_t count) {
  while (count > 0) {
    const std::size_t part = std::min(count, kMaxCount);
    step(w, code, colour, part);
    count -= part;
  }
}

class BodyWriter {
 public:
  BodyWriter(const Image& image, const Image* underlay, NibbleWriter& w)
      : px_(image.pixels.data()),
        under_(underlay != nullptr ? underlay->pixels.data() : nullptr),
        n_(image.pixels.size()),
        width_(image.width),
        table_size_(underlay != nullptr ? 5 : 6),
        table_(colour_table(image, underlay, table_size_)),
        w_(w) {}

  void write() {
    for (std::size_t t = 0; t < table_size_; ++t) w_.put(table_[t]);
    std::size_t i = 0;
    while (i < n_) i += next_step(i);
  }

 private:
  bool shows_underlay(std::size_t i) const { return under_ != nullptr && under_[i] == px_[i]; }

  std::size_t next_step(std::size_t i) {
    if (shows_underlay(i)) {
      std::size_t k = 1;
      while (i + k < n_ && shows_underlay(i + k)) ++k;
      steps(w_, kCodeTransparent, 0, k);
      return k;
    }
    // Runs of colour and copies stop where the underlay shows. A copy
    // never reads a pixel that shows the underlay either: it would repeat
    // whatever the underlay holds there when drawn, not this colour.
    std::size_t run = 1;
    while (i + run < n_ && px_[i + run] == px_[i] && !shows_underlay(i + run)) ++run;
    std::size_t copy = 0;
    if (i >= width_) {
      while (i + copy < n_ && px_[i + copy] == px_[i + copy - width_] && !shows_underlay(i + copy) &&
             !shows_underlay(i + copy - width_)) {
        ++copy;
      }
    }
    if (copy > run) {
      steps(w_, kCodeCopyAbove, 0, copy);
      return copy;
    }
    const auto* slot = std::find(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(table_size_), px_[i]);
    const auto code = static_cast<unsigned>(slot - table_.begin());
    steps(w_, code < table_size_ ? code : kCodeExplicitColour, px_[i], run);
    return run;
  }

  const std::uint8_t* px_;
  const std::uint8_t* under_;
  std::size_t n_;
  std::size_t width_;
  std::size_t table_size_;
  std::array<std::uint8_t, 6> table_;
  NibbleWriter& w_;
};

}  // namespace

codec::ByteBuffer encode_4bit_body(const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                   bool trailing_palette, const Image* underlay) {
  if (underlay != nullptr && (underlay->width != image.width || underlay->height != image.height)) {
    throw InternalFault("underlay of another size reached the 4-bit body encoder");
  }
  encoding::check_image(image, 0x0F, underlay);
  codec::ByteBuffer out;
  out.reserve(ImageHeader::kSize + image.pixels.size() / 2 + kLocalPaletteSize + 16);
  encoding::append_header(out, image, order, keep.x_mark_bits, encoding::plain_y_mark(keep.y_mark_bits, true));
  NibbleWriter w(out);
  BodyWriter(image, underlay, w).write();
  if (trailing_palette) {
    const std::array<std::uint8_t, 16> none{};
    out.append(std::span<const std::uint8_t>(image.local_palette ? *image.local_palette : none));
  }
  return out;
}

}  // namespace zarv::graphics
