// The edit checks as a host calls them: a JSON list of problems for an
// edited document, while the conversions back to a file keep writing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffi/buffer_views.hpp"
#include "samples/dungeon_samples.hpp"
#include "samples/save_samples.hpp"
#include "zarv/zarv.h"

namespace {

using Export = ZarvBuffer (*)(const uint8_t*, size_t);

// An export's text output, or its error prefixed with "error: ".
std::string call(Export convert, const std::string& input) {
  // The buffer is freed before returning, so the error text or data is copied into out first.
  ZarvBuffer b = convert(bytes_of(input), input.size());
  std::string out =
      b.error != nullptr ? "error: " + std::string(b.error) : std::string(reinterpret_cast<const char*>(b.data), b.len);
  zarv_buffer_free(b);
  return out;
}

// Only the first occurrence is replaced. Throwing when the text is absent keeps a test from
// silently checking an unedited document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from);
  return text.replace(at, from.size(), to);
}

// The document is the JSON that zarv_save_to_json makes from a built sample save, so edits can
// target its exact pretty-printed field text.
std::string save_document(zarv::samples::SaveKind kind) {
  const auto file = zarv::samples::build_save(zarv::samples::sample_save(kind));
  return call(zarv_save_to_json, std::string(file.begin(), file.end()));
}

// Built from the big-endian showcase sample.
std::string dungeon_document() {
  const auto file = zarv::samples::build_dungeon(zarv::samples::showcase_dungeon(zarv::samples::Order::Big));
  return call(zarv_dungeon_to_json, std::string(file.begin(), file.end()));
}

TEST(EditCheckApi, AnUneditedDocumentHasNoProblem) {
  EXPECT_EQ(call(zarv_dungeon_json_problems, dungeon_document()), "[]");
  using zarv::samples::SaveKind;
  for (auto kind : {SaveKind::DosRetail, SaveKind::MacRetail, SaveKind::DosBeta}) {
    EXPECT_EQ(call(zarv_save_json_problems, save_document(kind)), "[]");
  }
}

TEST(EditCheckApi, EveryProblemIsListedAndTheConversionStillWrites) {
  const std::string save = save_document(zarv::samples::SaveKind::DosRetail);
  // Each case edits the document. Raising cur_hp from 64 to 65 exceeds max_hp 64. Setting
  // player_map to 9 points past the 3 maps. Setting player_x to 31 leaves a map 7 squares wide. A
  // timer_count_raw of 2 no longer counts the 3 listed timers. Prepending 1 to text_data_size's
  // value changes the header count the words are checked against.
  const struct {
    Export problems;
    Export convert;
    std::string document;
    std::string listed;  // the list, or its start when the last entry is a read-back difference
  } cases[] = {
      {zarv_save_json_problems, zarv_save_from_json,
       replaced(replaced(save, "\"cur_hp\": 64,", "\"cur_hp\": 65,"), "\"player_map\": 0,", "\"player_map\": 9,"),
       "[\n  \"gameplay.savegamebuffer.player_map: the party is on map 9, but the savegame has 3 maps\",\n"
       "  \"gameplay.champions[1] (VESSA): cur_hp 65 is above max_hp 64\"\n]"},
      {zarv_save_json_problems, zarv_save_from_json, replaced(save, "\"player_x\": 3,", "\"player_x\": 31,"),
       "[\n  \"gameplay.savegamebuffer: the party stands at (31, 0), outside map 0 (7 x 1 squares)\"\n]"},
      {zarv_save_json_problems, zarv_save_from_json,
       replaced(save, "\"timer_count_raw\": 3,", "\"timer_count_raw\": 2,"),
       "[\n  \"gameplay.timers: 3 listed, but savegamebuffer.timer_count_raw counts 2; the game reads as many as it "
       "counts\",\n  \"the written file reads back differently from line "},
      {zarv_dungeon_json_problems, zarv_dungeon_from_json,
       replaced(dungeon_document(), "\"text_data_size\": ", "\"text_data_size\": 1"),
       "[\n  \"text database words: the header says 1"},
  };
  for (const auto& c : cases) {
    const std::string listed = call(c.problems, c.document);
    // Only a prefix is compared, because the read-back difference line and the dungeon text
    // continue with details that are not fixed. The closing bracket is checked on its own.
    EXPECT_EQ(listed.substr(0, c.listed.size()), c.listed);
    EXPECT_EQ(listed.back(), ']');
    // The conversion's contract is unchanged: it writes the document as it stands.
    EXPECT_EQ(call(c.convert, c.document).rfind("error: ", 0), std::string::npos);
  }
}

// Each problems call must fail with exactly the conversion's error for the same input: bad UTF-8,
// an empty object, a save info summary instead of a full document, an empty dungeon input, and a
// wrong format tag.
TEST(EditCheckApi, FailsAsTheConversionFails) {
  const std::string summary = [] {
    const auto file = zarv::samples::build_save(zarv::samples::sample_save(zarv::samples::SaveKind::MacRetail));
    return call(zarv_save_info_json, std::string(file.begin(), file.end()));
  }();
  const struct {
    Export problems;
    Export convert;
    std::string input;
  } cases[] = {
      {zarv_save_json_problems, zarv_save_from_json, "\xFF"},
      {zarv_save_json_problems, zarv_save_from_json, "{}"},
      {zarv_save_json_problems, zarv_save_from_json, summary},
      {zarv_dungeon_json_problems, zarv_dungeon_from_json, ""},
      {zarv_dungeon_json_problems, zarv_dungeon_from_json,
       replaced(dungeon_document(), "\"format\": \"zarv-dungeon\"", "\"format\": \"zarv\"")},
  };
  for (const auto& c : cases) {
    const std::string failure = call(c.problems, c.input);
    // rfind at position 0 checks that the text starts with the error prefix.
    EXPECT_EQ(failure.rfind("error: ", 0), 0u) << failure;
    EXPECT_EQ(failure, call(c.convert, c.input));
  }
  // A null pointer is an empty input, whatever the length says.
  ZarvBuffer b = zarv_save_json_problems(nullptr, 5);
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "EOF while parsing a value at line 1 column 0");
  zarv_buffer_free(b);
}

}  // namespace
