#include "ovn/code.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "samples/bytes.hpp"
#include "samples/ovn_samples.hpp"

namespace zarv::ovn {
namespace {

using Raw = std::vector<std::uint8_t>;

constexpr std::uint32_t kAll = std::numeric_limits<std::uint32_t>::max();

// A compressed payload whose table entry i holds the word i (so an entry
// decodes to its own number), with the given word count and stream.
Raw compressed(std::uint32_t n_words, const Raw& stream) {
  samples::Bytes b(samples::Order::Big);
  b.text("R#R#").u32be(n_words);
  for (std::uint16_t i = 0; i < kCodeTableEntries; ++i) b.u16be(i);
  b.raw(stream);
  return b.take();
}

Raw bytes_of(const codec::ByteBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

// The plain decoding, a nibble at a time, with the table of `compressed`;
// nothing when the stream runs out first. With n_words kAll, the words of
// every code the stream holds.
std::optional<Raw> reference_code(const Raw& stream, std::uint32_t n_words) {
  Raw code;
  std::size_t pos = 0;
  const auto nibble = [&](std::size_t i) { return (i & 1) != 0 ? stream[i / 2] & 15u : stream[i / 2] >> 4u; };
  for (std::uint32_t w = 0; w < n_words; ++w) {
    if (pos >= 2 * stream.size()) return n_words == kAll ? std::optional(code) : std::nullopt;
    const unsigned length = nibble(pos) < 8 ? 2 : nibble(pos) < 15 ? 3 : 5;
    if (pos + length > 2 * stream.size()) return n_words == kAll ? std::optional(code) : std::nullopt;
    std::uint32_t value = 0;
    for (unsigned k = 0; k < length; ++k) value = value << 4 | nibble(pos + k);
    pos += length;
    const std::uint32_t word = length == 2 ? value : length == 3 ? value - 1920 : value & 0xFFFF;
    code.push_back(static_cast<std::uint8_t>(word >> 8));
    code.push_back(static_cast<std::uint8_t>(word));
  }
  return code;
}

TEST(NibbleStream, DecodesTheThreeCodeLengths) {
  struct Case {
    std::string name;
    std::uint32_t n_words;
    Raw stream;
    Raw code;
  };
  const Case cases[] = {
      // 0 5 | F 1 2 3 4 | then ignored nibbles
      {"short code then literal", 2, {0x05, 0xF1, 0x23, 0x4F, 0x00}, {0x00, 0x05, 0x12, 0x34}},
      // 8 0 0 -> entry 128 | E F F -> entry 1919
      {"long codes at the table's ends", 2, {0x80, 0x0E, 0xFF}, {0x00, 0x80, 0x07, 0x7F}},
      {"largest short code", 1, {0x7F}, {0x00, 0x7F}},
      // a literal starting on the low nibble, then a long code
      {"odd alignment", 3, {0x01, 0xFA, 0xBC, 0xD8, 0x12}, {0x00, 0x01, 0xAB, 0xCD, 0x00, 0x92}},
      {"no words", 0, {}, {}},
  };
  for (const auto& c : cases) {
    auto code = decompress_nibble_stream(compressed(c.n_words, c.stream));
    ASSERT_TRUE(code) << c.name << ": " << code.error().message();
    EXPECT_EQ(bytes_of(*code), c.code) << c.name;
  }
}

TEST(NibbleStream, TableEntriesKeepTheirByteOrder) {
  Raw payload = compressed(1, {0x03});
  payload[8 + 2 * 3] = 0xAB;
  payload[8 + 2 * 3 + 1] = 0xCD;
  EXPECT_EQ(bytes_of(*decompress_nibble_stream(payload)), (Raw{0xAB, 0xCD}));
}

TEST(NibbleStream, Errors) {
  Raw no_magic = compressed(0, {});
  no_magic[3] = '!';
  Raw one_short = compressed(0, {});
  one_short.pop_back();
  struct Case {
    std::string name;
    Raw payload;
    std::string message;
  };
  const Case cases[] = {
      {"one byte short of the table", one_short, "hunk payload too short: need 3848 bytes, have 3847"},
      {"no magic", no_magic, "bad magic: not an OVN structure"},
      {"count beyond the stream", compressed(3, {0x00, 0x00}), "nibble stream ended early"},
      {"count far beyond the stream", compressed(0xFFFFFFFF, {0x00}), "nibble stream ended early"},
      {"stops inside a literal", compressed(1, {0xF1, 0x23}), "nibble stream ended early"},
      {"stops inside a long code", compressed(2, {0x00, 0x80}), "nibble stream ended early"},
  };
  for (const auto& c : cases) {
    auto code = decompress_nibble_stream(c.payload);
    ASSERT_FALSE(code) << c.name;
    EXPECT_EQ(code.error().message(), c.message) << c.name;
  }
}

// Round trips through an independent compressor, at every length around
// the decoder's switch from its unchecked window to checked reads, and on a
// code large enough for literals.
TEST(NibbleStream, DecodesWhatTheCompressorWrites) {
  std::vector<Raw> codes;
  for (std::size_t words = 0; words <= 24; ++words)
    codes.push_back(samples::ovn_sample_code(words, static_cast<std::uint32_t>(7 + words)));
  codes.push_back(samples::ovn_sample_code(20000));
  for (const auto& code : codes) {
    const Raw payload = samples::compress_ovn_code(code);
    auto decoded = Code::decompress(payload, code.size());
    ASSERT_TRUE(decoded) << code.size() << ": " << decoded.error().message();
    EXPECT_EQ(bytes_of(*decoded), code) << code.size();
  }
}

// Long streams are cut into segments decoded side by side, all but the
// first from a guessed start, and joined where the true decoding meets a
// segment's own. Whatever the segment sizes, the words (or the failure) are
// those of the plain decoding: on random streams, on streams whose guesses
// never meet the true decoding or meet it only after a long run, with word
// counts short of the stream or beyond it, and with the stream ending at
// each byte around the size from which blocks are split by default.
TEST(NibbleStream, SegmentsDecodedSideBySideGiveThePlainDecoding) {
  std::mt19937 random(2024);
  const auto random_bytes = [&](std::size_t n) {
    Raw bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  };
  // Nibbles 8 to 14 only: every nibble starts a three-nibble code, so a
  // decoding started a nibble or two off never meets the true one, and
  // decodes other words.
  const auto long_codes = [&](std::size_t n) {
    Raw bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>((8 + random() % 7) << 4 | (8 + random() % 7));
    return bytes;
  };
  const auto words_held = [](const Raw& stream) {
    return static_cast<std::uint32_t>(reference_code(stream, kAll)->size() / 2);
  };

  const Raw noise = random_bytes(96 * 1024);
  const Raw out_of_phase = long_codes(80 * 1024);
  // Such runs, longer than a join looks for, between random stretches
  // where the decodings may meet again.
  Raw runs;
  while (runs.size() < 64 * 1024) {
    const Raw run = long_codes(700);
    const Raw stretch = random_bytes(300 + runs.size() % 1000);
    runs.insert(runs.end(), run.begin(), run.end());
    runs.insert(runs.end(), stretch.begin(), stretch.end());
  }
  const Raw literals(80 * 1024, 0xFF);

  struct Case {
    std::string name;
    std::uint32_t n_words;
    Raw stream;
  };
  std::vector<Case> cases = {
      {"random, every word", words_held(noise), noise},
      {"random, half the words", words_held(noise) / 2, noise},
      {"random, one word short", words_held(noise) - 1, noise},
      {"random, one word beyond", words_held(noise) + 1, noise},
      {"three-nibble codes only, never in phase", words_held(out_of_phase), out_of_phase},
      {"literals only, never in phase", words_held(literals), literals},
      {"long runs out of phase", words_held(runs), runs},
      {"long runs out of phase, one word beyond", words_held(runs) + 1, runs},
  };
  const Raw cut_source = random_bytes(2000);
  for (std::size_t cut = 1300; cut <= 1400; ++cut) {
    const Raw stream(cut_source.begin(), cut_source.begin() + static_cast<std::ptrdiff_t>(cut));
    cases.push_back({"cut at " + std::to_string(cut), words_held(stream), stream});
    cases.push_back({"cut at " + std::to_string(cut) + ", one word beyond", words_held(stream) + 1, stream});
  }

  using detail::NibbleStreamSplit;
  const NibbleStreamSplit splits[] = {detail::kDefaultSplit,
                                      {2, 2},
                                      {2, 30},
                                      {64, 64},
                                      {200, 1000},
                                      {detail::kMaxSegmentNibbles, detail::kMaxSegmentNibbles}};
  for (const auto& c : cases) {
    const auto expected = reference_code(c.stream, c.n_words);
    const Raw payload = compressed(c.n_words, c.stream);
    for (const auto& split : splits) {
      const std::string where = c.name + ", segments of " + std::to_string(split.min_segment_nibbles) + " to " +
                                std::to_string(split.max_segment_nibbles) + " nibbles";
      auto code = detail::decompress_nibble_stream(payload, split);
      ASSERT_EQ(code.has_value(), expected.has_value()) << where;
      if (code) {
        EXPECT_EQ(bytes_of(*code), *expected) << where;
      } else {
        EXPECT_EQ(code.error().message(), "nibble stream ended early") << where;
      }
    }
  }
}

TEST(CodeDecompress, StoredOrCompressedAndExactlyTheExpectedSize) {
  struct Case {
    std::string name;
    Raw payload;
    std::size_t expected_len;
    Raw code;             // when it succeeds
    std::string message;  // when it fails
  };
  const Case cases[] = {
      {"empty, none expected", {}, 0, {}, ""},
      {"empty, some expected", {}, 5, {}, "decompressed size mismatch: expected 5, got 0"},
      {"three bytes are stored code", {'R', '#', 'R'}, 3, {'R', '#', 'R'}, ""},
      {"stored code", {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}, ""},
      {"stored code of another size", {1, 2, 3, 4, 5}, 4, {}, "decompressed size mismatch: expected 4, got 5"},
      {"compressed", compressed(1, {0x09}), 2, {0x00, 0x09}, ""},
      {"compressed, other size", compressed(2, {0x09, 0x09}), 3, {}, "decompressed size mismatch: expected 3, got 4"},
      {"magic but too short", {'R', '#', 'R', '#', 0}, 5, {}, "hunk payload too short: need 3848 bytes, have 5"},
      {"stream error comes first", compressed(2, {0xF0}), 3, {}, "nibble stream ended early"},
  };
  for (const auto& c : cases) {
    auto code = Code::decompress(c.payload, c.expected_len);
    if (c.message.empty()) {
      ASSERT_TRUE(code) << c.name << ": " << code.error().message();
      EXPECT_EQ(bytes_of(*code), c.code) << c.name;
    } else {
      ASSERT_FALSE(code) << c.name;
      EXPECT_EQ(code.error().message(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace zarv::ovn
