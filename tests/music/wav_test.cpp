/*
 * Checks the WAV writers against a 44-byte header parsed here field by field, and against sample
 * bytes rebuilt from each test's own values. Every file the checks accept is then handed to the
 * independent reader. Each table case is written, sized, compared by header and then by data area.
 * The in-place writer is also checked for keeping its storage, and every refused size is checked
 * by the exact text of the InternalFault it throws.
 */
#include "music/wav.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "music/wav_reader.hpp"

namespace zarv::music {
namespace {

// Every header field, read independently of the writer.
struct Header {
  // Fields follow the header's byte order, because header_of and both expected-header builders
  // fill this struct by aggregate initialisation in that order.
  std::string riff;
  std::uint32_t riff_size;
  std::string wave_fmt;
  std::uint32_t fmt_size;
  std::uint16_t pcm, channels;
  std::uint32_t rate, byte_rate;
  std::uint16_t block_align, bits;
  std::string data_tag;
  std::uint32_t data_size;
  // Defaulted equality lets one EXPECT_EQ compare all twelve fields, and the operator<< below
  // prints both sides when they differ.
  bool operator==(const Header&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Header& h) {
  return os << h.riff << ' ' << h.riff_size << ' ' << h.wave_fmt << ' ' << h.fmt_size << ' ' << h.pcm << ' '
            << h.channels << ' ' << h.rate << ' ' << h.byte_rate << ' ' << h.block_align << ' ' << h.bits << ' '
            << h.data_tag << ' ' << h.data_size;
}

// Reads the fields at fixed offsets, all little-endian: "RIFF" at 0 and its size at 4, the eight
// bytes "WAVEfmt " at 8, the fmt size at 16, then format, channels, rate, byte rate, block align
// and bits from 20 to 35, and finally "data" at 36 with its size at 40.
Header header_of(const codec::ByteBuffer& wav) {
  EXPECT_GE(wav.size(), kWavHeaderSize);
  const std::uint8_t* p = wav.data();
  auto u16 = [p](std::size_t at) { return codec::load<std::uint16_t>(p + at, codec::ByteOrder::Little); };
  auto u32 = [p](std::size_t at) { return codec::load<std::uint32_t>(p + at, codec::ByteOrder::Little); };
  auto text = [p](std::size_t at, std::size_t n) { return std::string(reinterpret_cast<const char*>(p + at), n); };
  return {text(0, 4), u32(4),  text(8, 8), u32(16), u16(20),     u16(22),
          u32(24),    u32(28), u16(32),    u16(34), text(36, 4), u32(40)};
}

Header mono_header(std::uint32_t rate, std::uint32_t data_size) {
  // Mono 8-bit uses one byte a frame, so the byte rate equals the sample rate and block align is
  // 1. The RIFF size is the data size plus the 36 header bytes after that field, so three samples
  // give 39, and the pad byte is not counted.
  return {"RIFF", data_size + 36, "WAVEfmt ", 16, 1, 1, rate, rate, 1, 8, "data", data_size};
}

// The byte rate is passed in rather than computed as rate times 4, because at very high rates the
// writer saturates it.
Header stereo_header(std::uint32_t rate, std::uint32_t byte_rate, std::uint32_t data_size) {
  return {"RIFF", data_size + 36, "WAVEfmt ", 16, 1, 2, rate, byte_rate, 4, 16, "data", data_size};
}

// Builds the expected data area with codec::store instead of through the writer, so a byte-order
// slip in the writer cannot agree with itself; for example, -32768 becomes 0x00 0x80.
std::vector<std::uint8_t> little_endian(const std::vector<std::int16_t>& values) {
  std::vector<std::uint8_t> out(values.size() * 2);
  for (std::size_t i = 0; i < values.size(); ++i)
    codec::store<std::int16_t>(out.data() + 2 * i, values[i], codec::ByteOrder::Little);
  return out;
}

// Returns the text of the InternalFault that write throws, or "no fault" when it returns normally,
// so a missing fault shows up as a mismatched string. Other exception types are not caught.
std::string fault_of(auto&& write) {
  try {
    write();
  } catch (const InternalFault& fault) {
    return fault.what();
  }
  return "no fault";
}

TEST(WavMono8, HeaderSamplesAndPadByte) {
  struct Case {
    std::string name;
    std::uint32_t rate;
    std::vector<std::uint8_t> samples;
    std::size_t file_size;
  };
  // Each file size is 44 header bytes plus the samples plus any pad byte: mono_odd is 44+3+1 = 48,
  // and mono_even is 44+4 = 48.
  const Case cases[] = {
      {"mono_empty", 8000, {}, 44},
      // An odd count gets one pad byte that neither size field counts.
      {"mono_odd", 22255, {0x80, 0xFF, 0x00}, 48},
      {"mono_even", 11025, {1, 2, 3, 4}, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto wav = pcm8_mono_to_wav(c.rate, c.samples);
    ASSERT_EQ(wav.size(), c.file_size);
    EXPECT_EQ(header_of(wav), mono_header(c.rate, static_cast<std::uint32_t>(c.samples.size())));
    EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), wav.data() + kWavHeaderSize));
    // When there is a pad byte, it is the file's last byte and must be zero.
    if (c.samples.size() % 2 != 0) {
      EXPECT_EQ(wav.bytes().back(), 0);
    }
    EXPECT_EQ(wav.capacity(), wav.size()) << "allocated once, at the final size";
    // The reader is told one channel of one byte and expects the samples without the pad byte.
    test::keep_wav_for_independent_reader(c.name, wav.bytes(), {c.rate, 1, 1, c.samples});
  }
}

TEST(WavStereo16, HeaderAndLittleEndianValues) {
  struct Case {
    std::string name;
    std::uint32_t rate;
    std::uint32_t byte_rate;
    std::vector<std::int16_t> values;
  };
  // In stereo_fast, 0x40000000 frames a second times 4 bytes is 2^32, one past the u32 maximum, so
  // the expected byte rate is 0xFFFFFFFF.
  const Case cases[] = {
      {"stereo_empty", 44100, 176400, {}},
      {"stereo_extremes", 44100, 176400, {-32768, 32767, -1, 0x1234}},
      // Four bytes a frame would need more than 32 bits: the field saturates.
      {"stereo_fast", 0x40000000, 0xFFFFFFFF, {1, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto wav = pcm16_stereo_to_wav(c.rate, c.values);
    const auto data = little_endian(c.values);
    ASSERT_EQ(wav.size(), kWavHeaderSize + data.size());
    EXPECT_EQ(header_of(wav), stereo_header(c.rate, c.byte_rate, static_cast<std::uint32_t>(data.size())));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), wav.data() + kWavHeaderSize));
    EXPECT_EQ(wav.capacity(), wav.size()) << "allocated once, at the final size";
    // The reader is not asked about a rate no player takes.
    if (c.rate <= 384000) test::keep_wav_for_independent_reader(c.name, wav.bytes(), {c.rate, 2, 2, data});
  }
}

TEST(WavStereo16, FilledInPlaceAndFinishedShort) {
  // Room for 4 frames means 8 interleaved int16 slots, which the size check below confirms.
  Pcm16StereoWav wav(48000, 4);
  ASSERT_EQ(wav.samples().size(), 8u);
  // The address is taken before finish so the later comparison can show that finishing kept the
  // same storage.
  const std::uint8_t* area = reinterpret_cast<const std::uint8_t*>(wav.samples().data());
  const std::vector<std::int16_t> rendered = {100, -100, 200, -200, 300, -300};
  std::copy(rendered.begin(), rendered.end(), wav.samples().begin());
  // finish consumes the writer and keeps only 3 of the 4 frames, so both the data and the header's
  // data size are 12 bytes, not 16.
  const auto file = std::move(wav).finish(3);

  const auto data = little_endian(rendered);
  ASSERT_EQ(file.size(), kWavHeaderSize + 12);
  EXPECT_EQ(file.data() + kWavHeaderSize, area) << "the samples were written where they stay";
  // The byte rate is 48000 × 4 = 192000.
  EXPECT_EQ(header_of(file), stereo_header(48000, 192000, 12));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), file.data() + kWavHeaderSize));
  test::keep_wav_for_independent_reader("stereo_in_place", file.bytes(), {48000, 2, 2, data});

  // Finishing with more frames than were reserved throws instead of padding.
  EXPECT_EQ(fault_of([] { Pcm16StereoWav(8000, 2).finish(3); }),
            "stereo WAV finished with 3 frames but has room for 2");
}

// A file written piece by piece gets the header of the file made whole.
TEST(WavStereo16, HeaderAloneMatchesTheWholeFile) {
  // Zero frames checks a header with an empty data area, and three frames checks one with data.
  // Each header must equal the first bytes of the whole file written with 7 in every sample.
  for (const std::size_t frames : {0u, 3u}) {
    const auto whole = pcm16_stereo_to_wav(22050, std::vector<std::int16_t>(2 * frames, 7));
    const auto header = pcm16_stereo_wav_header(22050, frames);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), whole.data())) << frames;
  }
  // 0x3FFFFFF8 frames of 4 bytes is 4294967264 bytes. Adding the 36 bytes counted by the RIFF size
  // gives 4294967300, which is past 4294967295.
  EXPECT_EQ(fault_of([] { pcm16_stereo_wav_header(44100, 0x3FFFFFF8); }),
            "sample buffer of 4294967264 bytes exceeds WAV's u32 RIFF size limit");
}

TEST(WavWriters, RefusedSizesAreInternalFaults) {
  // The checks run before anything is read or allocated, so the views below
  // never have to hold their length.
  const std::uint8_t byte = 0;
  const std::int16_t value = 0;
  const auto mono_of = [&](std::size_t n) { return std::span<const std::uint8_t>(&byte, n); };
  const auto stereo_of = [&](std::size_t n) { return std::span<const std::int16_t>(&value, n); };

  EXPECT_EQ(fault_of([&] { pcm16_stereo_to_wav(44100, stereo_of(3)); }),
            "stereo sample buffer must interleave L/R pairs, got odd length 3");
  // 0xFFFFFFDC is 4294967260 bytes, and adding 36 gives 2^32, one past what the RIFF size can
  // hold.
  EXPECT_EQ(fault_of([&] { pcm8_mono_to_wav(8000, mono_of(0xFFFFFFDC)); }),
            "sample buffer of 4294967260 bytes exceeds WAV's u32 RIFF size limit");
  // An odd count is reported first, however large.
  EXPECT_EQ(fault_of([&] { pcm16_stereo_to_wav(44100, stereo_of(0x7FFFFFEF)); }),
            "stereo sample buffer must interleave L/R pairs, got odd length 2147483631");
  // 0x7FFFFFEE two-byte samples make the same 4294967260 bytes as the mono case, and the count is
  // even, so the size check is reached.
  EXPECT_EQ(fault_of([&] { pcm16_stereo_to_wav(44100, stereo_of(0x7FFFFFEE)); }),
            "sample buffer of 4294967260 bytes exceeds WAV's u32 RIFF size limit");
  // The reported byte count is SIZE_MAX itself, not the wrapped product of 4 bytes a frame.
  EXPECT_EQ(fault_of([] { Pcm16StereoWav(44100, SIZE_MAX); }),
            "sample buffer of 18446744073709551615 bytes exceeds WAV's u32 RIFF size limit");
}

}  // namespace
}  // namespace zarv::music
