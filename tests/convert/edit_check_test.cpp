// The edit check compares the document it converted with the file read
// back value by value, and writes the two out only to say where they part.
// It must refuse exactly what comparing their text refuses: every kind of
// value the writer writes is compared.
#include "convert/edit_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/detect_dungeon.hpp"
#include "convert/detect_save.hpp"
#include "samples/dungeon_samples.hpp"
#include "samples/save_samples.hpp"

namespace zarv::convert {
namespace {

saves::SaveDump save_document() {
  const auto file = samples::build_save(samples::sample_save(samples::SaveKind::DosRetail));
  auto detected = detect_save(file);
  EXPECT_TRUE(detected);
  auto dump = saves::SaveDump::self_contained(detected->save, detected->variant);
  EXPECT_TRUE(dump);
  return *dump;
}

dungeon::DungeonDump dungeon_document() {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(samples::Order::Big));
  auto parsed = parse_dungeon(file);
  EXPECT_TRUE(parsed);
  return dungeon::DungeonDump::from_dungeon(*parsed);
}

saves::Base64Block block_of(std::vector<std::uint8_t> bytes) { return saves::Base64Block(bytes); }

template <class Document>
using Edits = std::vector<std::pair<std::string, std::function<void(Document&)>>>;

// Each edit changes the text the writer gives; same_json must see it too.
template <class Document>
void expect_every_edit_seen(const Document& original, const Edits<Document>& edits) {
  EXPECT_TRUE(same_json(original, original));
  EXPECT_TRUE(same_json(original, Document(original)));
  for (const auto& [what, edit] : edits) {
    Document edited = original;
    edit(edited);
    ASSERT_NE(original.to_pretty_json().text(), edited.to_pretty_json().text()) << what << ": not an edit";
    EXPECT_FALSE(same_json(original, edited)) << what;
    EXPECT_FALSE(same_json(edited, original)) << what;
  }
}

TEST(SameJson, SeesEveryKindOfSavegameValue) {
  using saves::SaveDump;
  const SaveDump save = save_document();
  ASSERT_TRUE(save.raw && save.header.save_name && save.gameplay.timers.size() > 1);
  expect_every_edit_seen<SaveDump>(
      save, {
                {"a string", [](SaveDump& d) { d.format += " "; }},
                {"a number", [](SaveDump& d) { d.schema_version = 2; }},
                {"a variant name", [](SaveDump& d) { d.variant = saves::SaveVariant::MacRetail; }},
                {"an optional left out", [](SaveDump& d) { d.header.save_name.reset(); }},
                {"an optional's value", [](SaveDump& d) { *d.header.save_name += "x"; }},
                {"an optional record given", [](SaveDump& d) { d.record_stream.emplace(); }},
                {"an optional record left out", [](SaveDump& d) { d.raw.reset(); }},
                {"a block's bytes",
                 [](SaveDump& d) {
                   d.gameplay.global_flags = block_of({1, 2, 3, 4, 5, 6, 7, 8});
                 }},
                {"a block's length",
                 [](SaveDump& d) {
                   auto bytes = d.raw->map_data.known_bytes();
                   d.raw->map_data = block_of({bytes.begin(), bytes.end() - 1});
                 }},
                {"a block in a list", [](SaveDump& d) { d.raw->raw_record_arrays[0] = block_of({9}); }},
                {"a list of blocks shorter", [](SaveDump& d) { d.raw->raw_record_arrays.pop_back(); }},
                {"a fixed array's element", [](SaveDump& d) { d.dungeon_state.n_records[5] += 1; }},
                {"a number list's element", [](SaveDump& d) { d.gameplay.global_words[63] ^= 1; }},
                {"a number list shorter", [](SaveDump& d) { d.gameplay.global_words.pop_back(); }},
                {"a record list shorter", [](SaveDump& d) { d.gameplay.timers.pop_back(); }},
                {"a field in a listed record", [](SaveDump& d) { d.gameplay.timers[1].val_b_hi ^= 1; }},
                {"a field in a nested record", [](SaveDump& d) { d.gameplay.savegamebuffer.rain_next_special ^= 1; }},
                {"a champion's shown value", [](SaveDump& d) { d.gameplay.champions[0].heroflag ^= 1; }},
                {"the last field", [](SaveDump& d) { d.raw->flush_byte ^= 1; }},
            });
}

TEST(SameJson, SeesEveryKindOfDungeonValue) {
  using dungeon::DungeonDump;
  const DungeonDump dump = dungeon_document();
  ASSERT_FALSE(dump.objects.doors.empty());
  expect_every_edit_seen<DungeonDump>(
      dump, {
                {"the byte order", [](DungeonDump& d) { d.byte_order = codec::ByteOrder::Little; }},
                {"a descriptor's field", [](DungeonDump& d) { d.maps.back().w14 ^= 1; }},
                {"a tile", [](DungeonDump& d) { d.map_bodies[1].tiles[0] ^= 1; }},
                {"a tile too many", [](DungeonDump& d) { d.map_bodies[1].tiles.push_back(0); }},
                {"a record less", [](DungeonDump& d) { d.objects.doors.pop_back(); }},
                {"a word list", [](DungeonDump& d) { d.columns.back() ^= 1; }},
                {"the seed", [](DungeonDump& d) { d.tile_block_seed += "AAAA"; }},
            });
}

TEST(SameJson, ABlockThatDidNotDecodeIsNeverTheSame) {
  // The writer refuses such a block; the check then writes both documents
  // as it always did and meets the same refusal.
  const auto broken = saves::Base64Block::decode("QUJ");
  EXPECT_FALSE(same_json(broken, broken));
  EXPECT_TRUE(same_json(saves::Base64Block::decode("QUJD"), block_of({'A', 'B', 'C'})));
}

TEST(EditCheck, ConvertsAndChecksFromOneReading) {
  // The file is the one the export writes, and the read-back difference is
  // named as the text comparison names it.
  saves::SaveDump edited = save_document();
  edited.gameplay.champions[0].heroflag ^= 1;
  const codec::ByteBuffer text = edited.to_pretty_json();
  auto checked = save_from_json_checked(text.bytes());
  ASSERT_TRUE(checked) << checked.error().message();
  auto plain = save_from_json(text.bytes());
  ASSERT_TRUE(plain);
  EXPECT_EQ(checked->file, *plain);
  ASSERT_EQ(checked->problems.size(), 1u);
  EXPECT_NE(checked->problems[0].find("`\"heroflag\": 1,` reads back as `\"heroflag\": 0,`"), std::string::npos)
      << checked->problems[0];

  // A document the conversion refuses fails with the conversion's message.
  const std::string empty_object = "{}";
  auto refused =
      dungeon_from_json_checked({reinterpret_cast<const std::uint8_t*>(empty_object.data()), empty_object.size()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "missing field `format` at line 1 column 2");
}

// A value set under a misspelt key reaches no file: the check names the key
// by its path, with the key meant, in both kinds of document; the
// conversion itself still ignores it.
TEST(EditCheck, NamesEveryUnknownKey) {
  auto with_key = [](std::string text, std::string_view after, std::string_view member) {
    const std::size_t at = text.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    text.insert(at + after.size(), member);
    return text;
  };
  auto bytes = [](const std::string& text) {
    return Bytes{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  };
  const std::string save(save_document().to_pretty_json().text());
  const std::string save_edited =
      with_key(with_key(save, "\"champions\": [\n      {", "\"curhp\": 120, "), "\"gameplay\": {", "\"colour\": 1, ");
  auto checked = save_from_json_checked(bytes(save_edited));
  ASSERT_TRUE(checked) << checked.error().message();
  EXPECT_EQ(checked->problems,
            (Problems{"unknown key `.gameplay.colour`: the file would not keep its value",
                      "unknown key `.gameplay.champions[0].curhp`: the file would not keep its value (did you mean "
                      "`cur_hp`?)"}));
  EXPECT_EQ(checked->file, *save_from_json(bytes(save)));

  const std::string dungeon(dungeon_document().to_pretty_json().text());
  auto dungeon_checked = dungeon_from_json_checked(bytes(with_key(dungeon, "{", "\"formt\": 1, ")));
  ASSERT_TRUE(dungeon_checked) << dungeon_checked.error().message();
  EXPECT_EQ(dungeon_checked->problems,
            (Problems{"unknown key `.formt`: the file would not keep its value (did you mean `format`?)"}));
  // Our own documents hold no key the conversion skips.
  EXPECT_EQ(dungeon_from_json_checked(bytes(dungeon))->problems, Problems{});
  EXPECT_EQ(save_from_json_checked(bytes(save))->problems, Problems{});
}

}  // namespace
}  // namespace zarv::convert
