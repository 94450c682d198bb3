// Keys a schema skips are named by their path and the key most likely meant.
#include "json/key_path.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace zarv::json {
namespace {

TEST(NearestKey, FindsTheMisspeltKeyAndNothingFarOff) {
  constexpr std::array<std::string_view, 4> known{"cur_hp", "max_hp", "food", "water"};
  const std::array<std::pair<std::string_view, std::string_view>, 8> cases{{
      {"curhp", "cur_hp"},    // underscore dropped
      {"CurHp", "cur_hp"},    // case
      {"cur_hpp", "cur_hp"},  // a letter added
      {"mxa_hp", "max_hp"},   // two letters swapped
      {"wtaer", "water"},     // swapped
      {"fod", "food"},        // a letter dropped
      {"colour", ""},         // another word
      {"x", ""},              // too short to be any of them
  }};
  for (const auto& [key, meant] : cases) EXPECT_EQ(nearest_key(key, known), meant) << key;
  EXPECT_EQ(nearest_key(std::string(100, 'a'), known), "");
  EXPECT_EQ(nearest_key("anything", {}), "");
}

TEST(KeyPath, NamesTheMemberWhoseKeyEndsAtTheOffset) {
  const std::string text = R"({"a": {"b": [1, {"c": 2}, {"d\"e": [{"f": "x,]}"}, {"g": 3}]}]}, "h": {"i j": 0}})";
  // The offset just past a key's closing quote, as the reader leaves it.
  auto after = [&](std::string_view quoted) { return text.find(quoted) + quoted.size(); };
  EXPECT_EQ(key_path_at(text, after("\"a\"")), ".a");
  EXPECT_EQ(key_path_at(text, after("\"c\"")), ".a.b[1].c");
  EXPECT_EQ(key_path_at(text, after("\"g\"")), ".a.b[2].\"d\\\"e\"[1].g");
  EXPECT_EQ(key_path_at(text, after("\"i j\"")), ".h.\"i j\"");
}

}  // namespace
}  // namespace zarv::json
