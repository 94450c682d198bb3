#include "ovn/code.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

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

// Every code is settled by its first three nibbles (a short code's third
// nibble belongs to the next code, so all sixteen of its values give the
// same entries). Looked up by those nibbles:
//   bits    the code's length in bits (8, 12 or 20)
//   words   the word of a table code, as stored bytes; for a literal
//           F p q r s, its first byte pq (the second, rs, follows the three
//           nibbles looked up)
//   masks   for a literal, the mask that lets rs into the word; else zero
// The length is a load of its own, so the step from one code to the next is
// a lookup and a shift; and a literal's word is made without a branch,
// which the mix of literals and table codes would make unpredictable.
class CodeTable {
 public:
  explicit CodeTable(const std::uint8_t* table) {
    constexpr bool kLittle = std::endian::native == std::endian::little;
    for (unsigned prefix = 0; prefix < kPrefixes; ++prefix) {
      const unsigned first = prefix >> 8;
      masks_[prefix] = 0;
      if (first < kFirstLongCode) {
        bits_[prefix] = 8;
        std::memcpy(&words_[prefix], table + 2 * (prefix >> 4), 2);
      } else if (first < kLiteralCode) {
        bits_[prefix] = 12;
        std::memcpy(&words_[prefix], table + 2 * (prefix - kLongCodeBias), 2);
      } else {
        const auto pq = static_cast<std::uint16_t>(prefix & 0xFF);
        bits_[prefix] = 20;
        words_[prefix] = kLittle ? pq : static_cast<std::uint16_t>(pq << 8);
        masks_[prefix] = kLittle ? 0xFF00 : 0x00FF;
      }
    }
  }

  // The lookup index of the code at the top of `window` (its first nibble
  // in bits 60..63).
  static unsigned index(std::uint64_t window) { return static_cast<unsigned>(window >> 52); }
  // How many bits that code takes.
  unsigned bits(unsigned index) const { return bits_[index]; }
  // Its word, as stored bytes.
  std::uint16_t word(unsigned index, std::uint64_t window) const {
    // A literal's rs lies in window bits 44..51; it goes where the second
    // stored byte goes.
    const auto rs =
        static_cast<std::uint16_t>(std::endian::native == std::endian::little ? window >> 36 : window >> 44);
    return static_cast<std::uint16_t>(words_[index] | (rs & masks_[index]));
  }

 private:
  static constexpr unsigned kPrefixes = 1u << 12;
  std::array<std::uint8_t, kPrefixes> bits_;
  std::array<std::uint16_t, kPrefixes> words_;
  std::array<std::uint16_t, kPrefixes> masks_;
};

// Positions in the stream below count bits, four per nibble, so that moving
// on by a code is adding the length the table gives.

// The 64 bits from bit `at` on, the first one highest. Reads the eight
// bytes from byte at / 8, which the caller keeps inside the stream.
inline std::uint64_t window_at(const std::uint8_t* stream, std::size_t at) {
  std::uint64_t window;
  std::memcpy(&window, stream + (at >> 3), 8);
  if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
  return window << (at & 7);
}

// Writes the word of the code at bit `at`; returns the code's length in bits.
inline unsigned decode_one(const CodeTable& table, const std::uint8_t* stream, std::size_t at, std::uint8_t* dst) {
  const std::uint64_t window = window_at(stream, at);
  const unsigned index = CodeTable::index(window);
  const std::uint16_t word = table.word(index, window);
  std::memcpy(dst, &word, 2);
  return table.bits(index);
}

// Writes the words of the three codes at the top of `window` (at most 60
// bits); returns how many bits they take.
inline unsigned decode_three(const CodeTable& table, std::uint64_t window, std::uint8_t* dst) {
  const unsigned i0 = CodeTable::index(window);
  const unsigned b0 = table.bits(i0);
  const std::uint16_t w0 = table.word(i0, window);
  window <<= b0;
  const unsigned i1 = CodeTable::index(window);
  const unsigned b1 = table.bits(i1);
  const std::uint16_t w1 = table.word(i1, window);
  window <<= b1;
  const unsigned i2 = CodeTable::index(window);
  const std::uint16_t w2 = table.word(i2, window);
  std::memcpy(dst, &w0, 2);
  std::memcpy(dst + 2, &w1, 2);
  std::memcpy(dst + 4, &w2, 2);
  return b0 + b1 + table.bits(i2);
}

// Decodes, from bit `at` on, the codes that start before bit `end`, and
// leaves `at` on the first code start at or past `end`; returns how many
// words it wrote. Every window it reads starts before `end`: the caller
// keeps eight bytes of stream beyond that.
std::size_t decode_before(const CodeTable& table, const std::uint8_t* stream, std::size_t& at, std::size_t end,
                          std::uint8_t* dst) {
  const std::uint8_t* const first = dst;
  std::size_t pos = at;
  for (; pos + 60 <= end; dst += 6) pos += decode_three(table, window_at(stream, pos), dst);
  for (; pos < end; dst += 2) pos += decode_one(table, stream, pos, dst);
  at = pos;
  return static_cast<std::size_t>(dst - first) / 2;
}

// Long streams are decoded in blocks, each split into kSegments segments
// whose decodings run interleaved, so that their chains of one code's start
// depending on the previous code's length overlap. Only the first segment
// starts on a known code; the others start at their first nibble, on a
// guess, into scratch space. Since every code gives one word and a code
// start fixes every code after it, a guessed decoding is right from the
// first code start it shares with the true one: once the true decoding,
// carried on past the end of the previous segment, meets one of the
// segment's code starts, the segment's words from there on are the true
// ones and are copied in place. A segment that meets none within
// kSyncCodes of its codes is decoded again from the true position.
constexpr std::size_t kSegments = 4;
constexpr std::size_t kSyncCodes = 64;

class NibbleDecoder {
 public:
  NibbleDecoder(std::span<const std::uint8_t> stream, const std::uint8_t* table)
      : stream_(stream), table_(table), total_nibbles_(2 * stream.size()) {}

  // Decodes n_words codes into dst (2 x n_words bytes). False when the
  // stream ends inside a code.
  bool decode(std::uint8_t* dst, std::size_t n_words, const detail::NibbleStreamSplit& split) {
    std::size_t done = 0;
    if (n_words >= 3 && stream_.size() >= 8) {
      const auto table = std::make_unique<const CodeTable>(table_);  // 20 KB: kept off the stack
      done = decode_segments(*table, dst, n_words, split);
      done += decode_fast(*table, dst + 2 * done, n_words - done);
    }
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
  std::size_t decode_fast(const CodeTable& table, std::uint8_t* dst, std::size_t n_words) {
    constexpr std::size_t kCodesPerLoad = 3;
    // Locals, not members: the stores through dst could otherwise alias
    // them and force a reload per word.
    std::size_t done = 0;
    std::size_t at = 4 * pos_;
    const std::uint8_t* s = stream_.data();
    const std::size_t last_load = stream_.size() - 8;
    for (; done + kCodesPerLoad <= n_words && (at >> 3) <= last_load; done += kCodesPerLoad, dst += 6) {
      at += decode_three(table, window_at(s, at), dst);
    }
    pos_ = at / 4;
    return done;
  }

  // Whole blocks while the stream and the word count allow: each block
  // spans kSegments segments of the same even number of nibbles, with eight
  // bytes of stream beyond it, and holds at most as many codes as words
  // remain (a code takes two nibbles at least). Returns the words written.
  std::size_t decode_segments(const CodeTable& table, std::uint8_t* dst, std::size_t n_words,
                              const detail::NibbleStreamSplit& split) {
    const std::size_t last_end = 8 * (stream_.size() - 8);
    const std::size_t min_nibbles = std::max<std::size_t>(split.min_segment_nibbles, 2);
    const std::size_t max_nibbles = std::min(split.max_segment_nibbles, detail::kMaxSegmentNibbles);
    std::size_t at = 4 * pos_;
    std::size_t done = 0;
    std::unique_ptr<std::uint8_t[]> scratch;
    for (;;) {
      if (at >= last_end) break;
      std::size_t nibbles = std::min({max_nibbles, (n_words - done) * 2 / kSegments, (last_end - at) / 4 / kSegments});
      nibbles &= ~std::size_t{1};  // even: at most nibbles / 2 codes start in a segment
      if (nibbles < min_nibbles) break;
      if (!scratch) scratch = std::make_unique_for_overwrite<std::uint8_t[]>((kSegments - 1) * kScratchStride);
      decode_block(table, dst, done, at, 4 * nibbles, scratch.get());
    }
    pos_ = at / 4;
    return done;
  }

  static constexpr std::size_t kScratchStride = detail::kMaxSegmentNibbles;  // bytes: a word per two nibbles

  // One block from bit `at`, the start of the code of word `done`; moves
  // both on past the block.
  void decode_block(const CodeTable& table, std::uint8_t* dst, std::size_t& done, std::size_t& at, std::size_t span,
                    std::uint8_t* scratch) const {
    const std::uint8_t* s = stream_.data();
    const std::size_t start = at;
    std::array<std::size_t, kSegments> pos;
    std::array<std::uint8_t*, kSegments> out;
    for (std::size_t k = 0; k < kSegments; ++k) {
      pos[k] = start + k * span;
      out[k] = k == 0 ? dst + 2 * done : scratch + (k - 1) * kScratchStride;
    }
    auto end_of = [&](std::size_t k) { return start + (k + 1) * span; };

    // Three codes per segment per round, as long as every segment has 60
    // bits left before its end; all segments have written the same number
    // of words at every round.
    std::size_t lockstep = 0;
    for (;;) {
      std::size_t room = span;
      for (std::size_t k = 0; k < kSegments; ++k) room = std::min(room, end_of(k) - pos[k]);
      std::size_t rounds = room / 60;
      if (rounds == 0) break;
      lockstep_rounds(table, s, pos, out[0], scratch, lockstep, rounds, std::make_index_sequence<kSegments>{});
      lockstep += 3 * rounds;
    }
    std::array<std::size_t, kSegments> count;
    for (std::size_t k = 0; k < kSegments; ++k) {
      count[k] = lockstep + decode_before(table, s, pos[k], end_of(k), out[k] + 2 * lockstep);
    }

    // The first segment is true. Each next one is joined to the true
    // decoding at `at`, which stands on the first code start at or past the
    // segment's start.
    at = pos[0];
    done += count[0];
    for (std::size_t k = 1; k < kSegments; ++k) {
      const std::size_t end = end_of(k);
      std::size_t guess = start + k * span;  // a code start of the segment's own decoding
      std::size_t guessed = 0;               // its index there
      bool joined = false;
      while (at < end) {
        if (at == guess) {
          joined = true;
          break;
        }
        if (at < guess) {
          at += decode_one(table, s, at, dst + 2 * done);
          ++done;
        } else if (guessed < kSyncCodes) {
          guess += table.bits(CodeTable::index(window_at(s, guess)));
          ++guessed;
        } else {
          break;
        }
      }
      if (joined) {
        const std::size_t n = count[k] - guessed;
        std::memcpy(dst + 2 * done, out[k] + 2 * guessed, 2 * n);
        done += n;
        at = pos[k];
      } else {
        done += decode_before(table, s, at, end, dst + 2 * done);
      }
    }
  }

  // `rounds` rounds of three codes in each segment, from word `lockstep`
  // on. The segments' positions are locals, each its own register, and one
  // count, running up to zero, places the words of all of them: the
  // scratch segments lie a fixed stride apart.
  template <std::size_t... k>
  static void lockstep_rounds(const CodeTable& table, const std::uint8_t* s, std::array<std::size_t, kSegments>& pos,
                              std::uint8_t* first, std::uint8_t* scratch, std::size_t lockstep, std::size_t rounds,
                              std::index_sequence<k...>) {
    std::size_t p[] = {pos[k]...};
    const std::size_t to = 2 * lockstep + 6 * rounds;
    std::uint8_t* const first_to = first + to;
    std::uint8_t* const scratch_to = scratch + to;
    for (auto i = -static_cast<std::ptrdiff_t>(6 * rounds); i != 0; i += 6) {
      ((p[k] +=
        decode_three(table, window_at(s, p[k]), k == 0 ? first_to + i : scratch_to + (k - 1) * kScratchStride + i)),
       ...);
    }
    ((pos[k] = p[k]), ...);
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
  std::size_t pos_ = 0;  // in nibbles
};

bool has_compressed_magic(std::span<const std::uint8_t> payload) {
  return codec::ByteCursor(payload).matches_at(0, kCompressedCodeMagic);
}

}  // namespace

codec::Result<codec::ByteBuffer, Error> decompress_nibble_stream(std::span<const std::uint8_t> payload) {
  return detail::decompress_nibble_stream(payload, detail::kDefaultSplit);
}

codec::Result<codec::ByteBuffer, Error> detail::decompress_nibble_stream(std::span<const std::uint8_t> payload,
                                                                         const NibbleStreamSplit& split) {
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
  if (!decoder.decode(out.prepare(out_len), n_words, split)) return tl::unexpected(Error(NibbleStreamEnded{}));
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
