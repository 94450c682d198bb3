#include "music/mod_p41.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "samples/module_samples.hpp"

namespace zarv::music {
namespace {

using ByteVec = std::vector<std::uint8_t>;
using samples::P41Layout;

// A one-position module whose four channels use every packing rule:
//   channel 0: a note with sample bit 4 and a volume slide kept in the low
//     nibble; an empty note (0x4A) that still skips rows; a repeated note
//     with bit 7 of b0 set and command 8; a note repeated to the end.
//   channel 1: a copy command of three notes (the first a copied 0x80, an
//     ordinary note), then a note whose empty rows run past the pattern.
//   channel 2: a note with empty rows up to row 60, then one whose empty
//     rows would end at row 66.
//   channel 3: a copy command whose first note fills the pattern, so its
//     second note is never placed.
// Sample 0 loops from its start; sample 1 from one word in.
P41Layout small_module() {
  P41Layout m;
  m.samples = {
      {.start = 0, .length = 2, .loop_start = 0, .loop_length = 1, .volume = 64, .finetune = -74},
      {.start = 4, .length = 1, .loop_start = 6, .loop_length = 1, .volume = 32, .finetune = 518},
  };
  m.track_table = {{0, 16, 24, 32}};
  m.track_data = {
      // channel 0, at 0
      0x03, 0x2A, 0x83, 0x00,  // C-1, sample 0x12, A slide 0x83 -> 0x30; next row
      0x4A, 0x11, 0x22, 0x01,  // empty note, one empty row after it
      0x88, 0x18, 0x37, 0xFF,  // D#1 (bit 7 ignored), sample 1, command 8 -> 0; once more
      0x02, 0x15, 0x12, 0x80,  // C-1, sample 1, 5 with bit 7 clear; repeated to the end
      // channel 1, at 16
      0x80, 0x02, 0x00, 0x24,  // copy 3 notes from track data offset 36
      0x0A, 0x20, 0x00, 0x7F,  // E-1, sample 2; 127 empty rows
      // channel 2, at 24
      0x0C, 0x16, 0x81, 0x3B,  // F-1, sample 1, 6 with 0x81 -> 0x10; 59 empty rows
      0x48, 0x2F, 0x06, 0x05,  // B-3 at row 60, sample 2, speed 6; 5 empty rows
      // channel 3, at 32
      0x80, 0x01, 0x00, 0x30,  // copy 2 notes from offset 48
      // copied by channel 1, at 36
      0x80, 0x10, 0x00, 0x01,  // a copied 0x80: no note, sample 1; one empty row
      0x06, 0x1C, 0x40, 0x02,  // D-1, sample 1, volume 0x40; two empty rows
      0x08, 0x20, 0x00, 0x00,  // D#1, sample 2
      // copied by channel 3, at 48
      0x0E, 0x10, 0x00, 0x80,  // F#1, sample 1, repeated to the end
      0x10, 0x10, 0x00, 0x00,  // never reached
  };
  m.sample_data = {1, 2, 3, 4, 5, 6};
  return m;
}

void set_cell(ByteVec& mod, std::size_t row, std::size_t channel, std::array<std::uint8_t, 4> cell) {
  std::memcpy(mod.data() + 1084 + (row * 4 + channel) * 4, cell.data(), 4);
}

ByteVec expected_small_protracker() {
  ByteVec mod(1084 + 1024, 0);
  const std::uint8_t slot0[8] = {0x00, 0x02, 0xFF, 64, 0x00, 0x00, 0x00, 0x01};
  const std::uint8_t slot1[8] = {0x00, 0x01, 0x07, 32, 0x00, 0x01, 0x00, 0x01};
  std::memcpy(mod.data() + 20 + 22, slot0, 8);
  std::memcpy(mod.data() + 50 + 22, slot1, 8);
  for (std::size_t k = 2; k < 31; ++k) mod[20 + 30 * k + 29] = 1;
  mod[950] = 1;
  mod[951] = 0x7F;
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  set_cell(mod, 0, 0, {0x13, 0x58, 0x2A, 0x30});
  for (const std::size_t r : std::initializer_list<std::size_t>{3, 4}) set_cell(mod, r, 0, {0x02, 0xD0, 0x10, 0x37});
  for (std::size_t r = 5; r < 64; ++r) set_cell(mod, r, 0, {0x03, 0x58, 0x15, 0x12});
  set_cell(mod, 0, 1, {0x00, 0x00, 0x10, 0x00});
  set_cell(mod, 2, 1, {0x02, 0xFA, 0x1C, 0x40});
  set_cell(mod, 5, 1, {0x02, 0xD0, 0x20, 0x00});
  set_cell(mod, 6, 1, {0x02, 0xA6, 0x20, 0x00});
  set_cell(mod, 0, 2, {0x02, 0x80, 0x16, 0x10});
  set_cell(mod, 60, 2, {0x00, 0x71, 0x2F, 0x06});
  for (std::size_t r = 0; r < 64; ++r) set_cell(mod, r, 3, {0x02, 0x5C, 0x10, 0x00});
  mod.insert(mod.end(), {1, 2, 3, 4, 5, 6});
  return mod;
}

ByteVec bytes_of(const codec::ByteBuffer& b) { return {b.begin(), b.end()}; }

TEST(ModP41, WritesTheProTrackerModuleByteForByte) {
  const ByteVec packed = samples::p41_file(small_module());
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  EXPECT_EQ(module->song_length, 1u);
  ASSERT_EQ(module->samples.size(), 2u);
  EXPECT_EQ(module->samples[1].finetune, 518);
  EXPECT_EQ(bytes_of(module->to_protracker()), expected_small_protracker());
}

TEST(ModP41, SampleDataAreViewsIntoTheInput) {
  const ByteVec packed = samples::p41_file(small_module());
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  ASSERT_EQ(module->sample_data.size(), 2u);
  EXPECT_EQ(module->sample_data[0].data(), packed.data() + packed.size() - 6);
  EXPECT_EQ(module->sample_data[1].size(), 2u);
}

// Each case starts from the small module and breaks one thing.
TEST(ModP41, RefusesDamagedModulesWithTheFirstFault) {
  const ByteVec base = samples::p41_file(small_module());
  ASSERT_EQ(base.size(), 122u);  // table at 52, tracks at 60, samples at 116
  const auto first = [&](std::size_t n) { return ByteVec(base.begin(), base.begin() + static_cast<long>(n)); };
  const auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    ByteVec out = base;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
    return out;
  };
  // The first 48 bytes, every section moved to offset 8, so that the second
  // sample header is what runs out: its 12th byte is the last one present
  // and byte 12 of a header is never read.
  ByteVec cut_header = first(48);
  for (const std::ptrdiff_t at : {8, 12, 16}) std::copy_n(ByteVec{0, 0, 0, 4}.begin(), 4, cut_header.begin() + at);

  struct Case {
    const char* name;
    ByteVec input;
    std::string message;
  };
  const Case cases[] = {
      {"no magic", patched(3, {'B'}), "unrecognized music container format"},
      {"3 bytes", first(3), "unrecognized music container format"},
      {"5 bytes", first(5), "input ended before 6 bytes were available (got 5)"},
      {"7 bytes", first(7), "input ended before 9 bytes were available (got 7)"},
      {"8 bytes", first(8), "input ended before 9 bytes were available (got 8)"},
      {"18 bytes", first(18), "input ended before 19 bytes were available (got 18)"},
      {"128 positions", patched(5, {128}),
       "Player 4.1A structure invalid: pattern-list length 128 exceeds the format limit 127"},
      {"positions before a missing sample count", ByteVec{'P', '4', '1', 'A', 0, 200},
       "Player 4.1A structure invalid: pattern-list length 200 exceeds the format limit 127"},
      {"32 samples", patched(6, {32}),
       "Player 4.1A structure invalid: sample count 32 exceeds the ProTracker limit 31"},
      {"track data at the end", patched(8, {0, 0, 0, 118}),
       "offset 0x7a (P41A track-data offset) is outside the 122-byte input"},
      {"track table past 4 GiB", patched(12, {0xFF, 0xFF, 0xFF, 0xFF}),
       "offset 0x100000003 (P41A track-table offset) is outside the 122-byte input"},
      {"sample data at the end", patched(16, {0, 0, 0, 118}),
       "offset 0x7a (P41A sample-data offset) is outside the 122-byte input"},
      {"sample header cut short", cut_header, "input ended before 50 bytes were available (got 48)"},
      {"start past the section", patched(36, {0, 0, 0, 7}),
       "Player 4.1A structure invalid: sample 1 address 0x7 is outside the sample-data section"},
      {"negative start", patched(20, {0x80, 0, 0, 0}),
       "Player 4.1A structure invalid: sample 0 address 0x80000000 is outside the sample-data section"},
      {"loop before start", patched(42, {0, 0, 0, 2}),
       "Player 4.1A structure invalid: sample 1 loop address 0x2 precedes its start 0x4"},
      {"negative loop", patched(42, {0xFF, 0xFF, 0xFF, 0xFF}),
       "Player 4.1A structure invalid: sample 1 loop address 0xffffffff precedes its start 0x4"},
      {"sample 0 before sample 1", patched(20, {0, 0, 0, 9}),
       "Player 4.1A structure invalid: sample 0 address 0x9 is outside the sample-data section"},
      {"channel past the end", patched(52, {0xFF, 0xFF}), "input ended before 65596 bytes were available (got 122)"},
      {"copy source past the end", patched(60 + 18, {0x10, 0x00}),
       "input ended before 4157 bytes were available (got 122)"},
  };
  for (const auto& c : cases) {
    auto result = ModP41::parse(c.input);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

TEST(ModP41, NotesRunningOffTheTrackDataAreTruncated) {
  // The track data is the file's last four bytes, one note with no empty
  // rows after it (the sample section is moved onto the track table): the
  // read of the next note starts at the end.
  P41Layout m;
  m.track_table = {{0, 0, 0, 0}};
  m.track_data = {0x02, 0x10, 0x00, 0x00};
  ByteVec bytes = samples::p41_file(m);
  ASSERT_EQ(bytes.size(), 32u);
  bytes[19] = 16;  // sample section at 20
  auto parsed = ModP41::parse(bytes);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message(), "input ended before 33 bytes were available (got 32)");
}

TEST(ModP41, AcceptsTheFormatsLimits) {
  // 127 positions sharing one channel stream, 31 samples, the last of which
  // starts right at the end of the sample section.
  P41Layout m;
  m.track_table.assign(127, {0, 0, 0, 0});
  m.track_data = {0x02, 0x10, 0x00, 0x80};
  m.samples.assign(31, {.start = 0, .length = 1, .loop_start = 0, .loop_length = 1});
  m.samples.back() = {.start = 2, .length = 1, .loop_start = 2, .loop_length = 1};
  m.sample_data = {7, 8};
  const ByteVec packed = samples::p41_file(m);  // the module views its samples here
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  EXPECT_EQ(module->patterns.size(), 127u);
  EXPECT_TRUE(module->sample_data.back().empty());
  const codec::ByteBuffer mod = module->to_protracker();
  EXPECT_EQ(mod[950], 127);
  EXPECT_EQ(mod[952 + 126], 126);
  EXPECT_EQ(mod[952 + 127], 0);
  // 30 samples of one word, then the last one's word padded with silence.
  EXPECT_EQ(mod.size(), 1084 + 127 * 1024 + 31 * 2u);
}

// The order table's entries are all 0 then, and readers count the patterns
// from it: pattern 0 must be there, or the samples would be read as notes.
TEST(ModP41, EmptySongStillStoresPatternZero) {
  P41Layout m;
  m.samples = {{.start = 0, .length = 1, .loop_start = 0, .loop_length = 1}};
  m.sample_data = {9, 9};
  const ByteVec packed = samples::p41_file(m);  // the module views its samples here
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  EXPECT_TRUE(module->patterns.empty());
  const codec::ByteBuffer mod = module->to_protracker();
  ASSERT_EQ(mod.size(), 1084u + 1024u + 2u);
  EXPECT_EQ(mod[950], 0);
  EXPECT_TRUE(std::all_of(mod.begin() + 1084, mod.begin() + 2108, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(mod[2108], 9);
}

TEST(ModP41, ModuleWithoutSamplesGetsThirtyOneEmptySlots) {
  P41Layout m;
  m.track_table = {{0, 0, 0, 0}};
  m.track_data = {0x00, 0x00, 0x00, 0x80};
  m.sample_data = {0};
  const ByteVec packed = samples::p41_file(m);  // the module views its samples here
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  const codec::ByteBuffer mod = module->to_protracker();
  ASSERT_EQ(mod.size(), 1084u + 1024u);
  for (std::size_t k = 0; k < 31; ++k) {
    const ByteVec slot(mod.begin() + 20 + 30 * k, mod.begin() + 50 + 30 * k);
    ByteVec empty(30, 0);
    empty[29] = 1;
    EXPECT_EQ(slot, empty) << "slot " << k;
  }
}

// A sample the file cuts short keeps its stated length, padded with
// silence, so the sample after it is still where its header says.
TEST(ModP41, SampleCutShortIsPaddedSoLaterSamplesStayInPlace) {
  P41Layout m;
  m.track_table = {{0, 0, 0, 0}};
  m.track_data = {0x00, 0x00, 0x00, 0x80};
  m.samples = {{.start = 4, .length = 4, .loop_start = 4, .loop_length = 1},
               {.start = 0, .length = 2, .loop_start = 0, .loop_length = 1}};
  m.sample_data = {1, 2, 3, 4, 5, 6};
  const ByteVec packed = samples::p41_file(m);  // the module views its samples here
  auto module = ModP41::parse(packed);
  ASSERT_TRUE(module) << module.error().message();
  EXPECT_EQ(module->sample_data[0].size(), 2u);
  const codec::ByteBuffer mod = module->to_protracker();
  const ByteVec tail(mod.begin() + 1084 + 1024, mod.end());
  EXPECT_EQ(tail, (ByteVec{5, 6, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(mod[42], 0x00);
  EXPECT_EQ(mod[43], 0x04);  // the stated length, in words
}

}  // namespace
}  // namespace zarv::music
