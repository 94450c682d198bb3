/*
 * Tests Snd::parse on format-2 Mac 'snd ' resources. It takes the first command that has the
 * offset flag and reads the standard sound header that command points to. It gives the samples as
 * a view into the input and rounds the 16.16 fixed-point rate to whole hertz. Each malformed
 * layout has its own error message, and to_wav output is kept for an independent WAV reader.
 */
#include "mac/snd.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "music/wav_reader.hpp"
#include "samples/mac_samples.hpp"
#include "support/big_endian_patch.hpp"

namespace zarv::mac {
namespace {

using ByteVec = std::vector<std::uint8_t>;

using test::put16;
using test::put32;

// The sample builder's resource: one bufferCmd (at 6) pointing at the sound
// header at 14, whose samples start at 36.
constexpr std::size_t kCommand = 6;
// The builder's layout has the format at 0, a command count at 4 and 8-byte commands from 6. The
// header's sample count is at +4 and its encoding byte at +20, so its 22 bytes end at 36 and five
// samples make 41 bytes.
constexpr std::size_t kHeader = 14;
const ByteVec kSamples = {0x80, 0x90, 0x70, 0xFF, 0x00};

ByteVec sound(std::uint32_t rate = 0x56EE8BA3) { return samples::snd_resource(rate, kSamples); }

// A successful parse gives "no error", so a case that wrongly succeeds shows up as a readable
// mismatch.
std::string error_of(const ByteVec& resource) {
  auto snd = Snd::parse(resource);
  return snd ? "no error" : snd.error().message();
}

TEST(Snd, SamplesAreAViewAndTheRateIsRounded) {
  const ByteVec resource = sound();
  auto snd = Snd::parse(resource);
  ASSERT_TRUE(snd) << snd.error().message();
  EXPECT_EQ(snd->samples.data(), resource.data() + 36);
  EXPECT_EQ(snd->samples.size(), kSamples.size());
  EXPECT_EQ(snd->sample_rate, 22255u) << "22254.545 Hz";
}

// Rounding adds half a hertz (0x8000) before dropping the fraction: 0x7FFF stays 0 and 0x8000
// becomes 1. 0xFFFF8000 must give 65536, not the 0 that a 32-bit sum would wrap to.
TEST(Snd, RateRoundsToTheNearestHertzWithoutWrapping) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x00007FFF, 0},
      {0x00008000, 1},
      {0x2B7745D1, 11127},
      {0xFFFF7FFF, 65535},
      // The highest rates round up to 65536 Hz instead of wrapping to 0.
      {0xFFFF8000, 65536},
      {0xFFFFFFFF, 65536},
  };
  for (const auto& [fixed, hertz] : cases) {
    auto snd = Snd::parse(sound(fixed));
    ASSERT_TRUE(snd);
    EXPECT_EQ(snd->sample_rate, hertz) << std::hex << fixed;
  }
}

TEST(Snd, TheFirstCommandWithTheOffsetFlagLocatesTheHeader) {
  // Three commands: an unflagged bufferCmd, a soundCmd, then a bufferCmd
  // pointing elsewhere; the header follows them at 30.
  ByteVec resource = {0, 2, 0, 0, 0, 3};
  // Appends one 8-byte command: the 16-bit command word, two zero bytes, then a big-endian 32-bit
  // offset.
  const auto command = [&](std::uint16_t word, std::uint32_t offset) {
    resource.insert(resource.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word), 0, 0,
                                     static_cast<std::uint8_t>(offset >> 24), static_cast<std::uint8_t>(offset >> 16),
                                     static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)});
  };
  // Bit 15 (0x8000) is the offset flag, so this bufferCmd and its bogus 999 are passed over.
  command(0x0051, 999);
  command(0x8050, 30);
  // Only the first flagged command counts, so this later one is ignored.
  command(0x8051, 999);
  const ByteVec from_builder = sound(0x1F400000);  // 8000 Hz
  // Places the header at 30, right after the three commands (6 + 3 × 8), so the samples start at
  // 30 + 22 = 52.
  resource.insert(resource.end(), from_builder.begin() + kHeader, from_builder.end());
  auto snd = Snd::parse(resource);
  ASSERT_TRUE(snd) << snd.error().message();
  EXPECT_EQ(snd->samples.data(), resource.data() + 52);
  EXPECT_EQ(snd->sample_rate, 8000u);
}

TEST(Snd, EveryBadResourceHasItsMessage) {
  const auto changed = [](auto change) {
    ByteVec out = sound();
    change(out);
    return out;
  };
  const ByteVec whole = sound();
  struct Case {
    std::string name;
    ByteVec resource;
    std::string message;
  };
  // Offsets follow from the 41-byte layout: a header moved to 20 ends at 42, six samples from 36
  // end at 42, and five commands from 6 end at 46.
  const Case cases[] = {
      {"5 bytes", ByteVec(whole.begin(), whole.begin() + 5), "input ended before 6 bytes were available (got 5)"},
      {"format 1", changed([](ByteVec& b) { put16(b, 0, 1); }),
       "unsupported 'snd ' format: 1 (only format 2 is decoded)"},
      {"commands past the end", changed([](ByteVec& b) { put16(b, 4, 5); }),
       "offset 0x6 (command_block) is outside the 41-byte input"},
      {"no commands", changed([](ByteVec& b) { put16(b, 4, 0); }), "'snd ' resource has no soundCmd or bufferCmd"},
      {"bufferCmd without the offset flag", changed([](ByteVec& b) { put16(b, kCommand, 0x0051); }),
       "'snd ' resource has no soundCmd or bufferCmd"},
      {"header past the end", changed([](ByteVec& b) { put32(b, kCommand + 4, 20); }),
       "offset 0x14 (sound_header) is outside the 41-byte input"},
      {"extended header", changed([](ByteVec& b) { b[kHeader + 20] = 0xFF; }),
       "unsupported 'snd ' encoding: 0xff (only stdSH / 0x00 is decoded)"},
      {"compressed header", changed([](ByteVec& b) { b[kHeader + 20] = 0xFE; }),
       "unsupported 'snd ' encoding: 0xfe (only stdSH / 0x00 is decoded)"},
      {"more samples than remain", changed([](ByteVec& b) { put32(b, kHeader + 4, 6); }),
       "offset 0x24 (sample_data) is outside the 41-byte input"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.resource), c.message) << c.name;
}

TEST(Snd, ToWavCopiesTheSamplesUnchanged) {
  const ByteVec resource = sound();
  auto snd = Snd::parse(resource);
  ASSERT_TRUE(snd);
  const auto wav = snd->to_wav();
  // The 44-byte header, five 8-bit samples, and one pad byte that keeps the odd-sized data chunk
  // even, as RIFF requires.
  ASSERT_EQ(wav.size(), 44u + 5 + 1);
  EXPECT_EQ(codec::load<std::uint32_t>(wav.data() + 24, codec::ByteOrder::Little), 22255u);
  EXPECT_TRUE(std::equal(kSamples.begin(), kSamples.end(), wav.data() + 44));
  test::keep_wav_for_independent_reader("snd_five_samples", wav.bytes(), {22255, 1, 1, kSamples});

  const ByteVec demo = samples::snd_resource(0x2B7745D1, samples::sweep(200, 2000, 11127, 11127));
  auto sweep = Snd::parse(demo);
  ASSERT_TRUE(sweep);
  test::keep_wav_for_independent_reader("snd_sweep", sweep->to_wav().bytes(), {11127, 1, 1, sweep->samples});
}

}  // namespace
}  // namespace zarv::mac
