// The FM-Towns nibble codec of archive format 4, written: runs of one
// colour, copies from the row above (each closed by one pixel of colour),
// and literal runs for what repeats neither way. Every step is an even
// number of nibbles, as the decoder requires.
#include "graphics/image/encoders/encode_support.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/image/encoders/nibble_writer.hpp"

namespace zarv::graphics {
namespace {

using encoding::copy_above_length;
using encoding::run_length;

constexpr std::size_t kShortRun = 8;        // commands 0 to 7
constexpr std::size_t kByteCount = 256;     // commands 8, 9, 0xB: a byte B gives B + 1
constexpr std::size_t kWordCount = 65536;   // commands 0xC, 0xD, 0xF: a word W gives W + 1
constexpr std::size_t kWorthRepeating = 3;  // shorter repeats go into literal runs

// A command whose count is a byte (B + 1) or, for longer counts, a word.
void counted(NibbleWriter& w, unsigned byte_command, unsigned word_command, std::uint8_t colour, std::size_t count) {
  if (count <= kByteCount) {
    w.put(byte_command);
    w.put(colour);
    w.put_value(static_cast<std::uint32_t>(count - 1), 2);
  } else {
    w.put(word_command);
    w.put(colour);
    w.put_value(static_cast<std::uint32_t>(count - 1), 4);
  }
}

void colour_run(NibbleWriter& w, std::uint8_t colour, std::size_t count) {
  if (count <= kShortRun) {
    w.put(static_cast<unsigned>(count - 1));
    w.put(colour);
    return;
  }
  counted(w, 0x8, 0xC, colour, count);
}

// An odd run starts with the step's colour; an even one is all literals.
void literal_run(NibbleWriter& w, const std::uint8_t* px, std::size_t count) {
  const bool odd = (count & 1) != 0;
  counted(w, 0x9, 0xD, odd ? px[0] : 0, count);
  for (std::size_t i = odd ? 1 : 0; i < count; ++i) w.put(px[i]);
}

// Where a literal run starting at i should end: at the next repeat worth a
// command of its own, or at the count limit.
std::size_t literal_end(const std::uint8_t* px, std::size_t i, std::size_t n, std::size_t width) {
  std::size_t j = i + 1;
  while (j < n && j - i < kWordCount) {
    if (run_length(px, j, n, kWorthRepeating) >= kWorthRepeating) break;
    if (copy_above_length(px, j, n, width, kWorthRepeating) >= kWorthRepeating) break;
    ++j;
  }
  return j;
}

}  // namespace

codec::ByteBuffer encode_c4towns(const Image& image, codec::ByteOrder order, const PayloadKeep& keep) {
  encoding::check_image(image, 0x0F);
  codec::ByteBuffer out;
  const std::size_t n = image.pixels.size();
  out.reserve(ImageHeader::kSize + n / 2 + 16);
  encoding::append_header(out, image, order, keep.x_mark_bits, encoding::plain_y_mark(keep.y_mark_bits, false));
  NibbleWriter w(out);
  const std::uint8_t* px = image.pixels.data();
  const std::size_t width = image.width;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = run_length(px, i, n, kWordCount);
    // A copy ends with one pixel of colour, so it needs a pixel after it.
    const std::size_t copy = copy_above_length(px, i, n - 1, width, kWordCount);
    if (copy >= kWorthRepeating && copy >= run) {
      counted(w, 0xB, 0xF, px[i + copy], copy);
      i += copy + 1;
    } else if (run >= kWorthRepeating || run == n - i) {
      colour_run(w, px[i], run);
      i += run;
    } else {
      const std::size_t end = literal_end(px, i, n, width);
      if (end - i == 1) {
        colour_run(w, px[i], 1);
      } else {
        literal_run(w, px + i, end - i);
      }
      i = end;
    }
  }
  return out;
}

}  // namespace zarv::graphics
