#include "convert/utf8_lossy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarv::convert {
namespace {

TEST(Utf8Lossy, EachInvalidSequenceBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"snd ", "snd "},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // Mac Roman text: 0x8E is a lone continuation byte.
      {"Caf\x8E", "Caf" + r},
      // A cut sequence is one replacement, and the byte that cut it is kept.
      {"\xE2\x82"
       "A",
       r + "A"},
      {"\xF0\x9F\x98", r},
      // Overlong forms, surrogates and code points past U+10FFFF: the lead
      // byte cannot start them, so every byte is replaced on its own.
      {"\xC0\x80", r + r},
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xFF"
       "a\xFE",
       r + "a" + r},
  };
  std::string out = "left over from before";
  for (const auto& [input, expected] : cases) {
    decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, out);
    EXPECT_EQ(out, expected) << testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace zarv::convert
