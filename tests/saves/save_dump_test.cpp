/*
 * Exercises the savegame document: generated savegames are exported to JSON text and imported back
 * byte for byte, and the document's shape is checked. The tests also cover export failures, import
 * failures in the order their checks run, and stream splicing when gameplay lists change length.
 * Reader errors, the ignored record_stream, edited values and a switch to the Macintosh variant
 * are tested too. The SaveDumpImport fixture builds sample documents and runs both import paths,
 * which must report the same outcome.
 */
#include "saves/save_dump.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "samples/save_samples.hpp"
#include "saves/save_support.hpp"

namespace zarv::saves {
namespace {

using test::Bytes;
using test::export_document;
using test::import_text;
using test::text_of;

// A dungeon part with every section sized at random: odd map widths,
// counts for types 11 to 13, and random bytes throughout.
Bytes random_dungeon_part(std::mt19937_64& rng, ByteOrder order) {
  // Yields 0 to n-1 by taking the generator's output modulo n.
  const auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  // A 44-byte dungeon header: byte 4 holds the map count, and 16-bit words sit at 0, 2, 6, 8 and
  // 10, followed by sixteen record counts at 12 to 42.
  Bytes part(44, 0);
  const unsigned n_maps = below(5);
  part[4] = static_cast<std::uint8_t>(n_maps);
  part[5] = static_cast<std::uint8_t>(rng());
  test::put16(part, 0, static_cast<std::uint16_t>(rng()), order);
  // Offset 2 counts bytes of map data, while offsets 6 and 10 count 16-bit words, as the size sum
  // below shows.
  test::put16(part, 2, static_cast<std::uint16_t>(below(200)), order);
  test::put16(part, 6, static_cast<std::uint16_t>(below(30)), order);
  test::put16(part, 8, static_cast<std::uint16_t>(rng()), order);
  test::put16(part, 10, static_cast<std::uint16_t>(below(30)), order);
  std::array<unsigned, 16> counts{};
  for (auto& c : counts) c = below(6);
  for (std::size_t t = 0; t < 16; ++t) test::put16(part, 12 + 2 * t, static_cast<std::uint16_t>(counts[t]), order);
  std::size_t size = 0;
  // One 16-byte map table entry per map, filled at random.
  Bytes table(16 * n_maps);
  for (auto& b : table) b = static_cast<std::uint8_t>(rng());
  for (unsigned i = 0; i < n_maps; ++i) {
    // Bits 6 to 10 of the word at entry offset 8 hold the width minus one, and each column adds
    // one 16-bit word; 0x07C0 gives 31, so 32 columns and 64 bytes.
    const unsigned word = codec::load<std::uint16_t>(table.data() + 16 * i + 8, order);
    size += 2 * (((word >> 6) & 0x1F) + 1);
  }
  const auto u16_at = [&](std::size_t at) -> std::size_t {
    return codec::load<std::uint16_t>(part.data() + at, order);
  };
  // The values are read back through the byte order rather than taken from the draws, so the sizes
  // match what the parser will compute.
  size += 2 * u16_at(6) + 2 * u16_at(10) + u16_at(2);
  for (std::size_t t = 0; t < 16; ++t) size += counts[t] * save_record_size(t);
  part.insert(part.end(), table.begin(), table.end());
  for (std::size_t i = 0; i < size; ++i) part.push_back(static_cast<std::uint8_t>(rng()));
  return part;
}

samples::SampleSave random_save(std::mt19937_64& rng) {
  samples::SampleSave s;
  const samples::SaveKind kinds[] = {samples::SaveKind::DosRetail, samples::SaveKind::MacRetail,
                                     samples::SaveKind::DosBeta};
  s.kind = kinds[rng() % 3];
  s.dungeon_part =
      random_dungeon_part(rng, s.kind == samples::SaveKind::MacRetail ? ByteOrder::Big : ByteOrder::Little);
  // At most 33 copies of one letter, one fewer than the 34-byte name field.
  s.save_name = std::string(rng() % 34, 'a' + static_cast<char>(rng() % 26));
  s.champions.resize(rng() % 8);
  for (auto& c : s.champions) c.cur_hp = static_cast<std::uint16_t>(rng());
  // Mostly small timer counts, sometimes up to the 511 the count can hold.
  s.timers.resize(rng() % 4 == 0 ? rng() % 512 : rng() % 12);
  for (auto& t : s.timers) t = {static_cast<std::uint16_t>(rng()), 1, 2, 3, static_cast<std::uint16_t>(rng()), 9};
  s.tail_bits = rng() % 3000;
  s.seed = rng();
  return s;
}

TEST(SaveDumpRoundTrip, GeneratedSavegamesComeBackByteForByte) {
  // A fixed seed makes the 120 rounds repeatable, so a failing round number can be rerun.
  std::mt19937_64 rng(2024);
  for (int round = 0; round < 120; ++round) {
    const Bytes file = samples::build_save(random_save(rng));
    const std::string text = text_of(export_document(file));
    auto back = import_text(text);
    ASSERT_TRUE(back) << back.error().message();
    // Byte equality covers the header, every section and the bitstream together.
    ASSERT_EQ(*back, file) << "round " << round;
  }
}

TEST(SaveDump, DocumentShape) {
  const Bytes file = samples::build_save(samples::sample_save(samples::SaveKind::MacRetail));
  const std::string text = text_of(export_document(file));
  // An rfind starting at position 0 only matches at the start, so this is a starts-with test for
  // the header's first fields.
  EXPECT_EQ(text.rfind("{\n  \"format\": \"zarv-save\",\n  \"schema_version\": 1,\n  \"variant\": \"MacRetail\",\n"
                       "  \"header\": {\n    \"w_timer_flag\": 1,\n    \"save_name\": \"deep in the vaults\",\n",
                       0),
            0u);
  // The internal sections are not written into the exported text.
  EXPECT_EQ(text.find("record_stream"), std::string::npos);
  EXPECT_EQ(text.find("bitstream_pad"), std::string::npos);
  EXPECT_NE(text.find("\"cur_hp\": 87,"), std::string::npos);
  EXPECT_EQ(text.back(), '}');

  // A name with no NUL in its 34 bytes is not shown; one that starts with a NUL is "".
  auto save = SaveFile::parse(file, ByteOrder::Big).value();
  save.header.save_name_raw.fill('x');
  // save_name is optional: it is absent when the 34 raw bytes hold no NUL, and a leading NUL gives
  // an empty string.
  EXPECT_FALSE(SaveDump::base(save, SaveVariant::MacRetail)->header.save_name);
  save.header.save_name_raw[0] = 0;
  EXPECT_EQ(SaveDump::base(save, SaveVariant::MacRetail)->header.save_name, "");

  // The summary leaves every Base64 section out.
  const std::string summary = text_of(SaveDump::gameplay_only(save, SaveVariant::MacRetail).value());
  EXPECT_EQ(summary.find("\"raw\": {"), std::string::npos);
  EXPECT_NE(summary.find("\"champions\""), std::string::npos);
}

TEST(SaveDump, ExportFailsOnlyOnUndecodableGameplay) {
  // bare_save(10) has an all-zero dungeon header, so every section is empty and the 10 tail bytes
  // are nine stream bytes plus the flush byte.
  auto save = SaveFile::parse(test::bare_save(10), ByteOrder::Little).value();
  auto dump = SaveDump::self_contained(save, SaveVariant::DosRetail);
  ASSERT_FALSE(dump);
  // Nine stream bytes end inside the save-game buffer, at its byte 22.
  EXPECT_EQ(dump.error().message(), "unexpected end of compressed input at output byte 22");
}

class SaveDumpImport : public ::testing::Test {
 protected:
  // Builds the sample savegame of the given kind and exports it as a document.
  SaveDump document(samples::SaveKind kind = samples::SaveKind::DosRetail) {
    return export_document(samples::build_save(samples::sample_save(kind)));
  }
  // The outcome of both imports, the one keeping the document and the one
  // moving its sections out, which must agree.
  static std::string failure(const SaveDump& dump) {
    // A success is shown as a fixed marker, so a success and a failure can be compared as strings.
    const auto message = [](const auto& r) { return r ? "(no failure)" : r.error().message(); };
    const std::string kept = message(dump.reconstruct_self_contained());
    // into_savegame runs on a copy, because it moves the sections out and the dump is still
    // needed.
    EXPECT_EQ(message(SaveDump(dump).into_savegame()), kept);
    return kept;
  }
  // n bytes of 0x11, used to give a field a wrong length.
  static Base64Block block(std::size_t n) { return Base64Block(Bytes(n, 0x11)); }
};

TEST_F(SaveDumpImport, FailuresInTheirOrder) {
  using Edit = void (*)(SaveDump&);
  // The order of the cases mirrors the order of the checks: where two faults are present, the
  // first one checked is the one reported.
  const struct {
    Edit edit;
    std::string message;
  } cases[] = {
      {[](SaveDump& d) { d.raw.reset(); }, "wrong SaveDump variant for this operation"},
      {[](SaveDump& d) { d.raw->bitstream.reset(); }, "wrong SaveDump variant for this operation"},
      {[](SaveDump& d) { d.header.save_name_raw = block(33); }, "field `save_name_raw`: expected 34 bytes, got 33"},
      {[](SaveDump& d) {
         // A bad name and a missing raw section together report the variant error, so the raw
         // section is checked before header field lengths.
         d.header.save_name_raw = block(33);
         d.raw.reset();
       },
       "wrong SaveDump variant for this operation"},
      {[](SaveDump& d) { d.raw->map_table = Base64Block::decode("=="); },
       "base64 decode: Invalid symbol 61, offset 0."},
      {[](SaveDump& d) { d.raw->raw_record_arrays.pop_back(); },
       "field `raw_record_arrays`: expected 16 bytes, got 15"},
      {[](SaveDump& d) { d.raw->raw_record_arrays[3] = Base64Block::decode("="); },
       "base64 decode: Invalid symbol 61, offset 0."},
      {[](SaveDump& d) { d.gameplay.global_flags = block(7); }, "field `global_flags`: expected 8 bytes, got 7"},
      {[](SaveDump& d) { d.gameplay.global_bytes = block(65); }, "field `global_bytes`: expected 64 bytes, got 65"},
      {[](SaveDump& d) { d.gameplay.global_words.pop_back(); }, "field `global_words`: expected 64 bytes, got 63"},
      {[](SaveDump& d) { d.gameplay.champions[1].raw = block(262); }, "size mismatch: expected 263 bytes, got 262"},
      {[](SaveDump& d) { d.gameplay.champions[1].name1 = block(9); },
       "field `champion.name1`: expected 8 bytes, got 9"},
      {[](SaveDump& d) { d.gameplay.champions[1].name2 = block(19); },
       "field `champion.name2`: expected 20 bytes, got 19"},
      // What would be written but not read back as the same savegame.
      {[](SaveDump& d) { d.raw->map_table = block(17); },
       "field `map_table`: 17 bytes are not a whole number of 16-byte entries"},
      {[](SaveDump& d) { d.raw->obj_link_arrays = block(2); }, "field `obj_link_arrays`: expected 36 bytes, got 2"},
      {[](SaveDump& d) { d.raw->obj_list = block(3); },
       "field `obj_list`: 3 bytes are not a whole number of 2-byte entries"},
      {[](SaveDump& d) { d.raw->raw_record_arrays[4] = block(24); },
       "field `raw_record_arrays[4]`: 24 bytes are not a whole number of 16-byte entries"},
      {[](SaveDump& d) { d.raw->raw_record_arrays[12] = block(1); },
       "field `raw_record_arrays[12]`: expected 0 bytes, got 1"},
      {[](SaveDump& d) { d.raw->map_data = block(65536); },
       "field `map_data`: 65536 bytes exceed the 65535 that the dungeon header can count"},
      {[](SaveDump& d) { d.raw->bitstream = block(10); }, "source buffer too short: need 6241 bytes, got 88"},
  };
  // Each case starts from a fresh document, so the edits never build on each other.
  for (const auto& c : cases) {
    SaveDump dump = document();
    c.edit(dump);
    EXPECT_EQ(failure(dump), c.message);
  }
}

// The lists are written as they stand, whatever the save-game buffer
// counts, and the rest of the old stream is spliced in from the new length:
// the file keeps its length, and every bit from there on is the old one.
TEST_F(SaveDumpImport, ListsDisagreeingWithTheirCountsAreWrittenAsTheyStand) {
  // Reads bit i most-significant first; a position one byte past the stream reads from the flush
  // byte.
  const auto bit = [](const codec::ByteBuffer& stream, std::uint8_t flush, std::size_t i) {
    const std::uint8_t byte = i / 8 < stream.size() ? stream.bytes()[i / 8] : flush;
    return (byte >> (7 - i % 8)) & 1;
  };
  using Edit = void (*)(SaveDump&);
  // Each edit makes a list's length disagree with the count stored in the save-game buffer: one
  // champion fewer or more, or no timers or one more.
  const Edit edits[] = {
      [](SaveDump& d) { d.gameplay.champions.pop_back(); },
      [](SaveDump& d) { d.gameplay.champions.push_back(d.gameplay.champions[0]); },
      [](SaveDump& d) { d.gameplay.timers.clear(); },
      [](SaveDump& d) { d.gameplay.timers.push_back({}); },
  };
  for (auto kind : {samples::SaveKind::DosRetail, samples::SaveKind::MacRetail, samples::SaveKind::DosBeta}) {
    for (const Edit edit : edits) {
      // The unedited document is kept, to rebuild the old file for the bit comparison.
      const SaveDump original = document(kind);
      SaveDump dump = original;
      edit(dump);
      auto written = dump.reconstruct_self_contained();
      ASSERT_TRUE(written) << written.error().message();
      EXPECT_EQ(SaveDump(dump).into_savegame().value(), *written);
      const Bytes before = *import_text(text_of(original));
      // The file keeps its length although the lists changed size.
      ASSERT_EQ(written->size(), before.size());

      const auto order = variant_byte_order(dump.variant);
      auto save = SaveFile::parse(written->bytes(), order).value();
      const auto old_save = SaveFile::parse(before, order).value();
      SuppressionEncoder encoder;
      // Beta streams carry 16 leading bits, so writing them first makes encoder.bit_length() land
      // where the new file's gameplay encoding ends.
      const bool beta = save.header.is_beta();
      if (beta) encoder.write_bits(0, 16);
      ASSERT_TRUE(dump.gameplay.to_wire(order)->encode(encoder, order, beta));
      // Covers the stream and the flush byte, the only bits the bit() reader can reach.
      const std::size_t total = 8 * (old_save.bitstream.size() + 1);
      std::size_t differing = 0;
      // From the end of the re-encoded gameplay onward, every bit must match the old file.
      for (std::size_t i = encoder.bit_length(); i < total; ++i) {
        differing += bit(save.bitstream, save.flush_byte, i) != bit(old_save.bitstream, old_save.flush_byte, i);
      }
      EXPECT_EQ(differing, 0u);
      // What the edited document lists comes first, champion by champion.
      const SaveDump back = export_document(test::to_vector(*written));
      // Only the champions present in both lists are compared, since their counts differ by the
      // edit.
      for (std::size_t c = 0; c < std::min(back.gameplay.champions.size(), dump.gameplay.champions.size()); ++c) {
        const auto read = back.gameplay.champions[c].raw.bytes().value();
        const auto listed = dump.gameplay.champions[c].raw.bytes().value();
        EXPECT_TRUE(std::equal(read.begin(), read.end(), listed.begin(), listed.end())) << "champion " << c;
      }
    }
  }
}

TEST_F(SaveDumpImport, AGrowthThatDoesNotFitTheOldStreamFails) {
  // The sample's sections take 6241 bits; a timer stores 77 more.
  SaveDump dump = document();
  // The bitstream bytes plus the flush byte, counted in bits.
  const std::size_t stream_bits = 8 * (dump.raw->bitstream->bytes().value().size() + 1);
  // The smallest timer count that no longer fits: with 6400 bits, (6400-6241)/77+1 = 3 timers need
  // 6472 bits, while 2 need 6395 and fit.
  const std::size_t timers = (stream_bits - 6241) / 77 + 1;
  dump.gameplay.timers.resize(dump.gameplay.timers.size() + timers);
  EXPECT_EQ(failure(dump),
            fmt::format("source buffer too short: need {} bytes, got {}", 6241 + 77 * timers, stream_bits));
  // One timer fewer fits.
  dump.gameplay.timers.pop_back();
  EXPECT_EQ(failure(dump), "(no failure)");
  // Checks of what is listed come before the writing.
  dump.gameplay.timers.resize(dump.gameplay.timers.size() + 2);
  dump.gameplay.champions[0].name1 = block(7);
  EXPECT_EQ(failure(dump), "field `champion.name1`: expected 8 bytes, got 7");
}

TEST_F(SaveDumpImport, ReaderFailures) {
  const std::string text = text_of(document());
  // Replaces only the first occurrence, and `from` must be present in the text.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // The positions in these messages depend on the pretty-printed layout of the sample document. In
  // the last case, the old effects object moves under an extra key so the text stays well-formed
  // JSON.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"{}", "missing field `format` at line 1 column 2"},
      {"[]", "invalid type: sequence, expected struct SaveDump at line 1 column 1"},
      {replaced("\"DosRetail\"", "\"Amiga\""),
       "unknown variant `Amiga`, expected one of `DosRetail`, `MacRetail`, `DosBetaV09` at line 4 column 20"},
      {replaced("\"savegamebuffer\": {", "\"savegamebuffer\": ["),
       "invalid type: sequence, expected struct SgbJson at line 41 column 23"},
      {replaced("\"effects\": {", "\"effects\": 7,\"x\": {"),
       "invalid type: integer `7`, expected struct EffectsJson at line 196 column 16"},
  };
  for (const auto& c : cases) {
    auto r = import_text(c.text);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST_F(SaveDumpImport, RecordStreamIsCheckedThenIgnored) {
  const std::string text = text_of(document());
  const Bytes expected = *import_text(text);
  // The stream is inserted just before the raw section, as one more top-level field.
  const auto with_stream = [&](const std::string& stream) {
    std::string t = text;
    t.insert(t.find("\"raw\": {"), "\"record_stream\": " + stream + ",\n");
    return import_text(t);
  };
  const std::string record = R"({"rec_type": 9, "data": [1, 2], "sub_records": [{"rec_type": 5, "data": [],
      "sub_records": [{"rec_type": 5, "data": [3], "sub_records": [], "chest_class_high_bit": true}],
      "chest_class": 2, "chest_class_high_bit": false}], "cloud_index": null, "chest_class_high_bit": false})";
  const std::string stream = R"({"raw_arrays": {"arrays": [[],[],[],[],[],[],[],[],[],[],[],[],[],[],[],[1]]},
      "tile_chains": [{"map_index": 0, "tile_x": 3, "tile_y": 4, "should_read_chain": true,
        "existing_chain_reads": [{"rec_type": 3, "body": [0, 255]}], "appended_records": [)" +
                             record + R"(]}],
      "champion_inventory": [[null, )" +
                             record + R"(]], "cursor_item": null, "timer_actuator_links": [
        {"timer_index": 2, "chain": {"records": []}}], "cloud_postfix": [{"rec_type": 15, "rec_index": 1,
        "value_10bit": 1023}], "phase7_end_bit": 123456})";
  // Both a null stream and a full one import to the same bytes, so its content is validated but
  // never used.
  for (const std::string& accepted : {std::string("null"), stream}) {
    auto r = with_stream(accepted);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, expected);
  }
  // Cuts the " at line ..." suffix, so the expected messages do not depend on where the stream was
  // inserted.
  const auto refused = [&](const std::string& from, const std::string& to) {
    std::string s = stream;
    s.replace(s.find(from), from.size(), to);
    auto r = with_stream(s);
    return r ? std::string("(accepted)") : r.error().message().substr(0, r.error().message().find(" at line"));
  };
  EXPECT_EQ(refused("\"tile_x\": 3", "\"tile_x\": -1"), "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(refused("[],[1]]", "[1]]"), "invalid length 15, expected an array of length 16");
  EXPECT_EQ(refused("\"data\": [3], \"sub_records\": [], \"chest_class_high_bit\": true",
                    "\"data\": [3], \"sub_records\": []"),
            "missing field `chest_class_high_bit`");
  EXPECT_EQ(refused("\"value_10bit\": 1023", "\"value_10bit\": 65536"), "invalid value: integer `65536`, expected u16");
}

// The values that matter to players, edited in the document.
TEST_F(SaveDumpImport, EditedValuesLandAtTheirPlaces) {
  for (auto kind : {samples::SaveKind::DosRetail, samples::SaveKind::MacRetail}) {
    SaveDump dump = document(kind);
    const Bytes original = *import_text(text_of(dump));
    // Flipping every bit of heroflag leaves the imported bytes unchanged.
    dump.gameplay.champions[1].heroflag ^= 0xFFFF;  // shown only
    EXPECT_EQ(*import_text(text_of(dump)), original);

    // 0xFC2A & 0x3FF = 0x02A, since only ten bits are kept.
    dump.gameplay.champions[1].cur_hp = 0xFC2A;  // ten bits stored: 0x02A
    const Bytes edited = *import_text(text_of(dump));
    const SaveDump again = export_document(edited);
    EXPECT_EQ(again.gameplay.champions[1].cur_hp, 0x002A);
    const auto raw = again.gameplay.champions[1].raw.bytes().value();
    // Macintosh keeps cur_hp big-endian at raw bytes 52 and 53, while DOS keeps it little-endian
    // at 54 and 55.
    if (kind == samples::SaveKind::MacRetail) {
      EXPECT_EQ((Bytes{raw[52], raw[53]}), (Bytes{0x00, 0x2A}));
    } else {
      EXPECT_EQ((Bytes{raw[54], raw[55]}), (Bytes{0x2A, 0x00}));
    }
    // Nothing else moved.
    SaveDump expected = dump;
    expected.gameplay.champions[1].cur_hp = 0x002A;
    // Flipped again back to its first value, because the re-export reads heroflag from the raw
    // record, which the edit never changed.
    expected.gameplay.champions[1].heroflag ^= 0xFFFF;
    expected.gameplay.champions[1].raw = Base64Block(raw);
    // The bitstream differs only because the edited value was re-encoded.
    expected.raw->bitstream = Base64Block(again.raw->bitstream->bytes().value());
    EXPECT_EQ(text_of(again), text_of(expected));
  }
}

TEST_F(SaveDumpImport, SwitchingToMacintoshWritesBigEndianForms) {
  // A dungeon without maps, whose link arrays read the same in both orders:
  // the Base64 sections are written unchanged.
  SaveDump dump = document(samples::SaveKind::DosRetail);
  // Empty map table and link arrays; the import and re-export that follow give a document
  // consistent with them.
  dump.raw->map_table = Base64Block(Bytes{});
  dump.raw->obj_link_arrays = Base64Block(Bytes{});
  auto without_maps = import_text(text_of(dump));
  ASSERT_TRUE(without_maps) << without_maps.error().message();
  dump = export_document(*without_maps);
  const std::string dos_text = text_of(dump);
  dump.variant = SaveVariant::MacRetail;
  // identify_save chooses Macintosh only when bytes 38 and 39 are both zero.
  dump.header.unknown_38 = 0;  // what identifies a Macintosh header
  const std::string dos_unknown_38 =
      "\"unknown_38\": " + std::to_string(export_document(*without_maps).header.unknown_38);
  auto imported = import_text(text_of(dump));
  ASSERT_TRUE(imported) << imported.error().message();
  const Bytes& mac = *imported;
  EXPECT_EQ((Bytes{mac[0], mac[1]}), (Bytes{0x00, 0x01}));  // w_timer_flag
  const SaveDump back = export_document(mac);
  EXPECT_EQ(back.variant, SaveVariant::MacRetail);
  // Every value reads the same from the big-endian file, champions
  // included, since they were written at the Macintosh offsets.
  std::string mac_text = text_of(back);
  // 9 is the length of "MacRetail".
  mac_text.replace(mac_text.find("MacRetail"), 9, "DosRetail");
  // 15 is the length of "\"unknown_38\": 0".
  mac_text.replace(mac_text.find("\"unknown_38\": 0"), 15, dos_unknown_38);
  // Both texts are cut before the raw section, whose Base64 blocks differ between the orders.
  std::string dos_values = dos_text.substr(0, dos_text.find("\"raw\": {\n    \"obj_link"));
  mac_text = mac_text.substr(0, mac_text.find("\"raw\": {\n    \"obj_link"));
  // The champions' raw records differ (the values moved to other offsets),
  // and so does heroflag, which is never written back and now reads from
  // the Macintosh offset.
  const auto strip_raw = [](std::string t) {
    for (std::string_view key : {"\"raw\": \"", "\"heroflag\": "}) {
      for (std::size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
        // Erases the key and its value up to the next comma or newline.
        t.erase(at, t.find_first_of(",\n", at + key.size()) - at);
      }
    }
    return t;
  };
  EXPECT_EQ(strip_raw(mac_text), strip_raw(dos_values));
  // The map table stays empty after the switch to the Macintosh variant.
  EXPECT_EQ(back.raw->map_table.bytes().value().size(), dump.raw->map_table.bytes().value().size());
}

}  // namespace
}  // namespace zarv::saves
