/*
 * Reads JSON a value at a time, driven by the caller. The caller opens containers with
 * begin_object or begin_array and walks them with next_key or next_element. Values come from typed
 * reads, and skip_value steps over whatever it meets. Each open level keeps its state in depth_,
 * first_ and object_. A key sets colon_pending_, and the next value_start consumes the colon. Only
 * the first failure is kept in error_, with its line and column; later calls see it and return
 * false. Strings without escapes come back as views into the text, and escaped ones are decoded
 * into scratch_.
 */
#include "json/reader.hpp"

#include "json/key_path.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zarv::json {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is not a hex digit, which parse_hex4 reports as an invalid escape;
// for example 'B' gives 11.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Steps over the plain bytes of a string from p: up to a quote, a backslash
// or a control character, or to within a block of `end`, where the caller
// goes on byte by byte. `high` notes whether a byte stepped over has its top
// bit set (the string then needs its UTF-8 checked). Long strings (Base64
// blocks of megabytes) make this the reader's hottest loop, so it takes
// sixteen bytes at a time where the vector unit allows, else eight, and
// sixty-four at a time with AVX2 once a string has run that far.
#if defined(__SSE2__)
// At most `blocks` blocks of sixteen.
const char* skip_plain_sse2(const char* p, const char* end, std::size_t blocks, bool& high) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  // Stops after `blocks` blocks or when fewer than sixteen bytes remain; those last bytes are left
  // for the caller's byte loop.
  for (; blocks > 0 && end - p >= 16; --blocks) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned v <= 0x1F exactly when min(v, 0x1F) is v.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
    // Each lane of `special` is 0xFF where the byte is a quote, a backslash or a control byte.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    // movemask packs each lane's top bit into bit k for byte k, so both masks index bytes of the
    // block.
    const auto specials = static_cast<unsigned>(_mm_movemask_epi8(special));
    const auto top_bits = static_cast<unsigned>(_mm_movemask_epi8(v));
    // specials & -specials keeps the lowest set bit, and one less masks the bytes before it:
    // specials 0b1000 gives 0b0111, so only bytes 0 to 2 count towards `high`, and countr_zero
    // stops at byte 3.
    if (specials != 0) {
      // Only the bytes before the first special byte were stepped over.
      high |= (top_bits & ((specials & -specials) - 1)) != 0;
      return p + std::countr_zero(specials);
    }
    // A block with no special byte was stepped over whole, so any top bit in it counts.
    high |= top_bits != 0;
    p += 16;
  }
  return p;
}

#if defined(__x86_64__) || defined(__i386__)
// Marks that the AVX2 loop is compiled in; whether the CPU has AVX2 is still checked at run time
// by has_avx2.
#define ZARV_READER_AVX2 1
// Stops before the first 64-byte block that holds a special byte, for the
// loop above to find it.
__attribute__((target("avx2"))) const char* skip_plain_blocks_avx2(const char* p, const char* end, bool& high) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i last_control = _mm256_set1_epi8(0x1F);
  // The bytes of every clean block are ORed here, and their top bits are read once after the loop
  // rather than once per block.
  __m256i top = _mm256_setzero_si256();
  for (; end - p >= 64; p += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i special_a =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, quote), _mm256_cmpeq_epi8(a, backslash)),
                        _mm256_cmpeq_epi8(_mm256_min_epu8(a, last_control), a));
    const __m256i special_b =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, quote), _mm256_cmpeq_epi8(b, backslash)),
                        _mm256_cmpeq_epi8(_mm256_min_epu8(b, last_control), b));
    const __m256i special = _mm256_or_si256(special_a, special_b);
    // testz is true only when `special` is all zero. A block with a special byte stops the loop
    // without advancing p, so the SSE2 loop rescans those 64 bytes and finds the exact byte.
    if (!_mm256_testz_si256(special, special)) break;
    top = _mm256_or_si256(top, _mm256_or_si256(a, b));
  }
  // Only blocks that were fully stepped over went into `top`, so the block that stopped the loop
  // does not set `high` here.
  high |= _mm256_movemask_epi8(top) != 0;
  return p;
}

bool has_avx2() {
  // A function-local static is initialised once, so the CPU is queried once per process;
  // __builtin_cpu_init readies the data that __builtin_cpu_supports reads.
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}
#endif
#endif

const char* skip_plain_run(const char* p, const char* end, bool& high) {
#if defined(__SSE2__)
  // Keys and names end within the first blocks; only longer runs are
  // worth the wider loop.
  constexpr std::size_t kShortBlocks = 4;
  const char* run = skip_plain_sse2(p, end, kShortBlocks, high);
  // Anything short of 64 bytes stepped over means a special byte was found, or fewer than sixteen
  // bytes are left; either way the wider loop has nothing to add.
  if (run != p + 16 * kShortBlocks) return run;
#if defined(ZARV_READER_AVX2)
  if (has_avx2()) run = skip_plain_blocks_avx2(run, end, high);
#endif
  // With no block limit, the SSE2 loop finishes what AVX2 left: the block that stopped it, or the
  // final stretch shorter than 64 bytes.
  return skip_plain_sse2(run, end, SIZE_MAX, high);
#else
  // Without SSE2, eight bytes are tested at a time as one 64-bit word.
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  // Non-zero exactly when some byte of v is zero; stray bits above a true zero byte do not change
  // that.
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // XOR with the quote repeated in every byte turns each quote byte into zero, so has_zero finds
    // it; the backslash test works the same way.
    const std::uint64_t quote = has_zero(w ^ (ones * '"'));
    const std::uint64_t backslash = has_zero(w ^ (ones * '\\'));
    // A byte below 0x20 borrows into its top bit when 0x20 is subtracted; the ~w term drops bytes
    // whose own top bit was already set.
    const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
    // A word with any special byte is left whole for the caller's byte loop to place exactly.
    if ((quote | backslash | control) != 0) break;
    high |= (w & highs) != 0;
    p += 8;
  }
  return p;
#endif
}

// Encodes a code point as UTF-8 in one to four bytes; for example U+00E9 gives 0xC3 0xA9. Callers
// pass at most 0x10FFFF, the largest value a surrogate pair yields.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Only a view is kept: the text must outlive the reader and every string view it hands out.
Reader::Reader(std::string_view text) : text_(text) {}

// ---- Failures ----

bool Reader::fail_at(std::size_t stop, std::string description) {
  // Only the first failure is recorded; later calls keep it and just report failure.
  if (error_) return false;
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* p = text_.data();
  const char* end = p + stop;
  // An empty text has no data pointer to search.
  while (p != end) {
    // memchr searches only [p, end), so newlines at or after `stop` are not counted.
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (nl == nullptr) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    line_start = static_cast<std::size_t>(p - text_.data());
  }
  error_ = JsonError{std::move(description), line, stop - line_start};
  return false;
}

bool Reader::fail_at(std::size_t stop, Syntax fault) { return fail_at(stop, std::string(messages::describe(fault))); }

// Counts the byte at pos_ as read, so the column points at it; at the end of the text the position
// is clamped to its size.
bool Reader::fail_peek(Syntax fault) { return fail_at(std::min(text_.size(), pos_ + 1), fault); }

bool Reader::fail_peek(std::string description) {
  return fail_at(std::min(text_.size(), pos_ + 1), std::move(description));
}

// Reports at pos_, which is just past the value or key already consumed.
bool Reader::fail(std::string description) { return fail_at(pos_, std::move(description)); }

bool Reader::fail_invalid_length(std::size_t length, std::string_view expected) {
  return fail(messages::invalid_length(length, expected));
}

bool Reader::fail_missing_field(std::string_view name) { return fail(messages::missing_field(name)); }

void Reader::record_unknown_key(std::string_view key, std::span<const std::string_view> known) {
  // unknown_keys_ must point to a list here. The entry keeps the position after the key, the key
  // itself, and the nearest known key, or "" when none is near.
  unknown_keys_->push_back({pos_, std::string(key), nearest_key(key, known)});
}

bool Reader::fail_duplicate_field(std::string_view name) { return fail(messages::duplicate_field(name)); }

// Float leaves the switch, so every path ends in a return.
std::string Reader::describe_found(const Number& n) const {
  switch (n.kind) {
    case NumberKind::Unsigned:
      return messages::found_integer(n.u);
    case NumberKind::Signed:
      return messages::found_integer(n.i);
    case NumberKind::Float:
      break;
  }
  return messages::found_float(n.f);
}

// An integer of the wrong range is a wrong value; a floating-point number
// where an integer belongs is a wrong type.
bool Reader::fail_number_type(const Number& n, std::string_view expected) {
  // Where an integer is expected, 1.5 fails as a wrong type, while 300 for a one-byte field fails
  // as a wrong value.
  if (n.kind == NumberKind::Float) return fail(messages::invalid_type(describe_found(n), expected));
  return fail(messages::invalid_value(describe_found(n), expected));
}

bool Reader::fail_invalid_type(std::string_view expected) {
  // A scalar is read first so that the message can name it, and the failure then points past it;
  // if reading it fails, that syntax failure is the one kept.
  unsigned char c;
  if (!value_start(c)) return false;
  std::string found;
  switch (c) {
    case 'n':
      ++pos_;
      if (!parse_ident("ull")) return false;
      found = messages::found_null();
      break;
    case 't':
      ++pos_;
      if (!parse_ident("rue")) return false;
      found = messages::found_bool(true);
      break;
    case 'f':
      ++pos_;
      if (!parse_ident("alse")) return false;
      found = messages::found_bool(false);
      break;
    case '"': {
      ++pos_;
      std::string_view s;
      if (!parse_string(s)) return false;
      found = messages::found_string(s);
      break;
    }
    // A container is recognised by looking at its bracket, which therefore
    // counts as read; the rest of the container is not examined.
    case '[':
      // fail_peek places the position just past the opening bracket.
      return fail_peek(messages::invalid_type(messages::found_sequence(), expected));
    case '{':
      return fail_peek(messages::invalid_type(messages::found_map(), expected));
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        found = describe_found(n);
        break;
      }
      return fail_peek(Syntax::ExpectedValue);
  }
  return fail(messages::invalid_type(found, expected));
}

// ---- Lexing helpers ----

void Reader::skip_whitespace() {
  pos_ = static_cast<std::size_t>(detail::skip_whitespace(text_.data() + pos_, text_.data() + text_.size()) -
                                  text_.data());
}

bool Reader::value_start(unsigned char& c) {
  if (error_) return false;
  // next_key sets colon_pending_ after a key, and the next value read consumes the colon, so a
  // caller reads a value straight after its key.
  if (colon_pending_) {
    colon_pending_ = false;
    skip_whitespace();
    if (at_end()) return fail_peek(Syntax::EofWhileObject);
    if (text_[pos_] != ':') return fail_peek(Syntax::ExpectedColon);
    ++pos_;
  }
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileValue);
  // The first byte is only peeked; each caller steps past it itself.
  c = byte_at(pos_);
  return true;
}

bool Reader::enter(char bracket) {
  // depth_ is kept below max_depth, since first_ and object_ are indexed by it; depth 0 is outside
  // every container.
  if (depth_ + 1 == max_depth) return fail_peek(Syntax::RecursionLimit);
  ++pos_;
  ++depth_;
  // No element has been read yet at this level, so the next next_key or next_element expects no
  // comma.
  first_[depth_] = true;
  object_[depth_] = bracket == '{';
  return true;
}

bool Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (at_end()) return fail_at(pos_, Syntax::EofWhileValue);
    const char c = text_[pos_++];
    // pos_ has already moved past the wrong byte, so the failure points just after it.
    if (c != expected) return fail_at(pos_, Syntax::ExpectedIdent);
  }
  return true;
}

template <Reader::Scan mode>
bool Reader::scan_number(Number& out) {
  // In Skip mode only the syntax is checked: the significand is not built and `out` is left
  // unwritten.
  constexpr bool read = mode == Scan::Read;
  // In Read mode, running out of text mid-number is an unexpected end of value; in Skip mode it is
  // an invalid number.
  constexpr Syntax missing_at_end = read ? Syntax::EofWhileValue : Syntax::InvalidNumber;
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (at_end()) return fail_at(pos_, missing_at_end);
  const unsigned char first = byte_at(pos_++);
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    // Only one leading zero.
    if (!at_end() && is_digit(byte_at(pos_))) return fail_peek(Syntax::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    if constexpr (read) significand = first - '0';
    while (!at_end() && is_digit(byte_at(pos_))) {
      if constexpr (read) {
        const unsigned d = byte_at(pos_) - unsigned{'0'};
        // Once the significand would pass 2^64-1, it stops growing but the digits are still
        // consumed; from_chars then parses the whole text as a double. 18446744073709551615 still
        // fits, and 18446744073709551616 does not.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        if (!overflow) significand = significand * 10 + d;
      }
      ++pos_;
    }
  } else {
    return fail_at(pos_, Syntax::InvalidNumber);
  }
  // Too many digits for 64 bits makes a floating-point value, as does a
  // fraction or an exponent.
  bool is_float = overflow;
  if (!at_end() && text_[pos_] == '.') {
    ++pos_;
    const std::size_t digits = pos_;
    while (!at_end() && is_digit(byte_at(pos_))) ++pos_;
    // A '.' must be followed by at least one digit: "1." fails.
    if (pos_ == digits) return fail_peek(at_end() ? missing_at_end : Syntax::InvalidNumber);
    is_float = true;
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (at_end()) return fail_at(pos_, missing_at_end);
    // After the 'e' and an optional sign, at least one digit must follow.
    if (!is_digit(byte_at(pos_++))) return fail_at(pos_, Syntax::InvalidNumber);
    while (!at_end() && is_digit(byte_at(pos_))) ++pos_;
    is_float = true;
  }
  // A skipped number has been fully checked by this point.
  if constexpr (!read) return true;
  if (!is_float) {
    if (!negative) {
      out.kind = NumberKind::Unsigned;
      out.u = significand;
      return true;
    }
    // 2^63 is the size of INT64_MIN, so "-9223372036854775808" maps straight to INT64_MIN;
    // negating 2^63 as int64_t would overflow.
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    if (significand != 0 && significand <= min_magnitude) {
      out.kind = NumberKind::Signed;
      out.i = significand == min_magnitude ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(significand);
      return true;
    }
    // "-0" and negatives beyond 64 bits are floating-point values.
  }
  out.kind = NumberKind::Float;
  const char* first_char = text_.data() + start;
  const char* last_char = text_.data() + pos_;
  // Parses the whole span, sign, fraction and exponent included, independent of the locale.
  const auto result = std::from_chars(first_char, last_char, out.f);
  if (result.ec == std::errc::result_out_of_range) {
    // Either too large (an error) or too small (rounds to zero). strtod
    // tells them apart; this is the rare path, so the copy does not matter.
    const std::string copy(first_char, last_char);
    out.f = std::strtod(copy.c_str(), nullptr);
  }
  // Too large a number comes back infinite and fails; one too small rounds towards zero and is
  // accepted.
  if (std::isinf(out.f)) return fail_at(pos_, Syntax::NumberOutOfRange);
  return true;
}

bool Reader::parse_hex4(std::uint16_t& out) {
  // With fewer than four bytes left, the position moves to the end so that the failure is reported
  // there.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_at(pos_, Syntax::EofWhileString);
  }
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_value(byte_at(pos_++));
    if (digit < 0) return fail_at(pos_, Syntax::InvalidEscape);
    // Four hex digits are taken most significant first: "00e9" gives 0xE9.
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Skipped strings are checked for their syntax only: escapes must be well
// formed, but what they encode is not looked at.
template <Reader::Scan mode>
bool Reader::scan_escape() {
  constexpr bool read = mode == Scan::Read;
  if (at_end()) return fail_at(pos_, Syntax::EofWhileString);
  char plain;
  switch (text_[pos_++]) {
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      std::uint16_t unit;
      if (!parse_hex4(unit)) return false;
      if constexpr (read) {
        // A trailing surrogate with no leading one before it fails here.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(pos_, Syntax::LoneLeadingSurrogate);
        if (unit < 0xD800 || unit > 0xDBFF) {
          append_utf8(scratch_, unit);
          return true;
        }
        // A leading surrogate must be followed by an escaped trailing one.
        if (at_end()) return fail_at(pos_, Syntax::EofWhileString);
        if (text_[pos_++] != '\\') return fail_at(pos_, Syntax::UnexpectedEndOfHexEscape);
        if (at_end()) return fail_at(pos_, Syntax::EofWhileString);
        if (text_[pos_++] != 'u') return fail_at(pos_, Syntax::UnexpectedEndOfHexEscape);
        std::uint16_t trail;
        if (!parse_hex4(trail)) return false;
        if (trail < 0xDC00 || trail > 0xDFFF) return fail_at(pos_, Syntax::LoneLeadingSurrogate);
        append_utf8(scratch_, 0x10000 + ((std::uint32_t{unit} - 0xD800) << 10) + (std::uint32_t{trail} - 0xDC00));
      }
      return true;
    }
    default:
      return fail_at(pos_, Syntax::InvalidEscape);
  }
  // A two-byte escape such as \n adds its single decoded byte.
  if constexpr (read) scratch_.push_back(plain);
  return true;
}

template <Reader::Scan mode>
bool Reader::scan_string(std::string_view& out) {
  constexpr bool read = mode == Scan::Read;
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  // Set when any byte stepped over is 0x80 or above; only such strings pay for the UTF-8 check.
  bool high = false;
  bool escaped = false;
  // Start of the plain bytes not yet copied into scratch_, which matters once the string has had
  // an escape.
  std::size_t run = start;
  for (;;) {
    pos_ = static_cast<std::size_t>(skip_plain_run(text_.data() + pos_, text_.data() + size, high) - text_.data());
    // Places the stop exactly, covering the bytes the block loops left behind.
    while (pos_ < size) {
      const unsigned char c = byte_at(pos_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      high |= c >= 0x80;
      ++pos_;
    }
    if (pos_ == size) return fail_at(pos_, Syntax::EofWhileString);
    const unsigned char c = byte_at(pos_++);
    if (c == '"') {
      if constexpr (read) {
        // An escaped string also needs its last plain run, the one before the closing quote,
        // copied in.
        if (escaped) scratch_.append(text_.data() + run, pos_ - 1 - run);
        // Without escapes the view points into the text; otherwise it points into scratch_ and
        // holds only until the next string with an escape is read.
        out = escaped ? std::string_view(scratch_) : text_.substr(start, pos_ - 1 - start);
        if (high && !is_valid_utf8(out)) return fail_at(pos_, Syntax::InvalidUnicode);
      }
      return true;
    }
    // A raw byte below 0x20 inside a string is a syntax failure.
    if (c != '\\') return fail_at(pos_, Syntax::ControlCharacter);
    if constexpr (read) {
      if (!escaped) {
        // scratch_ is cleared at the first escape only; after that it gathers the decoded string.
        scratch_.clear();
        escaped = true;
      }
      scratch_.append(text_.data() + run, pos_ - 1 - run);
    }
    if (!scan_escape<mode>()) return false;
    run = pos_;
  }
}

bool Reader::skip_string() {
  std::string_view unused;
  return scan_string<Scan::Skip>(unused);
}

// ---- Containers ----

bool Reader::begin_object(std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  // Any other value is read just far enough for the type failure to name it.
  if (c != '{') return fail_invalid_type(expected);
  return enter('{');
}

bool Reader::next_key(std::string_view& key) {
  if (error_) return false;
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileObject);
  unsigned char c = byte_at(pos_);
  // The closing brace ends the object. false means both "no more keys" and failure, which callers
  // tell apart with failed().
  if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  // The first key takes no comma; every later one needs one.
  if (first_[depth_]) {
    first_[depth_] = false;
  } else if (c == ',') {
    ++pos_;
    skip_whitespace();
    if (at_end()) return fail_peek(Syntax::EofWhileValue);
    c = byte_at(pos_);
  } else {
    return fail_peek(Syntax::ExpectedCommaOrBrace);
  }
  if (c == '"') {
    ++pos_;
    if (!parse_string(key)) return false;
    // The colon is left to the value read that follows.
    colon_pending_ = true;
    return true;
  }
  // A comma followed straight by '}' fails as a trailing comma.
  if (c == '}') return fail_peek(Syntax::TrailingComma);
  return fail_peek(Syntax::KeyMustBeString);
}

bool Reader::begin_array(std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != '[') return fail_invalid_type(expected);
  return enter('[');
}

bool Reader::next_element() {
  if (error_) return false;
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileList);
  const unsigned char c = byte_at(pos_);
  // The closing bracket ends the array; as with next_key, false is returned both at the end and on
  // failure.
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
    return true;
  }
  if (c != ',') return fail_peek(Syntax::ExpectedCommaOrBracket);
  ++pos_;
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileValue);
  // "[1,]" fails here rather than as a missing value.
  if (byte_at(pos_) == ']') return fail_peek(Syntax::TrailingComma);
  return true;
}

// For fixed-length arrays: called after `length` elements have been read, it expects the closing
// bracket next.
bool Reader::end_array(std::size_t length, std::string_view expected) {
  if (error_) return false;
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileList);
  const unsigned char c = byte_at(pos_);
  if (c == ']') {
    ++pos_;
    --depth_;
    return true;
  }
  // Any byte other than ']' or ',' after the last expected element fails.
  if (c != ',') return fail_peek(Syntax::TrailingCharacters);
  // Too many elements: the message names how many there are, so the rest
  // of the array is walked (and checked) to count them.
  std::size_t count = length;
  // The comma is still at pos_, and first_ is false by now, so next_element consumes it. For
  // [1,2,3] with length 2, count ends at 3.
  while (next_element()) {
    if (!skip_value()) return false;
    ++count;
  }
  // A syntax failure found while counting takes the place of the length failure.
  return !failed() && fail_invalid_length(count, expected);
}

// ---- Scalars ----

bool Reader::read_unsigned(std::uint64_t max, std::uint64_t& out, std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  // Negative values parse as Signed or Float, so they fail here too: -1 for an unsigned field is a
  // wrong value.
  if (n.kind != NumberKind::Unsigned || n.u > max) return fail_number_type(n, expected);
  out = n.u;
  return true;
}

bool Reader::read_signed(std::int64_t min, std::int64_t max, std::int64_t& out, std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  // Signed values are always negative, so only Unsigned ones need the check against `max`.
  if (n.kind == NumberKind::Unsigned && n.u <= static_cast<std::uint64_t>(max)) {
    out = static_cast<std::int64_t>(n.u);
    return true;
  }
  if (n.kind == NumberKind::Signed && n.i >= min) {
    out = n.i;
    return true;
  }
  return fail_number_type(n, expected);
}

bool Reader::peek_value(unsigned char& first) { return value_start(first); }

bool Reader::read_number(double& out, std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != '-' && !is_digit(c)) return fail_invalid_type(expected);
  Number n;
  if (!parse_number(n)) return false;
  // Integers are converted to double, which can round those above 2^53.
  out = n.kind == NumberKind::Unsigned ? static_cast<double>(n.u)
        : n.kind == NumberKind::Signed ? static_cast<double>(n.i)
                                       : n.f;
  return true;
}

bool Reader::read_bool(bool& out) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c == 't') {
    ++pos_;
    if (!parse_ident("rue")) return false;
    out = true;
    return true;
  }
  if (c == 'f') {
    ++pos_;
    if (!parse_ident("alse")) return false;
    out = false;
    return true;
  }
  return fail_invalid_type("a boolean");
}

bool Reader::read_string_view(std::string_view& out, std::string_view expected) {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != '"') return fail_invalid_type(expected);
  ++pos_;
  return parse_string(out);
}

bool Reader::read_string(std::string& out, std::string_view expected) {
  std::string_view view;
  if (!read_string_view(view, expected)) return false;
  out.assign(view);
  return true;
}

bool Reader::read_variant(std::span<const std::string_view> names, std::size_t& index) {
  unsigned char c;
  if (!value_start(c)) return false;
  // A name that is not listed fails with unknown_variant, and lookup returns false.
  auto lookup = [&](std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        index = i;
        return true;
      }
    }
    return fail(messages::unknown_variant(name, names));
  };
  std::string_view name;
  if (c == '"') {
    ++pos_;
    return parse_string(name) && lookup(name);
  }
  // Only a string or a one-member object can name a variant.
  if (c != '{') return fail_peek(Syntax::ExpectedValue);
  // The one-member object form {"Name": null}.
  if (!enter('{')) return false;
  skip_whitespace();
  if (at_end()) return fail_peek(Syntax::EofWhileValue);
  if (byte_at(pos_) != '"') return fail_invalid_type("variant identifier");
  ++pos_;
  if (!parse_string(name) || !lookup(name)) return false;
  // The colon after the name is consumed by value_start, just as for a key.
  colon_pending_ = true;
  unsigned char v;
  if (!value_start(v)) return false;
  if (v != 'n') return fail_invalid_type("unit");
  ++pos_;
  if (!parse_ident("ull")) return false;
  skip_whitespace();
  if (at_end()) return fail_at(pos_, Syntax::EofWhileObject);
  // The object form allows exactly one member, so a comma here fails too.
  if (byte_at(pos_) != '}') return fail_at(pos_, Syntax::ExpectedValue);
  ++pos_;
  --depth_;
  return true;
}

bool Reader::peek_null() {
  unsigned char c;
  // Nothing is consumed, apart from a pending colon and whitespace.
  return value_start(c) && c == 'n';
}

bool Reader::read_null() {
  unsigned char c;
  if (!value_start(c)) return false;
  if (c != 'n') return fail_invalid_type("unit");
  ++pos_;
  return parse_ident("ull");
}

bool Reader::skip_value() {
  unsigned char c;
  if (!value_start(c)) return false;
  // Walks without recursion: containers raise depth_, and the value ends when depth_ falls back to
  // `base`.
  const std::size_t base = depth_;
  for (;;) {
    bool opened = false;
    switch (c) {
      case 'n':
        ++pos_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        ++pos_;
        if (!skip_string()) return false;
        break;
      case '[':
      case '{':
        if (!enter(static_cast<char>(c))) return false;
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          Number unused;
          if (!scan_number<Scan::Skip>(unused)) return false;
          break;
        }
        return fail_peek(Syntax::ExpectedValue);
    }
    // Close every container that ends here, then step to the next value.
    for (;;) {
      if (depth_ == base) return true;
      skip_whitespace();
      const bool in_object = object_[depth_];
      if (at_end()) return fail_peek(in_object ? Syntax::EofWhileObject : Syntax::EofWhileList);
      const unsigned char b = byte_at(pos_);
      if (b == (in_object ? '}' : ']')) {
        ++pos_;
        --depth_;
        // A container just closed is a finished value itself, so what follows it needs a comma or
        // a closing bracket.
        opened = false;
        continue;
      }
      if (opened) break;
      if (b != ',') return fail_peek(in_object ? Syntax::ExpectedCommaOrBrace : Syntax::ExpectedCommaOrBracket);
      ++pos_;
      break;
    }
    // Inside an object, each value is preceded by its key and colon, which are checked and
    // skipped.
    if (object_[depth_]) {
      skip_whitespace();
      if (at_end()) return fail_peek(Syntax::EofWhileObject);
      if (byte_at(pos_) != '"') return fail_peek(Syntax::KeyMustBeString);
      ++pos_;
      if (!skip_string()) return false;
      skip_whitespace();
      if (at_end()) return fail_peek(Syntax::EofWhileObject);
      if (byte_at(pos_) != ':') return fail_peek(Syntax::ExpectedColon);
      ++pos_;
    }
    skip_whitespace();
    if (at_end()) return fail_peek(Syntax::EofWhileValue);
    c = byte_at(pos_);
  }
}

// Once the top-level value has been read, only whitespace may remain in the text.
bool Reader::finish() {
  if (error_) return false;
  skip_whitespace();
  if (!at_end()) return fail_peek(Syntax::TrailingCharacters);
  return true;
}

}  // namespace zarv::json
