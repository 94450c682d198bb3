/*
 * Decodes bytes as UTF-8 and replaces each invalid sequence with U+FFFD. Input that is only ASCII
 * is returned as a view without any decoding.
 */
#include "convert/utf8_lossy.hpp"

#include <algorithm>
#include <string_view>

#include "json/utf8.hpp"

namespace zarv::convert {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

void decode_utf8_lossy(std::span<const std::uint8_t> bytes, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII, the usual case, are copied as a block.
    std::size_t ascii_end = i;
    while (ascii_end < bytes.size() && bytes[ascii_end] < 0x80) ++ascii_end;
    out.append(reinterpret_cast<const char*>(bytes.data() + i), ascii_end - i);
    i = ascii_end;
    // Stops once the ASCII run reaches the end, so utf8_sequence_length is never given an empty
    // span.
    if (i == bytes.size()) break;
    std::size_t ill_formed = 0;
    // A nonzero result is the length of a valid sequence at `i`. Zero means the sequence is
    // invalid, and `ill_formed` then holds how many bytes to replace and skip.
    const std::size_t valid = json::utf8_sequence_length(bytes.subspan(i), ill_formed);
    if (valid != 0) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), valid);
      i += valid;
    } else {
      out.append(kReplacement);
      i += ill_formed;
    }
  }
}

// One scan looks for a byte of 0x80 or more. With none, the result views `bytes` and `scratch` is
// left untouched. Otherwise the result views `scratch` and is valid only until `scratch` changes.
std::string_view utf8_lossy_view(std::span<const std::uint8_t> bytes, std::string& scratch) {
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }))
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  decode_utf8_lossy(bytes, scratch);
  return scratch;
}

}  // namespace zarv::convert
