#pragma once
// The one UTF-8 checker of the library: well-formed UTF-8 only (no
// overlong forms, no surrogates, nothing past U+10FFFF). JSON text from a
// host, strings inside it, and names shown to people all go through it; the
// lossy decoding of names in unknown character sets steps through text with
// the same rules one sequence at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zarv::json {

// The length (2 to 4) of the well-formed sequence that `bytes` starts with,
// where bytes[0] is not ASCII; 0 when it starts none. Then `ill_formed` is
// how many bytes the ill-formed start spans: the lead byte and the
// continuation bytes that fit it, which is what one replacement character
// stands for when the text is shown anyway.
std::size_t utf8_sequence_length(std::span<const std::uint8_t> bytes, std::size_t& ill_formed);

bool is_valid_utf8(std::span<const std::uint8_t> bytes);

inline bool is_valid_utf8(std::string_view text) {
  return is_valid_utf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace zarv::json
