#include "music/mod_render.hpp"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "music/mod_audio.hpp"
#include "music/mod_p41.hpp"
#include "music/pcm16_table.hpp"
#include "music/wav_reader.hpp"
#include "samples/module_samples.hpp"

namespace zarv::music {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// The conversion written out step by step, apart from the library's.
std::int16_t two_step(std::int16_t s) {
  volatile float as_float = static_cast<float>(s) / 32768.0f;
  float x = as_float;
  if (x < -1.0f) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  volatile float scaled = x * 32767.0f;
  const float y = scaled;
  const float rounded = y < 0 ? -std::floor(-y + 0.5f) : std::floor(y + 0.5f);
  return static_cast<std::int16_t>(rounded);
}

TEST(Pcm16RoundTrip, TableEqualsTheTwoStepConversionForEveryValue) {
  const auto& table = pcm16_float_round_trip();
  for (int s = -32768; s <= 32767; ++s)
    ASSERT_EQ(table[static_cast<std::size_t>(s + 32768)], two_step(static_cast<std::int16_t>(s))) << "s = " << s;
  // Landmarks: the extremes, the one exact half, and a value that single
  // precision rounds up to a half (16384.49997 is 16384.5 as a float).
  const std::pair<int, int> landmarks[] = {{-32768, -32767}, {32767, 32766}, {16384, 16384}, {16385, 16385},
                                           {-16385, -16385}, {0, 0},         {1, 1},         {-1, -1}};
  for (const auto& [s, expected] : landmarks) EXPECT_EQ(table[static_cast<std::size_t>(s + 32768)], expected) << s;
}

TEST(Pcm16RoundTrip, FloatSamplesClampAndRoundHalvesAway) {
  const std::pair<float, int> cases[] = {{1.5f, 32767},
                                         {-1.5f, -32767},
                                         {0.5f, 16384},
                                         {-0.5f, -16384},
                                         {1.0f, 32767},
                                         {-1.0f, -32767},
                                         {0.0f, 0},
                                         {std::numeric_limits<float>::quiet_NaN(), 0},
                                         {std::numeric_limits<float>::infinity(), 32767}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(float_to_pcm16(x), expected) << x;
}

ByteVec starting_with(std::string_view magic, std::size_t size) {
  ByteVec out(size, 0);
  std::copy(magic.begin(), magic.end(), out.begin());
  return out;
}

// A four-channel ProTracker module of one pattern: one looped square-wave
// sample, and the cells given as (row, channel, effect, parameter, whether
// a note sounds there).
struct Note {
  std::size_t row;
  std::size_t channel;
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
  bool sounds = true;
};
ByteVec protracker(std::initializer_list<Note> notes) {
  ByteVec mod(1084 + 1024, 0);
  const std::uint8_t slot0[8] = {0x00, 0x20, 0x00, 64, 0x00, 0x00, 0x00, 0x20};  // 32 words, looped
  std::memcpy(mod.data() + 42, slot0, 8);
  for (std::size_t k = 1; k < 31; ++k) mod[20 + 30 * k + 29] = 1;
  mod[950] = 1;
  mod[951] = 0x7F;
  std::memcpy(mod.data() + 1080, "M.K.", 4);
  for (const Note& n : notes) {
    std::uint8_t* cell = mod.data() + 1084 + (n.row * 4 + n.channel) * 4;
    cell[0] = n.sounds ? 0x01 : 0;  // period 428 (C-2)
    cell[1] = n.sounds ? 0xAC : 0;
    cell[2] = static_cast<std::uint8_t>((n.sounds ? 0x10 : 0) | n.effect);
    cell[3] = n.parameter;
  }
  for (int i = 0; i < 64; ++i) mod.push_back(i < 32 ? 0x50 : 0xB0);
  return mod;
}

struct Wav {
  std::uint32_t sample_rate = 0;
  std::vector<std::int16_t> left, right;
};

// The few header fields the tests look at; the independent reader checks
// the rest.
Wav read_wav(const codec::ByteBuffer& file) {
  Wav wav;
  EXPECT_GE(file.size(), 44u);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  std::memcpy(&wav.sample_rate, file.data() + 24, 4);
  std::uint32_t data_size = 0;
  std::memcpy(&data_size, file.data() + 40, 4);
  EXPECT_EQ(file.size(), 44u + data_size);
  for (std::size_t at = 44; at + 4 <= file.size(); at += 4) {
    std::int16_t l, r;
    std::memcpy(&l, file.data() + at, 2);
    std::memcpy(&r, file.data() + at + 2, 2);
    wav.left.push_back(l);
    wav.right.push_back(r);
  }
  return wav;
}

int peak(const std::vector<std::int16_t>& samples) {
  int p = 0;
  for (std::int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
  return p;
}

TEST(ToProTrackerBytes, TakesModulesAndRefusesOtherMusic) {
  const ByteVec plain = protracker({{0, 0}});
  auto copied = to_protracker_bytes(plain);
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_EQ(ByteVec(copied->begin(), copied->end()), plain);

  const ByteVec packed = samples::module_demo_packed();
  auto converted = to_protracker_bytes(packed);
  ASSERT_TRUE(converted) << converted.error().message();
  EXPECT_EQ(*converted, ModP41::parse(packed)->to_protracker());

  const std::pair<ByteVec, std::string> failures[] = {
      {starting_with("P41A", 7), "input ended before 8 bytes were available (got 7)"},
      {starting_with("HMIMIDIP", 2000), "unexpected music format for this operation: Hmp"},
      {starting_with("MThd", 2000), "unexpected music format for this operation: Smf"},
      {starting_with("RIFF", 2000), "unrecognized music container format"},
      {starting_with("P41A", 8), "input ended before 9 bytes were available (got 8)"},
  };
  for (const auto& [bytes, message] : failures) {
    auto result = to_protracker_bytes(bytes);
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().message(), message);
  }
}

TEST(RenderModWav, RefusesZeroLoopsAndWhatThePlayerRefuses) {
  auto endless = render_mod_wav(protracker({{0, 0}}), 0, 44100);
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().message(), "max_loops = 0 renders endlessly; use LoopRender for streaming");
  // Before anything is imported, whatever the bytes.
  auto direct = mod_audio::Player::open(starting_with("junk", 16), 0);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().message(), "max_loops = 0 renders endlessly; use LoopRender for streaming");

  // "M.K." at 1080 behind a header the player cannot make sense of, and
  // behind another tracker's magic, which the player would follow.
  ByteVec garbled = protracker({{0, 0}});
  std::fill_n(garbled.begin(), 1080, 0xFF);
  ByteVec other_tracker = protracker({{0, 0}});
  std::copy_n("IMPM", 4, other_tracker.begin());
  for (const ByteVec& bytes : {garbled, other_tracker}) {
    auto refused = render_mod_wav(bytes, 1, 44100);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message().rfind("not a ProTracker module: ", 0), 0u) << refused.error().message();
  }
}

// Two passes through a song that jumps back: the panning holds in both.
TEST(RenderModWav, PansTheChannelsLeftRightRightLeft) {
  const bool left_side[4] = {true, false, false, true};
  for (std::size_t channel = 0; channel < 4; ++channel) {
    auto file = render_mod_wav(protracker({{0, channel}, {63, (channel + 1) % 4, 0xB, 0x00, false}}), 2, 44100);
    ASSERT_TRUE(file) << file.error().message();
    const Wav wav = read_wav(*file);
    EXPECT_EQ(wav.sample_rate, 44100u);
    const int loud = left_side[channel] ? peak(wav.left) : peak(wav.right);
    const int quiet = left_side[channel] ? peak(wav.right) : peak(wav.left);
    EXPECT_GT(loud, 1000) << "channel " << channel;
    EXPECT_EQ(quiet, 0) << "channel " << channel;
  }
}

// One pattern at speed 6 and 125 BPM: 64 x 6 x 882 frames at 44.1 kHz.
constexpr std::size_t kRowFrames = 6 * 882;
constexpr std::size_t kPatternFrames = 64 * kRowFrames;

TEST(RenderModWav, EndlessSongsEndAtTheLoopLimit) {
  // A jump back to the start on the last row, and a pattern loop played
  // 15 times inside it: the song would play for ever.
  const ByteVec endless =
      protracker({{0, 0}, {10, 1, 0xE, 0x60, false}, {20, 1, 0xE, 0x6F, false}, {63, 2, 0xB, 0x00, false}});
  std::size_t one_pass = 0;
  for (std::uint32_t loops : {1u, 3u}) {
    auto file = render_mod_wav(endless, loops, 44100);
    ASSERT_TRUE(file) << file.error().message();
    const std::size_t frames = read_wav(*file).left.size();
    if (loops == 1) {
      one_pass = frames;
      // Rows 10 to 20 played 16 times, the rest once.
      EXPECT_NEAR(static_cast<double>(frames), (64.0 + 15 * 11) / 64 * kPatternFrames, kRowFrames);
    } else {
      EXPECT_NEAR(static_cast<double>(frames), 3.0 * static_cast<double>(one_pass), 3 * kRowFrames);
    }
  }
}

// What the player gives for the same module with the same settings, called
// directly and read in the renderer's blocks of 16,384 frames (other block
// sizes can move a sample by one step): the rendering must be exactly this
// through the table.
std::vector<std::int16_t> player_render(const ByteVec& mod) {
  const openmpt_module_initial_ctl no_dither[] = {{"dither", "0"}, {nullptr, nullptr}};
  openmpt_module_ext* ext =
      openmpt_module_ext_create_from_memory(mod.data(), mod.size(), openmpt_log_func_silent, nullptr,
                                            openmpt_error_func_ignore, nullptr, nullptr, nullptr, no_dither);
  EXPECT_NE(ext, nullptr);
  if (ext == nullptr) return {};
  openmpt_module* m = openmpt_module_ext_get_module(ext);
  openmpt_module_select_subsong(m, 0);
  openmpt_module_set_repeat_count(m, 0);
  openmpt_module_ext_interface_interactive2 pan{};
  openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE2, &pan, sizeof(pan));
  for (int c = 0; c < 4; ++c) pan.set_channel_panning(ext, c, c == 0 || c == 3 ? -1.0 : 1.0);
  std::vector<std::int16_t> out;
  std::vector<std::int16_t> buffer(2 * 16384);
  while (std::size_t n = openmpt_module_read_interleaved_stereo(m, 44100, 16384, buffer.data()))
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(2 * n));
  openmpt_module_ext_destroy(ext);
  return out;
}

// The reader must find 16-bit stereo at 44.1 kHz and the samples read here.
void keep_for_independent_reader(const std::string& name, const codec::ByteBuffer& file, const Wav& wav) {
  std::vector<std::uint8_t> pcm;
  pcm.reserve(4 * wav.left.size());
  for (std::size_t i = 0; i < wav.left.size(); ++i)
    for (std::int16_t s : {wav.left[i], wav.right[i]}) {
      pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
  test::keep_wav_for_independent_reader(name, file.bytes(), {44100, 2, 2, pcm});
}

TEST(RenderModWav, DemoSongPackedAndPlainRenderAlikeAndLikeThePlayer) {
  const ByteVec packed = samples::module_demo_packed();
  const ByteVec plain = samples::module_demo_protracker();
  auto packed_wav = render_mod_wav(packed, 1, 44100);
  auto plain_wav = render_mod_wav(plain, 1, 44100);
  ASSERT_TRUE(packed_wav) << packed_wav.error().message();
  ASSERT_TRUE(plain_wav) << plain_wav.error().message();
  const Wav a = read_wav(*packed_wav);
  const Wav b = read_wav(*plain_wav);
  const std::vector<std::int16_t> reference = player_render(plain);
  ASSERT_EQ(a.left.size(), b.left.size());
  ASSERT_EQ(2 * b.left.size(), reference.size());
  EXPECT_GT(a.left.size(), 3 * 64 * 5 * 882u - 1);  // three patterns at speed 5
  const auto& table = pcm16_float_round_trip();
  int worst_pair = 0, worst_player = 0;
  for (std::size_t i = 0; i < a.left.size(); ++i) {
    worst_pair = std::max({worst_pair, std::abs(a.left[i] - b.left[i]), std::abs(a.right[i] - b.right[i])});
    const int expected_left = table[static_cast<std::uint16_t>(reference[2 * i]) ^ 0x8000u];
    const int expected_right = table[static_cast<std::uint16_t>(reference[2 * i + 1]) ^ 0x8000u];
    worst_player = std::max({worst_player, std::abs(b.left[i] - expected_left), std::abs(b.right[i] - expected_right)});
  }
  EXPECT_EQ(worst_pair, 0);
  EXPECT_EQ(worst_player, 0);
  // The same module renders to the same bytes every time.
  EXPECT_EQ(*render_mod_wav(plain, 1, 44100), *plain_wav);
  EXPECT_GT(peak(a.left), 2000);
  keep_for_independent_reader("module-demo-packed", *packed_wav, a);
  keep_for_independent_reader("module-demo-plain", *plain_wav, b);
}

// The player as an independent reader of the written modules: the
// converted demo song and the generator's plain one hold the same song.
TEST(RenderModWav, DemoModulesOpenInThePlayerWithTheirCounts) {
  auto converted = to_protracker_bytes(samples::module_demo_packed());
  ASSERT_TRUE(converted) << converted.error().message();
  struct Case {
    const char* name;
    ByteVec bytes;
    std::string title;
  };
  const Case cases[] = {{"converted", ByteVec(converted->begin(), converted->end()), ""},
                        {"plain", samples::module_demo_protracker(), "zarv demo song"}};
  for (const auto& c : cases) {
    openmpt_module* m =
        openmpt_module_create_from_memory2(c.bytes.data(), c.bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m, nullptr) << c.name;
    const char* type = openmpt_module_get_metadata(m, "type");
    const char* title = openmpt_module_get_metadata(m, "title");
    EXPECT_STREQ(type, "mod") << c.name;
    EXPECT_EQ(title, c.title) << c.name;
    openmpt_free_string(type);
    openmpt_free_string(title);
    EXPECT_EQ(openmpt_module_get_num_orders(m), 3) << c.name;
    EXPECT_EQ(openmpt_module_get_num_patterns(m), 3) << c.name;
    EXPECT_EQ(openmpt_module_get_num_samples(m), 31) << c.name;  // ProTracker's fixed slots
    EXPECT_EQ(openmpt_module_get_num_channels(m), 4) << c.name;
    EXPECT_NEAR(openmpt_module_get_duration_seconds(m), 3 * 6.4, 0.01) << c.name;
    openmpt_module_destroy(m);
  }
}

TEST(RenderModWav, ProgressIsToldFramesWrittenAndExpected) {
  std::size_t calls = 0, last_done = 0, expected_seen = 0;
  auto file = render_mod_wav(protracker({{0, 0}}), 1, 44100, [&](std::size_t done, std::size_t expected) {
    EXPECT_GT(done, last_done);
    last_done = done;
    expected_seen = expected;
    ++calls;
  });
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_GT(calls, 1u);
  EXPECT_EQ(last_done, read_wav(*file).left.size());
  EXPECT_NEAR(static_cast<double>(expected_seen), static_cast<double>(kPatternFrames), kRowFrames);
}

// Keeps what it is given; after `blocks` blocks it has no more room, as a
// file sink whose disk is full.
class FillingSink final : public FrameSink {
 public:
  explicit FillingSink(std::size_t blocks) : blocks_left_(blocks) {}
  std::span<std::int16_t> room(std::size_t frames) override {
    if (blocks_left_ == 0) return {};
    --blocks_left_;
    samples.resize(written_ + 2 * frames);
    return std::span(samples).subspan(written_);
  }
  void commit(std::size_t frames) override {
    written_ += 2 * frames;
    samples.resize(written_);
  }
  std::vector<std::int16_t> samples;

 private:
  std::size_t blocks_left_;
  std::size_t written_ = 0;
};

TEST(RenderModule, ASinkWithoutRoomEndsTheRenderingWithWhatItHas) {
  const ByteVec demo = samples::module_demo_protracker();
  auto whole = render_mod_wav(demo, 1, 44100);
  ASSERT_TRUE(whole) << whole.error().message();
  const auto expected = read_wav(*whole);
  for (const std::size_t blocks : {0u, 2u}) {
    FillingSink sink(blocks);
    auto report = render_module(demo, 1, 44100, RenderOptions{}, sink);
    ASSERT_TRUE(report) << report.error().message();
    ASSERT_EQ(sink.samples.size(), blocks * 2 * 16384) << blocks;
    for (std::size_t i = 0; i < sink.samples.size(); i += 2) {
      ASSERT_EQ(sink.samples[i], expected.left[i / 2]) << i;
      ASSERT_EQ(sink.samples[i + 1], expected.right[i / 2]) << i;
    }
  }
}

// A module of a few kilobytes can spell days of sound: it is refused from
// the player's estimate before a sample is played, so nothing is rendered
// and no memory is taken for it.
TEST(RenderModWav, SongsLongerThanTheLimitAreRefusedBeforeTheyPlay) {
  const ByteVec days = samples::module_days_long_protracker();
  ASSERT_LT(days.size(), 2200u);
  const ByteVec demo = samples::module_demo_protracker();  // 19.2 s
  struct Case {
    const char* name;
    const ByteVec& bytes;
    RenderOptions options;
    std::string message;
  };
  const Case cases[] = {
      // 2^32 - 37 bytes of 16-bit stereo at 44.1 kHz, rounded down.
      {"wav limit", days, {0, kNoSongLimit}, "song too long: 317440.0 s, at most 24347.8 s fit in a WAV file"},
      {"default limit", days, {}, "song too long: 317440.0 s, at most 3600.0 s allowed"},
      {"zero is the default", days, {0, 0}, "song too long: 317440.0 s, at most 3600.0 s allowed"},
      {"a host asks for more", days, {0, 7200}, "song too long: 317440.0 s, at most 7200.0 s allowed"},
      {"just over", demo, {0, 19}, "song too long: 19.2 s, at most 19.0 s allowed"},
      {"a tenth", demo, {0, 0.1}, "song too long: 19.2 s, at most 0.1 s allowed"},
  };
  for (const auto& c : cases) {
    bool played = false;
    auto result = render_mod_wav(c.bytes, 1, 44100, c.options, [&](std::size_t, std::size_t) { played = true; });
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_FALSE(played) << c.name;
  }
  auto plain_call = render_mod_wav(days, 1, 44100);
  ASSERT_FALSE(plain_call);
  EXPECT_EQ(plain_call.error().message(), "song too long: 317440.0 s, at most 3600.0 s allowed");
  // Twice the passes, twice the estimate.
  auto twice = render_mod_wav(demo, 2, 44100, RenderOptions{0, 30});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message(), "song too long: 38.4 s, at most 30.0 s allowed");
  // The player's estimate of the demo song is 19.2 s, and it plays 19.3 s:
  // a limit in between passes the estimate and stops the rendering.
  auto outlasting = render_mod_wav(demo, 1, 44100, RenderOptions{0, 19.26});
  ASSERT_FALSE(outlasting);
  EXPECT_EQ(outlasting.error().message(), "song too long: more than 19.3 s, at most 19.3 s allowed");
  // A limit the song fits is no change at all.
  auto within = render_mod_wav(demo, 1, 44100, RenderOptions{0, 20});
  ASSERT_TRUE(within) << within.error().message();
  EXPECT_EQ(within->wav, *render_mod_wav(demo, 1, 44100));
}

TEST(RenderModWav, SettingsOutOfRangeAreRefusedFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<RenderOptions, std::string> cases[] = {
      {{nan, 0}, "gain must be from -100 to 100 dB, got nan"},
      {{-100.5, 0}, "gain must be from -100 to 100 dB, got -100.5"},
      {{inf, 0}, "gain must be from -100 to 100 dB, got inf"},
      {{0, -1}, "the longest song must be a number of seconds (0 for the default 3600, inf for no limit), got -1"},
      {{0, nan}, "the longest song must be a number of seconds (0 for the default 3600, inf for no limit), got nan"},
      {{0, -inf}, "the longest song must be a number of seconds (0 for the default 3600, inf for no limit), got -inf"},
  };
  for (const auto& [options, message] : cases) {
    // Even before the input is looked at.
    auto result = render_mod_wav(ByteVec{}, 1, 44100, options);
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().message(), message);
  }
  for (double edge : {-100.0, 100.0}) EXPECT_TRUE(render_mod_wav(protracker({{0, 0}}), 1, 44100, {edge, 0}));
}

// All four channels at full level on a full-scale square, two a side: the
// mix clips unless the gain makes room.
TEST(RenderModWav, GainMakesRoomAndClippedSamplesAreCounted) {
  ByteVec loud = protracker({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
  for (std::size_t i = loud.size() - 64; i < loud.size(); ++i) loud[i] = (i % 64) < 32 ? 0x7F : 0x80;
  auto plain = render_mod_wav(loud, 1, 44100);
  ASSERT_TRUE(plain) << plain.error().message();
  std::uint64_t clipped_before = 0;
  int peak_before = 0;
  for (double gain : {0.0, -6.0, -12.0}) {
    auto rendered = render_mod_wav(loud, 1, 44100, RenderOptions{gain, 0});
    ASSERT_TRUE(rendered) << rendered.error().message();
    const Wav wav = read_wav(rendered->wav);
    const int loudest = std::max(peak(wav.left), peak(wav.right));
    if (gain == 0) {
      EXPECT_EQ(rendered->wav, *plain);  // no gain: the plain rendering, byte for byte
      EXPECT_EQ(loudest, 32767);
      // Much of the square wave sits on the rails, left and right.
      EXPECT_GT(rendered->report.clipped_samples, wav.left.size() / 2);
      clipped_before = rendered->report.clipped_samples;
      peak_before = loudest;
    } else {
      EXPECT_EQ(rendered->report.clipped_samples, 0u) << gain;
      EXPECT_LT(loudest, peak_before) << gain;
      EXPECT_GT(loudest, gain == -6 ? 16000 : 8000) << gain;
    }
  }
  EXPECT_GT(clipped_before, 0u);
  // The demo song has room of its own.
  auto demo = render_mod_wav(samples::module_demo_protracker(), 1, 44100, RenderOptions{});
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->report.clipped_samples, 0u);
}

}  // namespace
}  // namespace zarv::music
