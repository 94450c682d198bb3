#include "json/writer.hpp"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/internal_fault.hpp"
#include "json/base64.hpp"

namespace zarv::json {

namespace {

// Bytes that cannot appear raw inside a JSON string: the quote, the
// backslash and everything below 0x20.
constexpr std::array<bool, 256> make_needs_escape() {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}
constexpr std::array<bool, 256> needs_escape = make_needs_escape();

// How many bytes from the start of s need no escape: the length of the run
// that can be copied as it stands. Sixteen bytes are tested at a time where
// the vector unit allows; text is mostly plain, so the run is usually all of
// it.
std::size_t plain_run_length(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Unsigned v <= 0x1F exactly when min(v, 0x1F) is v.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    const auto specials = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (specials != 0) return i + static_cast<std::size_t>(std::countr_zero(specials));
  }
#endif
  while (i < n && !needs_escape[s[i]]) ++i;
  return i;
}

// The escape of one byte for which needs_escape holds; returns its length.
std::size_t escape_byte(unsigned char c, char* out) {
  static constexpr char hex[] = "0123456789abcdef";
  out[0] = '\\';
  switch (c) {
    case '"':
      out[1] = '"';
      return 2;
    case '\\':
      out[1] = '\\';
      return 2;
    case '\b':
      out[1] = 'b';
      return 2;
    case '\t':
      out[1] = 't';
      return 2;
    case '\n':
      out[1] = 'n';
      return 2;
    case '\f':
      out[1] = 'f';
      return 2;
    case '\r':
      out[1] = 'r';
      return 2;
    default:
      out[1] = 'u';
      out[2] = '0';
      out[3] = '0';
      out[4] = hex[c >> 4];
      out[5] = hex[c & 15];
      return 6;
  }
}

}  // namespace

Writer::Writer(codec::ByteBuffer& out) : out_(out) { ensure_indent(8); }

void Writer::ensure_indent(std::size_t depth) {
  // A little slack beyond the deepest level keeps this off the common path.
  const std::size_t needed = 2 + 2 * depth;
  if (indent_.size() >= needed) return;
  // At least 48 bytes: separators and indentation are copied in fixed 32-byte
  // moves, from offset 0 or 1.
  indent_.assign(std::max<std::size_t>(needed + 16, 48), ' ');
  indent_[0] = ',';
  indent_[1] = '\n';
}

void Writer::check_value_allowed() {
  if (in_object_ && !after_key_) throw InternalFault("json writer: value inside an object without a key");
}

std::uint8_t* Writer::write_value_prefix(std::uint8_t* p) {
  if (after_key_) {
    after_key_ = false;
    return p;
  }
  if (stack_.empty()) return p;
  const std::size_t len = 1 + 2 * stack_.size();
  const char* src = indent_.data() + 1;
  if (!first_) {
    *p++ = ',';
  }
  first_ = false;
  copy_short(p, src, len);
  return p + len;
}

void Writer::open(char bracket) {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + 1);
  std::uint8_t* p = write_value_prefix(start);
  *p++ = static_cast<std::uint8_t>(bracket);
  out_.commit(static_cast<std::size_t>(p - start));
  stack_.push_back(bracket);
  ensure_indent(stack_.size() + 1);
  first_ = true;
  in_object_ = bracket == '{';
}

void Writer::close(char bracket) {
  const char opening = bracket == '}' ? '{' : '[';
  if (stack_.empty() || stack_.back() != opening) throw InternalFault("json writer: unbalanced container");
  if (after_key_) throw InternalFault("json writer: key without a value");
  stack_.pop_back();
  if (first_) {
    // Nothing was written inside: "{}" or "[]".
    out_.push_back(static_cast<std::uint8_t>(bracket));
  } else {
    const std::size_t len = 1 + 2 * stack_.size();
    std::uint8_t* p = out_.prepare(std::max(len, kShortCopy) + 1);
    copy_short(p, indent_.data() + 1, len);
    p[len] = static_cast<std::uint8_t>(bracket);
    out_.commit(len + 1);
  }
  // The closed container was an element of its parent, so the parent is not
  // empty any more.
  first_ = false;
  in_object_ = !stack_.empty() && stack_.back() == '{';
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

std::uint8_t* Writer::write_plain_key(std::string_view name, std::size_t extra) {
  if (!in_object_ || after_key_) key_outside_object();
  std::uint8_t* p = write_value_prefix(out_.prepare(prefix_capacity() + 1 + name.size() + extra));
  *p++ = '"';
  // An empty view may have no data at all, which memcpy must not be given.
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  return p + name.size();
}

void Writer::end_key(std::uint8_t* p) {
  std::memcpy(p, "\": ", 3);
  out_.commit(static_cast<std::size_t>(p + 3 - out_.end()));
  after_key_ = true;
}

void Writer::key(PlainKey name) {
  out_.commit(static_cast<std::size_t>(begin_member(name, 0) - out_.end()));
  after_key_ = true;
}

void Writer::key_outside_object() { throw InternalFault("json writer: key outside an object"); }

void Writer::string_member(PlainKey name, std::string_view utf8) {
  const std::size_t plain = plain_run_length(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
  write_quoted(begin_member(name, 2 + plain), utf8, plain);
}

void Writer::key(std::string_view name) {
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  if (plain_run_length(s, name.size()) == name.size()) {
    end_key(write_plain_key(name, 3));
    return;
  }
  std::uint8_t* p = write_plain_key({}, 0);
  out_.commit(static_cast<std::size_t>(p - out_.end()));
  write_escaped(name);
  out_.append(std::string_view("\": "));
  after_key_ = true;
}

void Writer::uint_value(std::uint64_t value) {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + detail::kDecimalMax<std::uint64_t>);
  char* p = reinterpret_cast<char*>(write_value_prefix(start));
  p = detail::write_decimal(p, value);
  out_.commit(static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(p) - start));
}

void Writer::int_value(std::int64_t value) {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + detail::kDecimalMax<std::int64_t>);
  char* p = reinterpret_cast<char*>(write_value_prefix(start));
  p = detail::write_decimal(p, value);
  out_.commit(static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(p) - start));
}

void Writer::bool_value(bool value) {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + 5);
  std::uint8_t* p = write_value_prefix(start);
  const std::string_view text = value ? "true" : "false";
  std::memcpy(p, text.data(), text.size());
  out_.commit(static_cast<std::size_t>(p - start) + text.size());
}

void Writer::null_value() {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + 4);
  std::uint8_t* p = write_value_prefix(start);
  std::memcpy(p, "null", 4);
  out_.commit(static_cast<std::size_t>(p - start) + 4);
}

void Writer::string_value(std::string_view utf8) {
  check_value_allowed();
  const std::size_t plain = plain_run_length(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
  write_quoted(write_value_prefix(out_.prepare(prefix_capacity() + 2 + plain)), utf8, plain);
}

void Writer::write_quoted(std::uint8_t* p, std::string_view utf8, std::size_t plain) {
  // The plain run goes out with what precedes it and the quotes in one
  // piece; the rest, if any, from its first byte needing an escape.
  *p++ = '"';
  if (plain != 0) std::memcpy(p, utf8.data(), plain);
  p += plain;
  if (plain == utf8.size()) {
    *p++ = '"';
    out_.commit(static_cast<std::size_t>(p - out_.end()));
    return;
  }
  out_.commit(static_cast<std::size_t>(p - out_.end()));
  write_escaped(utf8.substr(plain));
  out_.push_back('"');
}

void Writer::base64_value(std::span<const std::uint8_t> bytes) {
  check_value_allowed();
  std::uint8_t* start = out_.prepare(prefix_capacity() + 1);
  std::uint8_t* p = write_value_prefix(start);
  *p++ = '"';
  out_.commit(static_cast<std::size_t>(p - start));
  base64_encode_to(out_, bytes);
  out_.push_back('"');
}

void Writer::write_escaped(std::string_view text) {
  // Copy runs of plain bytes in one piece; most strings have no escape at all.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (;;) {
    const std::size_t run = plain_run_length(s + i, n - i);
    out_.append(s + i, run);
    i += run;
    if (i == n) return;
    char escaped[6];
    out_.append(escaped, escape_byte(s[i], escaped));
    ++i;
  }
}

}  // namespace zarv::json
