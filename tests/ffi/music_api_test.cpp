/*
 * Checks the music entry points of the C interface: container detection, HMP-to-SMF conversion and
 * module rendering to WAV, with and without gain and length settings. Each test calls an export on
 * an in-memory input and compares the returned ZarvBuffer byte for byte or by fixed header fields.
 * Every buffer then goes back to zarv_buffer_free, whether it holds data or an error. Failures are
 * matched by their exact error text, so a change to any of those messages shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ffi/buffer_views.hpp"
#include "samples/module_samples.hpp"
#include "support/hmp_builder.hpp"
#include "zarv/zarv.h"

namespace {

TEST(MusicApi, DetectNamesTheContainer) {
  // Only the eight-byte "MThd" chunk start with length 6 is given, and that is enough for
  // detection to answer "smf".
  const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  ZarvBuffer b = zarv_music_detect(smf, sizeof smf);
  ASSERT_EQ(b.error, nullptr);
  EXPECT_EQ(buffer_text(b), "smf");
  zarv_buffer_free(b);

  // A null pointer is an empty input, whatever the length says.
  b = zarv_music_detect(nullptr, 100);
  // The error record carries no data: data stays null and len stays 0, even though 100 was passed
  // as the length.
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.len, 0u);
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "input ended before 8 bytes were available (got 0)");
  zarv_buffer_free(b);
}

TEST(MusicApi, HmpToSmf) {
  // One track: a note on channel 2, then its release by running status.
  const auto hmp = zarv::test::hmp_song({{0x80, 0x92, 0x40, 0x50, 0x9E, 0x40, 0x00}}, 120);
  ZarvBuffer b = zarv_music_hmp_to_smf(hmp.data(), hmp.size());
  ASSERT_EQ(b.error, nullptr) << b.error;
  // Header: format 1, one track, division 60. The 19-byte track holds a tempo event 0x07A120 =
  // 500000 microseconds per quarter note, which is the 120 beats per minute passed to hmp_song.
  // Then come the note-on, the release with its 0x92 status written out again rather than left to
  // running status, and the end-of-track event.
  const std::vector<uint8_t> expected = {
      'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,    1,    0,    60,          //
      'M',  'T',  'r',  'k',  0,    0,    0,    19,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
      0x00, 0x92, 0x40, 0x50, 0x1E, 0x92, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + b.len), expected);
  zarv_buffer_free(b);

  // Dropping the last byte cuts the subtrack payload: the error reports offset 0x394 = 916, where
  // the 7-byte payload would have to end at 923, past the 922 bytes left.
  b = zarv_music_hmp_to_smf(hmp.data(), hmp.size() - 1);
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "offset 0x394 (hmp subtrack payload) is outside the 922-byte input");
  zarv_buffer_free(b);
}

std::uint32_t u32le_at(const ZarvBuffer& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.data[at]) | static_cast<std::uint32_t>(b.data[at + 1]) << 8 |
         static_cast<std::uint32_t>(b.data[at + 2]) << 16 | static_cast<std::uint32_t>(b.data[at + 3]) << 24;
}

TEST(MusicApi, RenderModWav) {
  const auto packed = zarv::samples::module_demo_packed();
  ZarvBuffer b = zarv_music_render_mod_wav(packed.data(), packed.size());
  ASSERT_EQ(b.error, nullptr) << b.error;
  ASSERT_GT(b.len, 44u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data), 4), "RIFF");
  // A canonical 44-byte WAV header: the RIFF size at offset 4 counts everything after its first 8
  // bytes, and the data size at 40 counts everything after the header, so data follows fmt with no
  // chunk between them.
  EXPECT_EQ(u32le_at(b, 4), b.len - 8);
  EXPECT_EQ(u32le_at(b, 24), 44100u);      // sample rate
  EXPECT_EQ(u32le_at(b, 28), 44100u * 4);  // byte rate: 16-bit stereo
  EXPECT_EQ(u32le_at(b, 40), b.len - 44);
  zarv_buffer_free(b);

  // Each input fails at a different stage: too short to identify, identified as a format other
  // than a module, and a module whose pattern-list length 200 passes the limit 127.
  const std::pair<std::vector<uint8_t>, const char*> failures[] = {
      {{}, "input ended before 8 bytes were available (got 0)"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, "unexpected music format for this operation: Smf"},
      {{'P', '4', '1', 'A', 0, 200, 0, 0},
       "Player 4.1A structure invalid: pattern-list length 200 exceeds the format limit 127"},
  };
  for (const auto& [bytes, message] : failures) {
    b = zarv_music_render_mod_wav(bytes.data(), bytes.size());
    EXPECT_EQ(b.data, nullptr);
    ASSERT_NE(b.error, nullptr);
    EXPECT_STREQ(b.error, message);
    zarv_buffer_free(b);
  }
}

TEST(MusicApi, RenderModWavWithSettings) {
  const auto plain = zarv::samples::module_demo_protracker();
  ZarvBuffer reference = zarv_music_render_mod_wav(plain.data(), plain.size());
  ASSERT_EQ(reference.error, nullptr) << reference.error;
  // No gain and no limit: the plain export's file; the count may be NULL.
  uint64_t clipped = 99;
  ZarvBuffer b = zarv_music_render_mod_wav_with(plain.data(), plain.size(), 0.0, 0.0, &clipped);
  ASSERT_EQ(b.error, nullptr) << b.error;
  EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + b.len),
            std::vector<uint8_t>(reference.data, reference.data + reference.len));
  EXPECT_EQ(clipped, 0u);  // the demo song leaves itself room
  zarv_buffer_free(b);
  // -6 dB and a 60 s limit change the samples but not the length, since the 19.2 s song fits under
  // 60 s.
  b = zarv_music_render_mod_wav_with(plain.data(), plain.size(), -6.0, 60.0, nullptr);
  ASSERT_EQ(b.error, nullptr) << b.error;
  EXPECT_EQ(b.len, reference.len);  // as long, but quieter
  zarv_buffer_free(b);
  zarv_buffer_free(reference);

  const auto days = zarv::samples::module_days_long_protracker();
  // Each case pairs an input, a gain and a limit with its exact message. The 7200 s case shows the
  // limit is twice ZARV_MAX_SONG_SECONDS, so the default 0 means 3600 s. An infinite limit still
  // stops at what a WAV file can hold.
  const struct {
    std::vector<uint8_t> bytes;
    double gain_db, max_seconds;
    const char* message;
  } failures[] = {
      // 0 is the library's default limit; a host asks for more explicitly.
      {days, 0, 0, "song too long: 317440.0 s, at most 3600.0 s allowed"},
      {days, 0, ZARV_MAX_SONG_SECONDS * 2, "song too long: 317440.0 s, at most 7200.0 s allowed"},
      {days, 0, INFINITY, "song too long: 317440.0 s, at most 24347.8 s fit in a WAV file"},
      {plain, 0, -1, "the longest song must be a number of seconds (0 for the default 3600, inf for no limit), got -1"},
      {plain, 0, 10, "song too long: 19.2 s, at most 10.0 s allowed"},
      {plain, 100.5, 0, "gain must be from -100 to 100 dB, got 100.5"},
      {{}, 0, 0, "input ended before 8 bytes were available (got 0)"},
  };
  for (const auto& f : failures) {
    // Reset before every call: on each failure the export must still set the clipped count to 0.
    clipped = 99;
    b = zarv_music_render_mod_wav_with(f.bytes.data(), f.bytes.size(), f.gain_db, f.max_seconds, &clipped);
    EXPECT_EQ(b.data, nullptr);
    ASSERT_NE(b.error, nullptr);
    EXPECT_STREQ(b.error, f.message);
    EXPECT_EQ(clipped, 0u);
    zarv_buffer_free(b);
  }
  // The plain export refuses the 2 KB module by the default limit, before
  // playing it: no 437 MB WAV file.
  b = zarv_music_render_mod_wav(days.data(), days.size());
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "song too long: 317440.0 s, at most 3600.0 s allowed");
  zarv_buffer_free(b);
}

}  // namespace
