/*
 * These tests cover the resource naming helpers. resource_file_stem builds a file stem from a
 * four-byte type code and a signed id: it drops trailing spaces, percent-escapes other awkward
 * bytes and keeps underscores. ResourceStems::claim adds a "~n" suffix when a type and id pair
 * repeats. type_code_argument pads a text argument with spaces and packs it into a 32-bit value,
 * and escaped_text renders bytes for a table.
 */
#include "resource_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zarv::cli {
namespace {

// Copies the four characters of a literal into a byte array and ignores its terminator, so tests
// can write type codes as text.
std::array<std::uint8_t, 4> type(const char (&text)[5]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]), static_cast<std::uint8_t>(text[2]),
          static_cast<std::uint8_t>(text[3])};
}

TEST(ResourceNames, FileStemsAreSafeAndDistinct) {
  struct Case {
    std::array<std::uint8_t, 4> type;
    std::int16_t id;
    std::string stem;
  };
  const Case cases[] = {
      {type("snd "), 128, "snd_128"},    {type("snd%"), 128, "snd%25_128"}, {type("s d "), -1, "s%20d_-1"},
      {type("../x"), 1, "%2E%2E%2Fx_1"}, {type("    "), 0, "_0"},           {type("Caf\x8E"), 7, "Caf%8E_7"},
      {type("a_b "), 2, "a_b_2"},        {type("a_b_"), 2, "a_b__2"},
  };
  std::set<std::string> stems;
  for (const auto& c : cases) {
    EXPECT_EQ(resource_file_stem(c.type, c.id), c.stem);
    stems.insert(c.stem);
  }
  // The set's size equals the number of cases only if no two stems collide, for example "a_b_2"
  // and "a_b__2" for "a_b " and "a_b_".
  EXPECT_EQ(stems.size(), std::size(cases));
}

TEST(ResourceNames, ResourcesOfOneTypeAndIdGetNumberedStems) {
  ResourceStems stems;
  EXPECT_EQ(stems.claim(type("snd "), 1), "snd_1");
  EXPECT_EQ(stems.claim(type("snd "), 2), "snd_2");
  // The repeat count is kept per type and id, so id 2 does not affect it, and the second claim of
  // snd 1 becomes "snd_1~2".
  EXPECT_EQ(stems.claim(type("snd "), 1), "snd_1~2");
  EXPECT_EQ(stems.claim(type("snd "), 1), "snd_1~3");
  // A suffix of "_2" would have named the second "    " 1 like "_1  " 2.
  EXPECT_EQ(stems.claim(type("    "), 1), "_1");
  EXPECT_EQ(stems.claim(type("    "), 1), "_1~2");
  EXPECT_EQ(stems.claim(type("_1  "), 2), "_1_2");
}

TEST(ResourceNames, TypeArgumentsArePaddedWithSpaces) {
  EXPECT_EQ(type_code_argument("snd"), 0x736E6420u);
  // A three-letter code gets a trailing space, so "snd" and "snd " pack to the same value.
  EXPECT_EQ(type_code_argument("snd "), 0x736E6420u);
  EXPECT_EQ(type_code_argument("TEXT"), 0x54455854u);
  EXPECT_EQ(type_code_argument(""), std::nullopt);
  EXPECT_EQ(type_code_argument("TEXTS"), std::nullopt);
}

TEST(ResourceNames, TableTextEscapesWhatIsNotPrintable) {
  const std::uint8_t bytes[] = {'C', 'a', 'f', 0x8E, '\\', 0x0D};
  // Non-printable bytes become \xHH with two uppercase hex digits, and a backslash is doubled so
  // it cannot be mistaken for an escape.
  EXPECT_EQ(escaped_text(bytes), "Caf\\x8E\\\\\\x0D");
}

}  // namespace
}  // namespace zarv::cli
