/*
 * Tests Hmp::parse and read_chunk_directory on files built by hmp_song. Each error case also goes
 * through Hmp::convert_to_smf, which must fail with the same message as the parser. A parsed Track
 * keeps a flat event list in which a Delta precedes every message. SysEx and meta bodies are
 * stored as Body ranges that Track::body resolves. The cases cover every event kind with running
 * status, delta-time decoding, the chunk directory, file-level errors, the 65,535-track ceiling
 * and per-track errors.
 */
#include <gtest/gtest.h>

#include "music/hmp/hmp.hpp"
#include "music/hmp/parser.hpp"
#include "support/hmp_builder.hpp"

namespace zarv::music {
namespace {

using namespace hmp;
using test::ByteVec;
using test::hmp_song;

// Copies out the body bytes of a SysEx, SysExEscape or Meta event through Track::body, since only
// those three kinds carry a Body.
std::vector<std::uint8_t> body_of(const Track& track, const Event& event) {
  Body body;
  if (const auto* e = std::get_if<SysEx>(&event)) body = e->body;
  if (const auto* e = std::get_if<SysExEscape>(&event)) body = e->body;
  if (const auto* e = std::get_if<Meta>(&event)) body = e->body;
  auto view = track.body(body);
  return {view.begin(), view.end()};
}

TEST(HmpParse, EventsOfEveryKindWithRunningStatus) {
  const ByteVec events = {
      0x80, 0x93, 0x3C, 0x64,              // delta 0; note on, channel 3
      0x85, 0x3C, 0x00,                    // delta 5; running status: note on again
      0x05, 0x81, 0xC1, 0x05,              // delta 5 + 1 * 128; program change, channel 1
      0x80, 0xD2, 0x40,                    // channel pressure, channel 2
      0x80, 0xE3, 0x00, 0x40,              // pitch bend, channel 3
      0x80, 0xAF, 0x3C, 0x90,              // poly pressure, channel 15, data byte kept with bit 7
      0x80, 0xB0, 0x07, 0x7F,              // control change
      0x80, 0x80, 0x3C, 0x00,              // note off
      0x80, 0xF0, 0x03, 0x41, 0x42, 0xF7,  // SysEx, 3 bytes
      0x80, 0xF7, 0x01, 0xF7,              // SysEx escape, 1 byte
      0x80, 0xFF, 0x03, 0x02, 'h',  'i',   // meta: track name
      0x80, 0x01, 0x01, '!',               // running status after a meta: another meta of kind 0x01
      0xFF, 0xFF, 0x2F, 0x00,              // delta 0x7F; end of track mid-way does not end the track
      0x80, 0x90, 0x40, 0x40,              // note on after it
  };
  auto song = Hmp::parse(hmp_song({events}, 96));
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->bpm, 96u);
  ASSERT_EQ(song->tracks.size(), 1u);
  const Track& track = song->tracks[0];

  // Every message follows its own Delta, even a zero one, so messages sit at odd indexes: 17 is
  // the SysEx, 19 the escape, and 21 and 23 the two metas. The Body ranges {0,3}, {3,1}, {4,2},
  // {6,1} and {7,0} lie back to back in event order. The SysEx body keeps its closing F7, and poly
  // pressure keeps 0x90 as data, so data bytes are not checked for bit 7.
  const std::vector<Event> expected = {
      Delta{0},    NoteOn{3, {0x3C, 0x64}},
      Delta{5},    NoteOn{3, {0x3C, 0x00}},
      Delta{133},  ProgramChange{1, {0x05}},
      Delta{0},    ChannelPressure{2, {0x40}},
      Delta{0},    PitchBend{3, {0x00, 0x40}},
      Delta{0},    PolyPressure{15, {0x3C, 0x90}},
      Delta{0},    ControlChange{0, {0x07, 0x7F}},
      Delta{0},    NoteOff{0, {0x3C, 0x00}},
      Delta{0},    SysEx{{0, 3}},
      Delta{0},    SysExEscape{{3, 1}},
      Delta{0},    Meta{0x03, {4, 2}},
      Delta{0},    Meta{0x01, {6, 1}},
      Delta{0x7F}, Meta{0x2F, {7, 0}},
      Delta{0},    NoteOn{0, {0x40, 0x40}},
  };
  EXPECT_EQ(track.events, expected);
  EXPECT_EQ(body_of(track, track.events[17]), (ByteVec{0x41, 0x42, 0xF7}));
  EXPECT_EQ(body_of(track, track.events[19]), (ByteVec{0xF7}));
  EXPECT_EQ(body_of(track, track.events[21]), (ByteVec{'h', 'i'}));
  EXPECT_EQ(body_of(track, track.events[23]), (ByteVec{'!'}));
}

// Delta times take 7 bits per byte, least significant group first, and the byte with bit 7 set is
// the last. For example, 0x05 0x81 gives 5 + 1 * 128 = 133, and four 0x7F groups give 28 one-bits,
// 2^28 - 1.
TEST(HmpParse, DeltaTimesLeastSignificantGroupFirst) {
  struct Case {
    ByteVec delta;
    std::uint32_t ticks;
  };
  const Case cases[] = {
      {{0x85}, 5},
      {{0x05, 0x81}, 133},
      {{0x00, 0x00, 0x00, 0x80}, 0},  // four bytes is the most, and allowed
      {{0x7F, 0x7F, 0x7F, 0xFF}, (1u << 28) - 1},
  };
  for (const auto& c : cases) {
    ByteVec events = c.delta;
    // A trailing program change gives each case exactly one Delta and one message, so events[0] is
    // the decoded delta.
    events.insert(events.end(), {0xC0, 0x01});
    auto song = Hmp::parse(hmp_song({events}));
    ASSERT_TRUE(song) << song.error().message();
    ASSERT_EQ(song->tracks[0].events.size(), 2u);
    EXPECT_EQ(song->tracks[0].events[0], Event(Delta{c.ticks}));
  }
}

TEST(HmpParse, ChunkDirectory) {
  // Three chunks, the middle one empty, then bytes that no chunk claims.
  ByteVec file = hmp_song({{0x80, 0xC0, 0x01}, {}, {0x80, 0xC0, 0x02, 0x80, 0x02}}, 0);
  file.insert(file.end(), {0xDE, 0xAD});
  auto directory = read_chunk_directory(file, 3);
  ASSERT_TRUE(directory) << directory.error().message();
  // Each chunk is a 12-byte header followed by its payload, after the 904-byte file header. The
  // first payload starts at 904 + 12 = 916 and runs 3 bytes to 919. The empty one starts at 919 +
  // 12 = 931, and the last at 931 + 12 = 943. The trailing DE AD is never read.
  EXPECT_EQ(*directory, (std::vector<TrackDir>{{916, 3}, {931, 0}, {943, 5}}));

  auto song = Hmp::parse(file);
  ASSERT_TRUE(song) << song.error().message();
  EXPECT_EQ(song->bpm, 0u);
  ASSERT_EQ(song->tracks.size(), 3u);
  EXPECT_EQ(song->tracks[0].events.size(), 2u);
  EXPECT_TRUE(song->tracks[1].events.empty());
  // The third chunk is delta 0, program change 2, then delta 0 and running status repeating the
  // program change: four events.
  EXPECT_EQ(song->tracks[2].events.size(), 4u);

  // A header claiming fewer chunks reads only those.
  auto first_only = Hmp::parse(hmp_song({{0x80, 0xC0, 0x01}, {0x05}}, 120, 1));
  ASSERT_TRUE(first_only) << first_only.error().message();
  EXPECT_EQ(first_only->tracks.size(), 1u);
  auto none = Hmp::parse(hmp_song({}, 120, 0));
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_TRUE(none->tracks.empty());
}

TEST(HmpParse, FileErrors) {
  ByteVec smf_bytes(904, 0);
  const std::uint8_t smf_start[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  std::copy(std::begin(smf_start), std::end(smf_start), smf_bytes.begin());
  ByteVec other_version = test::hmp_header(0, 120);
  // Changing byte 13, the last byte of the version marker, leaves a marker the parser refuses, as
  // the expected message shows.
  other_version[13] = '4';

  ByteVec short_chunk = test::hmp_header(1, 120);
  // The last argument to append_chunk overrides the stored chunk size. 11 is smaller than the
  // 12-byte chunk header itself, and the error points at the size field, 904 + 4 = 0x38c.
  test::append_chunk(short_chunk, {}, 11);
  ByteVec long_chunk = test::hmp_header(1, 120);
  // A stored size of 15 claims 3 payload bytes after the 12-byte header, but only 2 follow, so the
  // payload at 916 (0x394) overruns the 918-byte file.
  test::append_chunk(long_chunk, {0x80, 0xC0}, 15);

  struct Case {
    const char* name;
    ByteVec bytes;
    std::string message;
  };
  // A count of 2^32 - 1 fails exactly where a count of 2 does: at the second chunk header, 0x397 =
  // 919, where the input ends.
  const Case cases[] = {
      {"shorter than the header", ByteVec(903, 0), "input ended before 904 bytes were available (got 903)"},
      {"a MIDI file", smf_bytes, "HMP signature mismatch: expected HMIMIDIP, got [77, 84, 104, 100, 0, 0, 0, 6]"},
      {"another version", other_version, "HMP version marker is [48, 49, 51, 49, 57, 52], only 013195 is supported"},
      {"second chunk header missing", hmp_song({{0x80, 0xC0, 0x01}}, 120, 2),
       "offset 0x397 (hmp subtrack chunk header) is outside the 919-byte input"},
      {"a false count of 2^32 - 1 chunks", hmp_song({{0x80, 0xC0, 0x01}}, 120, 0xFFFFFFFF),
       "offset 0x397 (hmp subtrack chunk header) is outside the 919-byte input"},
      {"chunk size 11", short_chunk, "offset 0x38c (hmp subtrack chunk size) is outside the 916-byte input"},
      {"chunk past the end", long_chunk, "offset 0x394 (hmp subtrack payload) is outside the 918-byte input"},
  };
  for (const auto& c : cases) {
    auto result = Hmp::parse(c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    auto streamed = Hmp::convert_to_smf(c.bytes);
    ASSERT_FALSE(streamed) << c.name;
    EXPECT_EQ(streamed.error().message(), c.message) << c.name;
  }
}

TEST(HmpParse, NoMoreTracksThanAMidiFileCounts) {
  // 65,535 empty chunks: the most a MIDI header counts, all of them kept.
  auto most = Hmp::convert_to_smf(hmp_song(std::vector<ByteVec>(65535)));
  ASSERT_TRUE(most) << most.error().message();
  // Bytes 10 and 11 of the MIDI header hold the track count big-endian, so 65,535 appears as FF
  // FF.
  EXPECT_EQ((*most)[10], 0xFF);
  EXPECT_EQ((*most)[11], 0xFF);
  EXPECT_EQ(most->size(), 14 + 7 + 65535 * 12u);  // the tempo, then "MTrk", a length and 00 FF 2F 00 per track

  // One more would wrap the count (65,537 tracks would be announced as 1).
  for (std::size_t tracks : {65536u, 65537u}) {
    const ByteVec file = hmp_song(std::vector<ByteVec>(tracks));
    const std::string message =
        "HMP song has " + std::to_string(tracks) + " tracks, more than the 65535 a MIDI file can hold";
    auto parsed = Hmp::parse(file);
    ASSERT_FALSE(parsed) << tracks;
    EXPECT_EQ(parsed.error().message(), message);
    auto streamed = Hmp::convert_to_smf(file);
    ASSERT_FALSE(streamed) << tracks;
    EXPECT_EQ(streamed.error().message(), message);
  }
}

// Offsets in the track errors and the byte counts in the truncation errors are measured from the
// start of track 1's event data, not from the file. For example, in the delta-cut-off case the
// continuing delta at offset 3 needs a fifth byte, giving "5 bytes (got 4)".
TEST(HmpParse, TrackErrorsCountFromTheTracksEventData) {
  const ByteVec good = {0x80, 0xC0, 0x01};
  struct Case {
    const char* name;
    ByteVec events;  // of track 1, after a good track 0
    std::string message;
  };
  // Body lengths read most significant group first, the reverse of deltas. In the meta case 0x81
  // 0x00 is 128, and the body starts after 5 bytes, so it needs 5 + 128 = 133 bytes. In the SysEx
  // case the body starts at 3 with length 5, so it needs 8 bytes. Status F3 and real-time F8 are
  // refused, even after running status.
  const Case cases[] = {
      {"unterminated delta",
       {0x80, 0xC0, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x01},
       "HMP track 1 delta-time at offset 0x3 did not terminate within 4 bytes"},
      {"delta cut off", {0x80, 0xC0, 0x01, 0x05}, "input ended before 5 bytes were available (got 4)"},
      {"data ends after a delta", {0x80, 0xC0, 0x01, 0x80}, "input ended before 5 bytes were available (got 4)"},
      {"first event without a status", {0x80, 0x3C, 0x40}, "HMP track 1 has unknown status byte 0x3c at offset 0x1"},
      {"system status after running status",
       {0x80, 0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00, 0x80, 0xF3, 0x01},
       "HMP track 1 has unknown status byte 0xf3 at offset 0x8"},
      {"real-time status", {0x80, 0xF8}, "HMP track 1 has unknown status byte 0xf8 at offset 0x1"},
      {"second data byte missing", {0x80, 0x90, 0x3C}, "input ended before 4 bytes were available (got 3)"},
      {"running-status data byte missing",
       {0x80, 0x90, 0x3C, 0x40, 0x80, 0x3C},
       "input ended before 7 bytes were available (got 6)"},
      {"meta kind missing", {0x80, 0xFF}, "input ended before 3 bytes were available (got 2)"},
      {"length byte missing", {0x80, 0xF0, 0x81}, "input ended before 4 bytes were available (got 3)"},
      {"SysEx body past the end", {0x80, 0xF0, 0x05, 0x01, 0x02}, "input ended before 8 bytes were available (got 5)"},
      {"meta body past the end",
       {0x80, 0xFF, 0x01, 0x81, 0x00, 'a'},
       "input ended before 133 bytes were available (got 6)"},
      {"length longer than four bytes",
       {0x80, 0xF0, 0x81, 0x81, 0x81, 0x81, 0x00},
       "input ended before 7 bytes were available (got 7)"},
  };
  for (const auto& c : cases) {
    // Each bad track follows a good track 0, which is why every message names track 1.
    const ByteVec file = hmp_song({good, c.events});
    auto result = Hmp::parse(file);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    auto streamed = Hmp::convert_to_smf(file);
    ASSERT_FALSE(streamed) << c.name;
    EXPECT_EQ(streamed.error().message(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace zarv::music
