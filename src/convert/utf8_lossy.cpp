#include "convert/utf8_lossy.hpp"

#include <string_view>

namespace zarv::convert {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
  std::size_t continuation_bytes;  // 0 for a lead byte that starts nothing
  std::uint8_t second_min, second_max;
};

// What a lead byte allows of the byte after it: the narrower ranges rule out
// overlong forms, surrogates and code points above U+10FFFF.
LeadByte lead_byte(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// The length of the valid sequence at bytes[i], or 0 with `invalid` set to
// how many bytes the invalid sequence there spans.
std::size_t valid_sequence(std::span<const std::uint8_t> bytes, std::size_t i, std::size_t& invalid) {
  const LeadByte lead = lead_byte(bytes[i]);
  invalid = 1;
  if (lead.continuation_bytes == 0) return 0;
  for (std::size_t k = 1; k <= lead.continuation_bytes; ++k) {
    if (i + k >= bytes.size()) return 0;
    const std::uint8_t b = bytes[i + k];
    const bool fits = k == 1 ? b >= lead.second_min && b <= lead.second_max : b >= 0x80 && b <= 0xBF;
    if (!fits) return 0;
    invalid = k + 1;
  }
  return lead.continuation_bytes + 1;
}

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
    if (i == bytes.size()) break;
    std::size_t invalid = 0;
    const std::size_t valid = valid_sequence(bytes, i, invalid);
    if (valid != 0) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), valid);
      i += valid;
    } else {
      out.append(kReplacement);
      i += invalid;
    }
  }
}

}  // namespace zarv::convert
