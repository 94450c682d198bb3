#include "json/base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json/base64_kernels.hpp"

namespace zarv::json {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(decoded->text(), plain);
  }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n < 200; ++n) {
    std::vector<std::uint8_t> data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    if (n == 199) {
      for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 37);
    }
    const std::string text = base64_encode(data);
    ASSERT_EQ(text.size(), base64_encoded_size(n));
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(std::vector<std::uint8_t>(back->begin(), back->end()), data);
  }
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"QUJ", "Invalid padding"},
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJDQQ", "Invalid padding"},
      {"Q", "Invalid input length: 1"},
      {"QUJDQ", "Invalid input length: 5"},
      {"QUJD\n", "Invalid symbol 10, offset 4."},
      {"QU\nD", "Invalid symbol 10, offset 2."},
      {"QUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJD QUJD", "Invalid symbol 32, offset 32."},
      {"QUJ*", "Invalid symbol 42, offset 3."},
      {"QUJ-", "Invalid symbol 45, offset 3."},
      {"=QQQ", "Invalid symbol 61, offset 0."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"QUJD====", "Invalid symbol 61, offset 4."},
      {"QUJDQ===", "Invalid symbol 61, offset 5."},
      {"=", "Invalid symbol 61, offset 0."},
      // A stray last byte of a 4n+1 text is named before earlier faults.
      {"*UJD\n", "Invalid symbol 10, offset 4."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJDQR==", "Invalid last symbol 82, offset 5."},
  };
  for (const auto& [text, message] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().message(), message) << text;
  }
}

// The vector kernels against the scalar code, which the tests above pin
// down. Lengths run past several blocks of every kernel (12 and 24 bytes
// encoded, 16 and 32 symbols decoded), so each block edge, and each place
// the last group can fall, is met.
using base64_detail::Isa;

std::string isa_name(Isa isa) { return isa == Isa::Avx2 ? "avx2" : isa == Isa::Ssse3 ? "ssse3" : "scalar"; }

std::string encoded_with(std::span<const std::uint8_t> bytes, Isa isa) {
  codec::ByteBuffer out;
  out.append(std::string_view("prefix"));  // appending, not overwriting
  base64_detail::encode_to(out, bytes, isa);
  return std::string(out.text());
}

// Equal results, or equal errors.
void expect_same_decoding(std::string_view text, Isa isa) {
  const auto expected = base64_detail::decode(text, Isa::Scalar);
  const auto actual = base64_detail::decode(text, isa);
  ASSERT_EQ(actual.has_value(), expected.has_value()) << isa_name(isa) << " " << text;
  if (expected) {
    EXPECT_EQ(actual->text(), expected->text()) << isa_name(isa) << " " << text;
  } else {
    EXPECT_EQ(actual.error(), expected.error()) << isa_name(isa) << " " << text;
  }
}

TEST(Base64Kernels, EncodeAndDecodeLikeTheScalarCodeAtEveryLength) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> data(400);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Runs of 0x00 and 0xFF give the symbols at the alphabet's ends.
  std::fill(data.begin() + 300, data.begin() + 340, std::uint8_t{0xFF});
  std::fill(data.begin() + 340, data.begin() + 370, std::uint8_t{0x00});
  for (const Isa isa : base64_detail::supported_isas()) {
    for (std::size_t n = 0; n <= data.size(); ++n) {
      const std::span<const std::uint8_t> bytes(data.data() + data.size() - n, n);
      const std::string text = encoded_with(bytes, isa);
      ASSERT_EQ(text, encoded_with(bytes, Isa::Scalar)) << isa_name(isa) << " " << n;
      auto back = base64_detail::decode(std::string_view(text).substr(6), isa);
      ASSERT_TRUE(back) << isa_name(isa) << " " << n << ": " << back.error().message();
      ASSERT_EQ(std::vector<std::uint8_t>(back->begin(), back->end()),
                std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
          << isa_name(isa) << " " << n;
    }
  }
}

// Every byte value at every position of texts that end at each offset
// within a block: a stray symbol or padding in any lane, a last symbol with
// stray bits, padding in the wrong place, all named as the scalar code
// names them.
TEST(Base64Kernels, NameEveryFaultAtEveryLanePositionLikeTheScalarCode) {
  std::mt19937 rng(5);
  for (std::size_t n = 0; n <= 52; ++n) {
    std::vector<std::uint8_t> data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const std::string text = base64_encode(data);
    for (const Isa isa : base64_detail::supported_isas()) {
      for (std::size_t at = 0; at < text.size(); ++at) {
        std::string faulty = text;
        for (unsigned byte = 0; byte < 256; ++byte) {
          faulty[at] = static_cast<char>(byte);
          expect_same_decoding(faulty, isa);
        }
      }
      // Cut short or run long by up to three symbols (lengths 4n+1 to 4n+3).
      for (std::size_t cut = 1; cut <= 3 && cut <= text.size(); ++cut) {
        expect_same_decoding(std::string_view(text).substr(0, text.size() - cut), isa);
      }
      for (const char* extra : {"\n", "=", "A", "AA", "A==", "*"}) expect_same_decoding(text + extra, isa);
    }
  }
}

}  // namespace
}  // namespace zarv::json
