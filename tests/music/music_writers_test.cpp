// The writers back into the game's formats: MIDI files to HMP songs and
// ProTracker modules to packed modules, each checked against its reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "convert/operations.hpp"
#include "music/hmp/from_smf.hpp"
#include "music/hmp/hmp.hpp"
#include "music/mod_p41.hpp"
#include "music/mod_p41_writer.hpp"
#include "music/mod_render.hpp"
#include "samples/module_samples.hpp"
#include "samples/music_samples.hpp"
#include "support/hmp_builder.hpp"

namespace zarv::music::writers_test {
namespace {

using test::ByteVec;

ByteVec smf_of_hmp(const ByteVec& hmp) {
  auto smf = Hmp::convert_to_smf(hmp);
  EXPECT_TRUE(smf) << smf.error().message();
  return smf ? ByteVec(smf->begin(), smf->end()) : ByteVec{};
}

ByteVec hmp_of_smf(const ByteVec& smf, hmp::FromSmfSummary* summary = nullptr, bool drop = false) {
  auto hmp = hmp::from_smf(smf, {.drop_unsupported = drop}, summary);
  EXPECT_TRUE(hmp) << hmp.error().message();
  return hmp ? ByteVec(hmp->begin(), hmp->end()) : ByteVec{};
}

std::string smf_error(const ByteVec& smf, bool drop = false) {
  auto hmp = hmp::from_smf(smf, {.drop_unsupported = drop});
  return hmp ? std::string("converted") : hmp.error().message();
}

// A MIDI file from raw track data (each track's events, end of track
// included where the case wants one).
ByteVec smf_file(std::uint16_t format, std::uint16_t division, const std::vector<ByteVec>& tracks) {
  ByteVec out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (std::uint16_t v : {format, static_cast<std::uint16_t>(tracks.size()), division}) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  for (const ByteVec& t : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(t.size() >> (8 * i)));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

// Each written event of a parsed HMP song as (time in ticks, status): the
// empty end-of-track events that only carry time are left out.
std::vector<std::pair<std::uint64_t, std::uint8_t>> timeline(const ByteVec& hmp, std::size_t track) {
  auto song = Hmp::parse(hmp);
  EXPECT_TRUE(song) << song.error().message();
  std::vector<std::pair<std::uint64_t, std::uint8_t>> out;
  if (!song || track >= song->tracks.size()) return out;
  std::uint64_t now = 0;
  for (const hmp::Event& e : song->tracks[track].events) {
    if (const auto* d = std::get_if<hmp::Delta>(&e)) {
      now += d->ticks;
    } else if (const auto* m = std::get_if<hmp::Meta>(&e)) {
      if (!(m->kind == hmp::kEndOfTrack && m->body.length == 0)) out.emplace_back(now, 0xFF);
    } else if (std::holds_alternative<hmp::NoteOn>(e)) {
      out.emplace_back(now, 0x90);
    } else if (std::holds_alternative<hmp::ControlChange>(e)) {
      out.emplace_back(now, 0xB0);
    } else {
      out.emplace_back(now, 0);
    }
  }
  return out;
}

std::uint32_t bpm_of(const ByteVec& hmp) {
  return std::uint32_t{hmp[0x38]} | std::uint32_t{hmp[0x39]} << 8 | std::uint32_t{hmp[0x3A]} << 16 |
         std::uint32_t{hmp[0x3B]} << 24;
}

// Every song our reader takes comes back as the same MIDI file after a
// trip through the HMP writer.
TEST(SmfToHmp, EveryHmpSongGivesTheSameMidiFileBack) {
  using test::hmp_song;
  // A delta of 2^28 - 1 then more, held by dropped end-of-track events:
  // the MIDI delta passes what one HMP delta holds.
  const ByteVec long_gap = {0x7F, 0x7F, 0x7F, 0xFF, 0xFF, 0x2F, 0x00, 0x7F, 0x7F,
                            0x7F, 0xFF, 0xFF, 0x2F, 0x00, 0x85, 0x90, 0x3C, 0x40};
  struct Case {
    const char* name;
    ByteVec hmp;
  };
  const Case cases[] = {
      {"demo song", samples::hmp_demo_song()},
      {"large song, running status", samples::hmp_large_song(64 * 1024)},
      {"large song, full statuses", samples::hmp_large_song(64 * 1024, false, 5)},
      {"no tracks", hmp_song({})},
      {"empty tracks", hmp_song({{}, {}}, 0)},
      {"tempo below 4 a minute", hmp_song({{0x80, 0x90, 0x3C, 0x40}}, 3)},
      {"tempo past the fastest", hmp_song({{0x80, 0x90, 0x3C, 0x40}}, 70'000'000)},
      {"own tempo first", hmp_song({{0x80, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x80, 0x90, 0x3C, 0x40}}, 90)},
      {"end of track with data mid-track", hmp_song({{0x80, 0xFF, 0x2F, 0x01, 0x07, 0x81, 0x90, 0x3C, 0x40}})},
      {"deltas carried over", hmp_song({{0xE4, 0xFF, 0x2F, 0x00, 0x9C, 0x90, 0x3C, 0x40, 0x83, 0xFF, 0x2F, 0x00}})},
      {"loop markers", hmp_song({{0x80, 0xB0, 0x6E, 0x80, 0x90, 0x6F, 0x80, 0x80, 0xC3, 0x85}})},
      {"sysex both kinds", hmp_song({{0x80, 0xF0, 0x02, 0x7E, 0xF7, 0x80, 0xF7, 0x01, 0x10}})},
      {"long gap", hmp_song({long_gap})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec smf = smf_of_hmp(c.hmp);
    const ByteVec back = hmp_of_smf(smf);
    EXPECT_EQ(smf_of_hmp(back), smf);
    // What the writer itself gives is read again as what it wrote.
    EXPECT_EQ(hmp_of_smf(smf_of_hmp(back)), back);
  }
}

TEST(SmfToHmp, LoopMarkersBecomeTheChannelEventsTheyCameFrom) {
  const ByteVec hmp = test::hmp_song({{0x80, 0xB5, 0x6E, 0x80, 0x81, 0xC3, 0x85}});
  const ByteVec back = hmp_of_smf(smf_of_hmp(hmp));
  auto song = Hmp::parse(back);
  ASSERT_TRUE(song);
  ASSERT_GE(song->tracks[0].events.size(), 2u);
  const auto* marker = std::get_if<hmp::ControlChange>(&song->tracks[0].events[1]);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->channel, 5);
  EXPECT_EQ(marker->data, (std::array<std::uint8_t, 2>{0x6E, 0x80}));
  // One that is not such an event stays a meta event: its data bytes are
  // all below 0x80, so hmp-to-mid never writes it.
  const ByteVec plain = smf_file(1, 60, {{0x00, 0xFF, 0x7F, 0x04, 0x7D, 0xB0, 0x07, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
  EXPECT_EQ(timeline(hmp_of_smf(plain), 0), (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0, 0xFF}}));
}

// Times scale from the file's division to 60 ticks a quarter note, exact
// where they can, else to the nearest with the moves counted.
TEST(SmfToHmp, TimesScaleToTheNearestTickAndMovesAreCounted) {
  struct Case {
    const char* name;
    std::uint16_t division;
    ByteVec track;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> expected;
    std::size_t moved;
    double max_shift;
  };
  const Case cases[] = {
      // 480: 8 ticks is one HMP tick, exact; running status on the second.
      {"480 exact",
       480,
       {0x00, 0x90, 0x3C, 0x40, 0x08, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00},
       {{0, 0x90}, {1, 0x90}},
       0,
       0},
      // 960: 5 ticks is 0.3125 of an HMP tick, to 0; then 11 more (16) is 1.
      {"960 rounded",
       960,
       {0x05, 0x90, 0x3C, 0x40, 0x0B, 0xB0, 0x07, 0x40, 0x00, 0xFF, 0x2F, 0x00},
       {{0, 0x90}, {1, 0xB0}},
       1,
       5},
      // 96: 4 ticks is 2.5 HMP ticks, half-way rounds up to 3; the end of
      // the track moves with it.
      {"96 half-way", 96, {0x04, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, {{3, 0x90}}, 2, 0.8},
      // 25 frames of 40 ticks: 1,000 ticks a second, 120 HMP ticks.
      {"time code",
       0xE728,
       {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
       {{120, 0x90}},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hmp::FromSmfSummary summary;
    const ByteVec hmp = hmp_of_smf(smf_file(0, c.division, {c.track}), &summary);
    EXPECT_EQ(timeline(hmp, 0), c.expected);
    EXPECT_EQ(summary.moved, c.moved);
    EXPECT_DOUBLE_EQ(summary.max_shift, c.max_shift);
  }
  hmp::FromSmfSummary summary;
  const ByteVec hmp = hmp_of_smf(smf_file(0, 0xE728, {{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}), &summary);
  EXPECT_EQ(summary.tempos_ignored, 1u);
  EXPECT_EQ(bpm_of(hmp), 120u);
}

TEST(SmfToHmp, TheStartingTempoBecomesTheSongsAndLaterOnesStay) {
  // 400,000 us a quarter note is 150 a minute; 123,457 is no whole number.
  const ByteVec exact = smf_file(
      1, 60,
      {{0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, 0x3C, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}});
  const ByteVec hmp = hmp_of_smf(exact);
  EXPECT_EQ(bpm_of(hmp), 150u);
  EXPECT_EQ(timeline(hmp, 0), (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{60, 0xFF}}));
  const ByteVec odd = smf_file(1, 60, {{0x00, 0xFF, 0x51, 0x03, 0x01, 0xE2, 0x41, 0x00, 0xFF, 0x2F, 0x00}});
  const ByteVec kept = hmp_of_smf(odd);
  EXPECT_EQ(bpm_of(kept), 120u);
  EXPECT_EQ(timeline(kept, 0), (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0, 0xFF}}));
  // A first tempo after the start leaves the song at 120 a minute until
  // then, and the song written comes back as itself.
  const ByteVec late = smf_file(1, 60, {{0x78, 0xFF, 0x51, 0x03, 0x06, 0xEF, 0x91, 0x00, 0xFF, 0x2F, 0x00}});
  const ByteVec song = hmp_of_smf(late);
  EXPECT_EQ(bpm_of(song), 120u);
  EXPECT_EQ(hmp_of_smf(smf_of_hmp(song)), song);
}

TEST(SmfToHmp, RefusalsNameTheTrackAndEvent) {
  const ByteVec note = {0x00, 0x90, 0x3C, 0x40};
  struct Case {
    const char* name;
    ByteVec smf;
    std::string message;
  };
  const Case cases[] = {
      {"format 2", smf_file(2, 96, {note}), "HMP cannot hold a format-2 MIDI file: its tracks are songs of their own"},
      {"format 3", smf_file(3, 96, {note}), "MIDI file invalid: format 3 is not 0, 1 or 2"},
      {"division 0", smf_file(1, 0, {note}), "MIDI file invalid: its division is 0 ticks per quarter note"},
      {"frames", smf_file(1, 0xE428, {note}),
       "MIDI file invalid: its time code has 28 frames a second, not 24, 25, 29 or 30"},
      {"system message", smf_file(1, 96, {note, {0x00, 0xF8, 0x00, 0x80, 0x3C, 0x00}}),
       "HMP cannot hold track 1 event 0 at offset 0x22: status 0xf8 is a system message, which no HMP event "
       "holds"},
      {"no running status", smf_file(1, 96, {{0x00, 0x3C, 0x40}}),
       "MIDI file invalid: track 0 event 0 at offset 0x16: data byte 0x3c where a status byte belongs (no "
       "running status)"},
      {"after a meta event", smf_file(1, 96, {{0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x40}}),
       "MIDI file invalid: track 0 event 1 at offset 0x1a: data byte 0x3c where a status byte belongs (no "
       "running status)"},
      {"cut channel event", smf_file(1, 96, {{0x00, 0x90, 0x3C}}),
       "MIDI file invalid: track 0 event 0 at offset 0x16: the track ends inside a channel event"},
      {"cut meta body", smf_file(1, 96, {{0x00, 0xFF, 0x01, 0x05, 0x41}}),
       "MIDI file invalid: track 0 event 0 at offset 0x16: its meta event length or data runs past the end of the "
       "track"},
      {"missing track", ByteVec{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96},
       "MIDI file invalid: its header counts 2 tracks, but the file ends after 0"},
      // 2^28 - 1 ticks of 1 a quarter note: 60 times that in HMP ticks.
      {"too long", smf_file(1, 1, {{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40}}),
       "HMP cannot hold track 0 event 0: 16106127300 ticks after the event before it, more than the 4294967295 an "
       "HMP song counts"},
      {"not midi", ByteVec(14, 0), "MIDI file invalid: it does not begin with MThd"},
      {"short", ByteVec{'M', 'T', 'h', 'd'}, "input ended before 14 bytes were available (got 4)"},
  };
  for (const auto& c : cases) EXPECT_EQ(smf_error(c.smf), c.message) << c.name;

  // Dropped instead when asked, with a count, the time kept.
  hmp::FromSmfSummary summary;
  const ByteVec hmp =
      hmp_of_smf(smf_file(1, 60, {{0x00, 0xF8, 0x00, 0xF2, 0x01, 0x02, 0x0A, 0x90, 0x3C, 0x40}}), &summary, true);
  EXPECT_EQ(summary.dropped, 2u);
  EXPECT_EQ(timeline(hmp, 0), (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{10, 0x90}}));
}

// ---------------------------------------------------------------------------
// ProTracker modules to packed modules

ByteVec bytes_of(const codec::ByteBuffer& b) { return ByteVec(b.begin(), b.end()); }

ByteVec unpacked(const ByteVec& p41a) {
  auto module = ModP41::parse(p41a);
  EXPECT_TRUE(module) << module.error().message();
  return module ? bytes_of(module->to_protracker()) : ByteVec{};
}

ByteVec packed(const ByteVec& mod) {
  auto p = p41::pack_protracker(mod);
  EXPECT_TRUE(p) << p.error().message();
  return p ? bytes_of(*p) : ByteVec{};
}

// What the packed format cannot hold, set as to_protracker writes it.
ByteVec as_packed_keeps_it(ByteVec mod) {
  std::fill_n(mod.begin(), 20, 0);
  for (std::size_t k = 0; k < 31; ++k) std::fill_n(mod.begin() + 20 + 30 * static_cast<std::ptrdiff_t>(k), 22, 0);
  mod[951] = 0x7F;
  return mod;
}

// A small module: `positions` positions over patterns 0..n-1 in order, one
// sample of 8 bytes, every cell given by `cell`.
ByteVec small_module(std::size_t patterns,
                     const std::function<std::array<std::uint8_t, 4>(std::size_t, std::size_t, std::size_t)>& cell) {
  ByteVec mod(1084 + 1024 * patterns, 0);
  for (std::size_t k = 0; k < 31; ++k) mod[20 + 30 * k + 29] = 1;
  mod[20 + 22 + 1] = 4;  // sample 1: 4 words
  mod[20 + 25] = 64;
  mod[950] = static_cast<std::uint8_t>(patterns);
  mod[951] = 0x7F;
  for (std::size_t p = 0; p < patterns; ++p) mod[952 + p] = static_cast<std::uint8_t>(p);
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  for (std::size_t p = 0; p < patterns; ++p)
    for (std::size_t r = 0; r < 64; ++r)
      for (std::size_t c = 0; c < 4; ++c) {
        const auto v = cell(p, r, c);
        std::memcpy(mod.data() + 1084 + 1024 * p + 16 * r + 4 * c, v.data(), 4);
      }
  const std::uint8_t data[] = {0, 40, 80, 120, 0, 136, 176, 216};
  mod.insert(mod.end(), std::begin(data), std::end(data));
  return mod;
}

TEST(ModToP41a, ModulesComeBackByteForByteWhereThePackedFormatKeepsAll) {
  const ByteVec demo = samples::module_demo_protracker();
  const ByteVec from_packed = unpacked(samples::module_demo_packed());
  struct Case {
    const char* name;
    ByteVec mod;
  };
  const Case cases[] = {
      {"demo song", as_packed_keeps_it(demo)},
      {"demo song unpacked", from_packed},
      {"every note and sample",
       small_module(2,
                    [](std::size_t p, std::size_t r, std::size_t c) {
                      const std::uint16_t periods[] = {856, 428, 113, 0};
                      const std::uint16_t period = periods[(r + c) % 4];
                      const auto sample = static_cast<std::uint8_t>((r * 7 + p) % 32);
                      const std::uint8_t effect = static_cast<std::uint8_t>((r + p) % 16 == 8 ? 0 : (r + p) % 16);
                      // Slides of 8 or more keep their low nibble 0.
                      const bool slide = effect == 5 || effect == 6 || effect == 0xA;
                      const std::uint8_t parameter =
                          slide ? static_cast<std::uint8_t>((r % 16) << 4) : static_cast<std::uint8_t>(r * 3);
                      return std::array<std::uint8_t, 4>{
                          static_cast<std::uint8_t>((sample & 0x10) | period >> 8), static_cast<std::uint8_t>(period),
                          static_cast<std::uint8_t>((sample & 0x0F) << 4 | effect), parameter};
                    })},
      {"silence", small_module(1, [](auto, auto, auto) { return std::array<std::uint8_t, 4>{}; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec p = packed(c.mod);
    EXPECT_EQ(unpacked(p), c.mod);
    // Packed, not stored whole.
    EXPECT_LT(p.size(), c.mod.size());
  }
}

TEST(ModToP41a, FieldsItCannotHoldComeBackAsTheReaderWritesThem) {
  ByteVec mod = small_module(2, [](std::size_t, std::size_t r, std::size_t) {
    return r == 0 ? std::array<std::uint8_t, 4>{0x01, 0xAC, 0x10, 0x00} : std::array<std::uint8_t, 4>{};
  });
  std::memcpy(mod.data(), "title", 5);
  std::memcpy(mod.data() + 20, "sample", 6);
  mod[20 + 24] = 0x0F;  // finetune -1
  mod[951] = 0x02;
  mod[950] = 3;
  mod[952 + 2] = 0;  // pattern 0 again: stored once, read twice
  ByteVec expected = as_packed_keeps_it(mod);
  expected[20 + 24] = 0xFF;
  expected.insert(expected.begin() + 1084 + 2048, expected.begin() + 1084, expected.begin() + 1084 + 1024);
  expected[952 + 2] = 2;
  const ByteVec p = packed(mod);
  EXPECT_EQ(unpacked(p), expected);
  // Three positions of four channels read one stream of one note, stored once.
  EXPECT_EQ(p.size(), 20 + 16 + 3 * 8 + 4 + 8u);
}

TEST(ModToP41a, PackedModuleRendersToTheSameSamples) {
  // Negative finetunes come back as signed bytes (0x0F as 0xFF): the same
  // nibble to the player.
  ByteVec tuned = samples::module_demo_protracker();
  const std::uint8_t finetunes[] = {0x0F, 0x09, 0x07, 0x08};
  for (std::size_t k = 0; k < 4; ++k) tuned[20 + 30 * k + 24] = finetunes[k];
  for (const ByteVec& mod : {samples::module_demo_protracker(), samples::module_long_protracker(5), tuned}) {
    auto plain = render_mod_wav(mod, 1, 44100);
    auto from_packed = render_mod_wav(packed(mod), 1, 44100);
    ASSERT_TRUE(plain && from_packed);
    EXPECT_EQ(bytes_of(*from_packed), bytes_of(*plain));
  }
}

TEST(ModToP41a, ModulesItCannotHoldAreRefusedWithTheReason) {
  const auto one_cell = [](std::array<std::uint8_t, 4> v) {
    return small_module(1, [v](std::size_t, std::size_t r, std::size_t c) {
      return r == 5 && c == 2 ? v : std::array<std::uint8_t, 4>{};
    });
  };
  ByteVec long_song = one_cell({});
  long_song[950] = 128;
  ByteVec cut = one_cell({});
  cut[952 + 3] = 1;
  struct Case {
    const char* name;
    ByteVec mod;
    std::string message;
  };
  const Case cases[] = {
      {"odd period", one_cell({0x01, 0xAB, 0x10, 0x00}),
       "module cannot be packed: pattern 0 row 5 channel 2: period 427 is not one of its 36 notes"},
      {"effect 8", one_cell({0x01, 0xAC, 0x18, 0x80}),
       "module cannot be packed: pattern 0 row 5 channel 2: effect 8 has no packed form"},
      {"slide both ways", one_cell({0x00, 0x00, 0x0A, 0x81}),
       "module cannot be packed: pattern 0 row 5 channel 2: effect A with parameter 0x81 (a slide both up and down) "
       "has no packed form"},
      {"sample 32", one_cell({0x21, 0xAC, 0x00, 0x00}),
       "module cannot be packed: pattern 0 row 5 channel 2: sample number 32 is above 31"},
      {"128 positions", long_song,
       "module cannot be packed: its song has 128 positions, more than the 127 a packed module holds"},
      {"cut patterns", cut,
       "module cannot be packed: it ends inside its patterns: 2 patterns need 3132 bytes, the file has 2116"},
      {"not a module", ByteVec(1084, 0),
       "module cannot be packed: it is not a four-channel ProTracker module (no M.K. at offset 1080)"},
  };
  for (const auto& c : cases) {
    auto p = p41::pack_protracker(c.mod);
    ASSERT_FALSE(p) << c.name;
    EXPECT_EQ(p.error().message(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace zarv::music::writers_test
