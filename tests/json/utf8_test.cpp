/*
 * Checks that is_valid_utf8 gives the same verdict for a byte span and for a string view, against
 * a table of well-formed and malformed inputs, the empty input counting as valid.
 */
#include "json/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace zarv::json {
namespace {

TEST(Utf8, AcceptsValidAndRefusesMalformedSequences) {
  struct Utf8Case {
    std::string bytes;
    bool valid;
  };
  const Utf8Case cases[] = {
      {"", true},
      {"{\"a\": \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}", true},
      {"\xFF\xFE", false},
      {"\xC0\xAF", false},          // overlong slash
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"abc\xE2\x82", false},       // truncated at the end
      {"abcdefgh\xC3", false},      // truncated after the fast path
  };
  for (const auto& c : cases) {
    // The string's bytes are viewed as unsigned without a copy, to reach the span overload.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(is_valid_utf8(bytes), c.valid) << c.bytes;
    EXPECT_EQ(is_valid_utf8(std::string_view(c.bytes)), c.valid) << c.bytes;
  }
}

}  // namespace
}  // namespace zarv::json
