#include "ovn/code.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"

namespace zarv::ovn {
namespace {

constexpr unsigned kFirstLongCode = 8;    // first nibbles 8..14 start three-nibble codes
constexpr unsigned kLiteralCode = 15;     // first nibble 15 starts a five-nibble literal
constexpr unsigned kLongCodeBias = 1920;  // 0x800 - 1920 = entry 128

unsigned code_length(unsigned first_nibble) {
  if (first_nibble < kFirstLongCode) return 2;
  if (first_nibble < kLiteralCode) return 3;
  return 5;
}

// Writes the word a code stands for. `code` holds the code's nibbles, the
// first one highest; `length` is how many there are.
inline void emit_word(std::uint8_t* dst, const std::uint8_t* table, std::uint32_t code, unsigned length) {
  switch (length) {
    case 2:
      std::memcpy(dst, table + 2 * code, 2);
      break;
    case 3:
      std::memcpy(dst, table + 2 * (code - kLongCodeBias), 2);
      break;
    default:  // F p q r s
      dst[0] = static_cast<std::uint8_t>(code >> 8);
      dst[1] = static_cast<std::uint8_t>(code);
      break;
  }
}

// Every code is settled by its first three nibbles: the word of each
// table code, indexed by those nibbles (a short code's third nibble belongs
// to the next code, so all sixteen of its values give the same word), in
// the byte order of the table. Literals (first nibble 15) carry their word.
class WordsByPrefix {
 public:
  explicit WordsByPrefix(const std::uint8_t* table) {
    for (unsigned prefix = 0; prefix < kLiteralCode << 8; ++prefix) {
      const unsigned first = prefix >> 8;
      const unsigned entry = first < kFirstLongCode ? prefix >> 4 : prefix - kLongCodeBias;
      std::memcpy(&words_[prefix], table + 2 * entry, 2);
    }
  }

  // The word of the code at the top of `window` (its first nibble in bits
  // 60..63), as stored bytes, and how many nibbles the code takes.
  std::uint16_t word(std::uint64_t window) const {
    const auto literal = static_cast<std::uint16_t>(window >> 44);
    const std::uint16_t stored = std::endian::native == std::endian::little ? __builtin_bswap16(literal) : literal;
    return (window >> 60) == kLiteralCode ? stored : words_[window >> 52];
  }
  static unsigned nibbles(std::uint64_t window) {
    // Code length by first nibble, four bits each: 2 for 0..7, 3 for
    // 8..14, 5 for 15. Arithmetic rather than a lookup keeps the step from
    // one code to the next short.
    constexpr std::uint64_t kLengths = 0x5333333322222222;
    return static_cast<unsigned>(kLengths >> ((window >> 58) & 0x3C)) & 0x7;
  }

 private:
  // Literal prefixes included (left zero), so that the lookup may be made
  // before the choice between table word and literal.
  std::array<std::uint16_t, 1u << 12> words_{};
};

class NibbleDecoder {
 public:
  NibbleDecoder(std::span<const std::uint8_t> stream, const std::uint8_t* table)
      : stream_(stream), table_(table), total_nibbles_(2 * stream.size()) {}

  // Decodes n_words codes into dst (2 x n_words bytes). False when the
  // stream ends inside a code.
  bool decode(std::uint8_t* dst, std::size_t n_words) {
    std::size_t done = decode_fast(dst, n_words);
    dst += 2 * done;
    for (; done < n_words; ++done, dst += 2) {
      if (!decode_one_checked(dst)) return false;
    }
    return true;
  }

 private:
  // While eight whole bytes lie ahead, one 64-bit load holds at least 60
  // nibble-aligned bits: three codes of at most five nibbles each, decoded
  // without further bounds checks.
  std::size_t decode_fast(std::uint8_t* dst, std::size_t n_words) {
    constexpr std::size_t kCodesPerLoad = 3;
    if (n_words < kCodesPerLoad || stream_.size() < 8) return 0;
    const WordsByPrefix words(table_);
    // Locals, not members: the stores through dst could otherwise alias
    // them and force a reload per word.
    std::size_t done = 0;
    std::size_t pos = pos_;
    const std::uint8_t* s = stream_.data();
    const std::size_t last_load = stream_.size() - 8;
    while (done + kCodesPerLoad <= n_words && (pos >> 1) <= last_load) {
      std::uint64_t window;
      std::memcpy(&window, s + (pos >> 1), 8);
      if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
      window <<= 4 * (pos & 1);  // current nibble in bits 60..63
      for (std::size_t k = 0; k < kCodesPerLoad; ++k) {
        const std::uint16_t word = words.word(window);
        const unsigned length = WordsByPrefix::nibbles(window);
        std::memcpy(dst, &word, 2);
        dst += 2;
        window <<= 4 * length;
        pos += length;
      }
      done += kCodesPerLoad;
    }
    pos_ = pos;
    return done;
  }

  bool decode_one_checked(std::uint8_t* dst) {
    if (pos_ >= total_nibbles_) return false;
    const unsigned length = code_length(nibble(pos_));
    if (length > total_nibbles_ - pos_) return false;
    std::uint32_t code = 0;
    for (unsigned k = 0; k < length; ++k) code = (code << 4) | nibble(pos_ + k);
    emit_word(dst, table_, code, length);
    pos_ += length;
    return true;
  }

  unsigned nibble(std::size_t index) const {
    const std::uint8_t byte = stream_[index >> 1];
    return (index & 1) ? byte & 0x0F : byte >> 4;
  }

  std::span<const std::uint8_t> stream_;
  const std::uint8_t* table_;
  std::size_t total_nibbles_;
  std::size_t pos_ = 0;
};

bool has_compressed_magic(std::span<const std::uint8_t> payload) {
  return codec::ByteCursor(payload).matches_at(0, kCompressedCodeMagic);
}

}  // namespace

codec::Result<codec::ByteBuffer, Error> decompress_nibble_stream(std::span<const std::uint8_t> payload) {
  auto header = codec::ByteCursor(payload).fixed_at<kNibbleStreamOffset>(0);
  if (!header) return tl::unexpected(Error(PayloadTooShort{kNibbleStreamOffset, payload.size()}));
  if (!has_compressed_magic(payload)) return tl::unexpected(Error(BadMagic{}));
  const std::uint32_t n_words = header->load<std::uint32_t, 4>(codec::ByteOrder::Big);
  const auto stream = payload.subspan(kNibbleStreamOffset);
  // Every code takes at least two nibbles: a count the stream cannot hold is
  // refused before the output is allocated.
  if (stream.size() < n_words) return tl::unexpected(Error(NibbleStreamEnded{}));

  const std::size_t out_len = 2 * std::size_t{n_words};
  codec::ByteBuffer out;
  out.reserve(out_len);
  NibbleDecoder decoder(stream, header->bytes().subspan<8>().data());
  if (!decoder.decode(out.prepare(out_len), n_words)) return tl::unexpected(Error(NibbleStreamEnded{}));
  out.commit(out_len);
  return out;
}

codec::Result<codec::ByteBuffer, Error> Code::decompress(std::span<const std::uint8_t> payload,
                                                         std::size_t expected_len) {
  // Stored code is copied; an empty payload stays empty.
  auto code = has_compressed_magic(payload) ? decompress_nibble_stream(payload)
                                            : codec::Result<codec::ByteBuffer, Error>(codec::ByteBuffer(payload));
  if (code && code->size() != expected_len) {
    return tl::unexpected(Error(DecompressedSize{expected_len, code->size()}));
  }
  return code;
}

}  // namespace zarv::ovn
