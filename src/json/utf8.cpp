#include "json/utf8.hpp"

#include <simdjson.h>

namespace zarv::json {
namespace {

struct LeadByte {
  std::size_t continuation_bytes;  // 0 for a byte that starts nothing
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

}  // namespace

std::size_t utf8_sequence_length(std::span<const std::uint8_t> bytes, std::size_t& ill_formed) {
  const LeadByte lead = lead_byte(bytes[0]);
  ill_formed = 1;
  if (lead.continuation_bytes == 0) return 0;
  for (std::size_t k = 1; k <= lead.continuation_bytes; ++k) {
    if (k >= bytes.size()) return 0;
    const std::uint8_t b = bytes[k];
    const bool fits = k == 1 ? b >= lead.second_min && b <= lead.second_max : b >= 0x80 && b <= 0xBF;
    if (!fits) return 0;
    ill_formed = k + 1;
  }
  return lead.continuation_bytes + 1;
}

// simdjson's validator: the same rules, checked many bytes at a time with
// the vector unit, which makes it faster on every text the library sees
// (bench/json_bench.cpp: 1.6 times on an ASCII document, 24 times on text
// in several scripts).
bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  return simdjson::validate_utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace zarv::json
