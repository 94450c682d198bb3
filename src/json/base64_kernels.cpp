// Base64 with SSSE3 and AVX2. Encoding spreads each 3-byte group over four
// bytes with a shuffle, cuts out the four 6-bit values with two multiplies,
// and turns values into symbols by adding an offset chosen per range with
// a 16-entry lookup. Decoding classifies each symbol by its two nibbles
// (a byte is in the alphabet exactly when the classes of its high and low
// nibble share no bit), adds an offset chosen by the high nibble to get the
// value, and packs four values into three bytes with two multiply-adds.
//
// These are compiled for their instruction set through target attributes,
// so the rest of the library keeps the baseline and the choice is made at
// run time.
#include "json/base64_kernels.hpp"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARV_BASE64_X86 1
#else
#define ZARV_BASE64_X86 0
#endif

namespace zarv::json::base64_detail {

#if ZARV_BASE64_X86

namespace {

#define ZARV_SSSE3 __attribute__((target("ssse3")))
#define ZARV_AVX2 __attribute__((target("avx2")))

// Per 128-bit lane: the three bytes of group k (at 3k) to the four bytes
// at 4k as [s1 s0 s2 s1], so that each 16-bit half holds two of the
// symbols' bits in order.
#define ZARV_ENCODE_SPREAD 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10
// Symbol offsets: index 0 for values 26..51, 1..10 for 52..61 (digits),
// 11 for 62, 12 for 63, 13 for 0..25.
#define ZARV_ENCODE_OFFSETS                                                                                     \
  'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, \
      '+' - 62, '/' - 63, 'A', 0, 0
// Nibble classes: bit 0x10 marks high nibbles with no symbols at all (and
// is set for every low nibble), bits 1, 2, 4, 8 stand for high nibbles 2,
// 3, 4 or 6, 5 or 7; a low nibble's class holds the high nibbles that do
// not make a symbol with it.
#define ZARV_DECODE_LOW_CLASS \
  0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define ZARV_DECODE_HIGH_CLASS \
  0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
// Value minus symbol by high nibble; index 1 is "/", which shares high
// nibble 2 with "+".
#define ZARV_DECODE_OFFSETS 0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0
// Per lane: the three bytes at the bottom of each 32-bit group, highest
// first, to the front; the last four bytes are left zero.
#define ZARV_DECODE_GATHER 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

ZARV_SSSE3 inline __m128i encode_16(__m128i in) {
  in = _mm_shuffle_epi8(in, _mm_setr_epi8(ZARV_ENCODE_SPREAD));
  // First and third values: bits 10..15 of the low half and 6..11 of the
  // high half, brought down by a high multiply.
  const __m128i first_third =
      _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
  // Second and fourth: bits 4..9 of the low half and 0..5 of the high
  // half, brought up into the upper byte of each half.
  const __m128i second_fourth =
      _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
  const __m128i values = _mm_or_si128(first_third, second_fourth);
  __m128i index = _mm_subs_epu8(values, _mm_set1_epi8(51));
  index = _mm_or_si128(index, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
  return _mm_add_epi8(values, _mm_shuffle_epi8(_mm_setr_epi8(ZARV_ENCODE_OFFSETS), index));
}

ZARV_AVX2 inline __m256i encode_32(__m256i in) {
  in = _mm256_shuffle_epi8(in, _mm256_setr_epi8(ZARV_ENCODE_SPREAD, ZARV_ENCODE_SPREAD));
  const __m256i first_third =
      _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
  const __m256i second_fourth =
      _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
  const __m256i values = _mm256_or_si256(first_third, second_fourth);
  __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  index =
      _mm256_or_si256(index, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values), _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_setr_epi8(ZARV_ENCODE_OFFSETS, ZARV_ENCODE_OFFSETS);
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, index));
}

// Symbols to values; false when a byte is outside the alphabet.
ZARV_SSSE3 inline bool values_of_16(__m128i symbols, __m128i& values) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi32(symbols, 4), nibble);
  const __m128i low_class = _mm_shuffle_epi8(_mm_setr_epi8(ZARV_DECODE_LOW_CLASS), _mm_and_si128(symbols, nibble));
  const __m128i high_class = _mm_shuffle_epi8(_mm_setr_epi8(ZARV_DECODE_HIGH_CLASS), high);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(low_class, high_class), _mm_setzero_si128())) != 0xFFFF) {
    return false;
  }
  const __m128i is_slash = _mm_cmpeq_epi8(symbols, _mm_set1_epi8('/'));
  const __m128i offset = _mm_shuffle_epi8(_mm_setr_epi8(ZARV_DECODE_OFFSETS), _mm_add_epi8(high, is_slash));
  values = _mm_add_epi8(symbols, offset);
  return true;
}

// Four 6-bit values per 32-bit group to 24 bits, then three bytes each.
ZARV_SSSE3 inline __m128i pack_16(__m128i values) {
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
  return _mm_shuffle_epi8(groups, _mm_setr_epi8(ZARV_DECODE_GATHER));
}

ZARV_AVX2 inline bool values_of_32(__m256i symbols, __m256i& values) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(symbols, 4), nibble);
  const __m256i low_class = _mm256_shuffle_epi8(_mm256_setr_epi8(ZARV_DECODE_LOW_CLASS, ZARV_DECODE_LOW_CLASS),
                                                _mm256_and_si256(symbols, nibble));
  const __m256i high_class =
      _mm256_shuffle_epi8(_mm256_setr_epi8(ZARV_DECODE_HIGH_CLASS, ZARV_DECODE_HIGH_CLASS), high);
  if (!_mm256_testz_si256(low_class, high_class)) return false;
  const __m256i is_slash = _mm256_cmpeq_epi8(symbols, _mm256_set1_epi8('/'));
  const __m256i offset =
      _mm256_shuffle_epi8(_mm256_setr_epi8(ZARV_DECODE_OFFSETS, ZARV_DECODE_OFFSETS), _mm256_add_epi8(high, is_slash));
  values = _mm256_add_epi8(symbols, offset);
  return true;
}

ZARV_AVX2 inline __m256i pack_32(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i lanes = _mm256_shuffle_epi8(groups, _mm256_setr_epi8(ZARV_DECODE_GATHER, ZARV_DECODE_GATHER));
  // Twelve bytes from each lane, side by side.
  return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

ZARV_SSSE3 inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ZARV_SSSE3 inline void store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
ZARV_AVX2 inline __m256i load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZARV_AVX2 inline void store32(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

ZARV_SSSE3 std::size_t encode_blocks_ssse3(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  // Twelve bytes are encoded, sixteen are loaded.
  for (; i + 16 <= n; i += 12, out += 16) store16(out, encode_16(load16(in + i)));
  return i;
}

ZARV_AVX2 std::size_t encode_blocks_avx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  // Twelve bytes per lane, each lane loaded as sixteen.
  for (; i + 28 <= n; i += 24, out += 32) {
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(load16(in + i)), load16(in + i + 12), 1);
    store32(out, encode_32(both));
  }
  return i + encode_blocks_ssse3(in + i, n - i, out);
}

ZARV_SSSE3 std::size_t decode_blocks_ssse3(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  __m128i values;
  for (; i + 16 <= n && values_of_16(load16(in + i), values); i += 16, out += 12) {
    store16(out, pack_16(values));
  }
  return i;
}

ZARV_AVX2 std::size_t decode_blocks_avx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  __m256i values;
  for (; i + 32 <= n && values_of_32(load32(in + i), values); i += 32, out += 24) {
    store32(out, pack_32(values));
  }
  if (i + 32 <= n) return i;  // stopped at a fault, which the scalar loop names
  return i + decode_blocks_ssse3(in + i, n - i, out);
}

std::span<const Isa> supported_isas() {
  static const auto isas = [] {
    __builtin_cpu_init();
    struct List {
      std::array<Isa, 3> isas{Isa::Scalar};
      std::size_t count = 1;
    } list;
    if (__builtin_cpu_supports("ssse3")) list.isas[list.count++] = Isa::Ssse3;
    if (__builtin_cpu_supports("avx2")) list.isas[list.count++] = Isa::Avx2;
    return list;
  }();
  return {isas.isas.data(), isas.count};
}

#else

std::size_t encode_blocks_ssse3(const std::uint8_t*, std::size_t, std::uint8_t*) { return 0; }
std::size_t encode_blocks_avx2(const std::uint8_t*, std::size_t, std::uint8_t*) { return 0; }
std::size_t decode_blocks_ssse3(const std::uint8_t*, std::size_t, std::uint8_t*) { return 0; }
std::size_t decode_blocks_avx2(const std::uint8_t*, std::size_t, std::uint8_t*) { return 0; }

std::span<const Isa> supported_isas() {
  static constexpr Isa scalar_only[] = {Isa::Scalar};
  return scalar_only;
}

#endif

Isa best_isa() {
  static const Isa best = supported_isas().back();
  return best;
}

}  // namespace zarv::json::base64_detail
