#pragma once
// The pretty JSON writer shared by every document the library produces.
//
// Output style (fixed; hosts and tests compare bytes):
//   - two-space indentation, one member or array element per line;
//   - ": " between a key and its value;
//   - "{}" and "[]" for empty containers;
//   - no trailing newline;
//   - strings escape only \" \\ \b \t \n \f \r and, for the other bytes below
//     0x20, \u00xx with lower-case hex; everything else (valid UTF-8) is raw.
//
// Calls must nest properly: key() only directly inside an object, exactly one
// value after each key, end_*() matching begin_*(). A misuse is a bug in the
// caller and throws InternalFault; writing itself cannot fail (only
// std::bad_alloc can escape).
#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/byte_buffer.hpp"

namespace zarv::json {

// A key known when the program is built to need no escaping (a record's
// field name, a fixed member name). The check runs at compile time, so a
// name with a quote, a backslash or a control byte does not build; and the
// key is rendered then too, quotes and ": " included, into a constant that
// the writer copies in one fixed-size move. Made by plain_key<"name">() or
// "name"_key; a PlainKey is two words, passed in registers.
class PlainKey {
 public:
  // Every rendered key has at least this many readable bytes.
  static constexpr std::size_t kRenderedMin = 32;

  // `"name": `, followed by padding up to kRenderedMin bytes.
  const char* rendered() const { return rendered_; }
  std::size_t rendered_size() const { return rendered_size_; }

 private:
  template <std::size_t N>
  friend struct KeyName;
  constexpr PlainKey(const char* rendered, std::size_t size) : rendered_(rendered), rendered_size_(size) {}

  const char* rendered_;
  std::size_t rendered_size_;
};

// A key's name as a template argument.
template <std::size_t N>
struct KeyName {
  char text[N + 1] = {};

  consteval KeyName(std::string_view name) {
    if (name.size() != N) throw "the key name's length is part of its type";
    for (std::size_t i = 0; i < N; ++i) {
      const char c = name[i];
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) throw "a plain key needs no escaping";
      text[i] = c;
    }
  }
  consteval KeyName(const char (&name)[N + 1]) : KeyName(std::string_view(name, N)) {}

  static constexpr std::size_t kRenderedSize = N + 4;
  using Rendered = std::array<char, std::max(kRenderedSize, PlainKey::kRenderedMin)>;
  consteval Rendered render() const {
    Rendered out{};
    out[0] = '"';
    for (std::size_t i = 0; i < N; ++i) out[1 + i] = text[i];
    out[N + 1] = '"';
    out[N + 2] = ':';
    out[N + 3] = ' ';
    return out;
  }
  static constexpr PlainKey key(const char* rendered) { return PlainKey(rendered, kRenderedSize); }
};
template <std::size_t N>
KeyName(const char (&)[N]) -> KeyName<N - 1>;

template <KeyName name>
inline constexpr auto kRenderedKey = name.render();

template <KeyName name>
consteval PlainKey plain_key() {
  return decltype(name)::key(kRenderedKey<name>.data());
}

namespace literals {
// "name"_key: plain_key<"name">(). constexpr rather than consteval, which
// clang 14 fails to evaluate inside a generic lambda; the name is checked
// and rendered at compile time all the same, as the template argument.
template <KeyName name>
constexpr PlainKey operator""_key() {
  return plain_key<name>();
}
}  // namespace literals

namespace detail {

// The decimal text of 0 to 999, left-aligned in three bytes, and its length.
// Numbers in documents are mostly small (bytes, counts, coordinates), and a
// copy from this table costs no division and no branch on the width.
struct SmallDecimal {
  char text[3];
  std::uint8_t length;
};
inline constexpr std::uint32_t kSmallDecimalLimit = 1000;
// The same numbers as three digits with leading zeros ("007"), for the
// lower digits of larger numbers; the fourth byte is padding.
inline constexpr std::array<std::array<char, 4>, kSmallDecimalLimit> kThreeDigits = [] {
  std::array<std::array<char, 4>, kSmallDecimalLimit> table{};
  for (std::uint32_t v = 0; v < kSmallDecimalLimit; ++v) {
    table[v][0] = static_cast<char>('0' + v / 100);
    table[v][1] = static_cast<char>('0' + v / 10 % 10);
    table[v][2] = static_cast<char>('0' + v % 10);
  }
  return table;
}();
inline constexpr std::array<SmallDecimal, kSmallDecimalLimit> kSmallDecimals = [] {
  std::array<SmallDecimal, kSmallDecimalLimit> table{};
  for (std::uint32_t v = 0; v < kSmallDecimalLimit; ++v) {
    SmallDecimal& d = table[v];
    const std::uint8_t length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    std::uint32_t rest = v;
    for (std::uint8_t i = length; i > 0; --i) {
      d.text[i - 1] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    d.length = length;
  }
  return table;
}();

// Widest decimal form of T, sign included.
template <std::integral T>
inline constexpr std::size_t kDecimalMax = std::numeric_limits<T>::digits10 + 2;

// Numbers past the tables, out of line: they are rare in documents, and
// keeping them out leaves the common path small enough to inline into
// every member and array loop.
template <std::integral T>
[[gnu::noinline]] char* write_wide_decimal(char* p, T v) {
  return std::to_chars(p, p + kDecimalMax<T>, v).ptr;
}

// Writes the decimal form of v at p and returns its end. The caller has room
// for kDecimalMax<T> bytes, and at least four: table entries are copied as
// four bytes, the last of them past the number's end. Numbers below a
// million (every 16-bit value) take two table entries and no division
// loop.
template <std::integral T>
[[gnu::always_inline]] inline char* write_decimal(char* p, T v) {
  static_assert(kDecimalMax<T> >= sizeof(SmallDecimal));
  using U = std::make_unsigned_t<T>;
  if constexpr (std::is_signed_v<T>) {
    if (v < 0) {
      // Small negative numbers (-1 for "none" above all) take the table
      // too: the sign, then the magnitude, where the four-byte copy fits.
      if constexpr (kDecimalMax<T> >= 1 + sizeof(SmallDecimal)) {
        const auto magnitude = static_cast<U>(U{0} - static_cast<U>(v));
        if (magnitude < kSmallDecimalLimit) {
          *p = '-';
          const SmallDecimal& d = kSmallDecimals[magnitude];
          std::memcpy(p + 1, &d, sizeof d);
          return p + 1 + d.length;
        }
      }
      return write_wide_decimal(p, v);
    }
  }
  const auto u = static_cast<U>(v);
  if (u < kSmallDecimalLimit) {
    const SmallDecimal& d = kSmallDecimals[u];
    std::memcpy(p, &d, sizeof d);
    return p + d.length;
  }
  if (u < kSmallDecimalLimit * kSmallDecimalLimit) {
    // High part 1 to 999, then exactly three digits: at most six digits and
    // the padding byte, which fits kDecimalMax of every type that can hold
    // such a number.
    const SmallDecimal& high = kSmallDecimals[u / kSmallDecimalLimit];
    std::memcpy(p, &high, sizeof high);
    p += high.length;
    std::memcpy(p, kThreeDigits[u % kSmallDecimalLimit].data(), 4);
    return p + 3;
  }
  return write_wide_decimal(p, v);
}

}  // namespace detail

class ObjectRun;

class Writer {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit Writer(codec::ByteBuffer& out);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next object member; its value follows with one value call.
  void key(std::string_view name);
  void key(PlainKey name);
  // key(name) and then its value, in one step: the members records are made
  // of. Each is one reservation and one commit, inline, with the nesting
  // checked once.
  void integer_member(PlainKey name, std::uint64_t value) { write_integer_member(name, value); }
  void integer_member(PlainKey name, std::int64_t value) { write_integer_member(name, value); }
  void bool_member(PlainKey name, bool value) {
    std::uint8_t* p = begin_member(name, 5);
    // "true" with its terminator is five bytes, as "false" is; only the
    // text's own length is committed.
    std::memcpy(p, value ? "true" : "false", 5);
    out_.commit(static_cast<std::size_t>(p + (value ? 4 : 5) - out_.end()));
  }
  void null_member(PlainKey name) {
    std::uint8_t* p = begin_member(name, 4);
    std::memcpy(p, "null", 4);
    out_.commit(static_cast<std::size_t>(p + 4 - out_.end()));
  }
  void string_member(PlainKey name, std::string_view utf8);

  void uint_value(std::uint64_t value);
  void int_value(std::int64_t value);
  void bool_value(bool value);
  void null_value();
  void string_value(std::string_view utf8);
  // A string holding the standard Base64 form of `bytes` (with "=" padding),
  // written straight into the output.
  void base64_value(std::span<const std::uint8_t> bytes);

  // A whole array of integers, one element per line, in one pass: the fast
  // way to write word lists, tiles and byte lists.
  template <std::integral T>
  void integer_array(std::span<const T> values);
  template <std::unsigned_integral T>
  void uint_array(std::span<const T> values) {
    integer_array(values);
  }

  // Nesting depth of the container being written (0 at top level).
  std::size_t depth() const { return stack_.size(); }

 private:
  // Writes whole objects of a known shape through the same state.
  friend class ObjectRun;

  // Longest separator + indentation written before a value at the current
  // depth: ",\n" and two spaces per level.
  // At least kShortCopy + 1, so that the prefix goes in one fixed-size move.
  std::size_t prefix_capacity() const { return std::max<std::size_t>(2 + 2 * stack_.size(), kShortCopy + 1); }
  // Writes the separator and indentation that precede a value at p and
  // returns the end. The caller prepared prefix_capacity() bytes.
  std::uint8_t* write_value_prefix(std::uint8_t* p);
  void check_value_allowed();
  void open(char bracket);
  void close(char bracket);
  // Writes the separator and indentation before a key, the key's opening
  // quote and `name` copied as it stands, with room prepared for `extra`
  // more bytes, and returns where the key's text ends.
  std::uint8_t* write_plain_key(std::string_view name, std::size_t extra);
  [[noreturn]] static void key_outside_object();
  // Writes the separator and indentation before a member and its rendered
  // key, with room prepared for `value_room` more bytes, and returns where
  // the value goes. Nothing is committed yet.
  std::uint8_t* begin_member(PlainKey name, std::size_t value_room) {
    if (!in_object_ || after_key_) key_outside_object();
    const std::size_t size = name.rendered_size();
    std::uint8_t* p = out_.prepare(prefix_capacity() + std::max(size, kShortCopy) + value_room);
    // ",\n" and the indentation; the object's first member has no comma.
    const std::size_t skip = first_ ? 1 : 0;
    const std::size_t len = 2 + 2 * stack_.size() - skip;
    copy_short(p, indent_.data() + skip, len);
    first_ = false;
    p += len;
    copy_short(p, name.rendered(), size);
    return p + size;
  }
  template <class T>
  void write_integer_member(PlainKey name, T value) {
    char* p = reinterpret_cast<char*>(begin_member(name, detail::kDecimalMax<T>));
    p = detail::write_decimal(p, value);
    out_.commit(static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(p) - out_.end()));
  }
  void end_key(std::uint8_t* p);
  // Copies len bytes, as one fixed move of kShortCopy bytes when they fit
  // (indentation, keys): the source has kShortCopy readable bytes and the
  // destination that much room.
  static constexpr std::size_t kShortCopy = 32;
  static_assert(kShortCopy <= PlainKey::kRenderedMin);
  static void copy_short(std::uint8_t* to, const char* from, std::size_t len) {
    if (len <= kShortCopy) {
      std::memcpy(to, from, kShortCopy);
    } else {
      std::memcpy(to, from, len);
    }
  }
  void write_escaped(std::string_view text);
  // Writes `utf8` quoted from p, which is prepared (not committed) with room
  // for its first `plain` bytes, which need no escape, and both quotes; and
  // commits everything written from the output's end.
  void write_quoted(std::uint8_t* p, std::string_view utf8, std::size_t plain);
  void ensure_indent(std::size_t depth);

  codec::ByteBuffer& out_;
  // '{' or '[' per open container.
  std::vector<char> stack_;
  // ",\n" then spaces; grown as nesting deepens, so a prefix of any depth is
  // one memcpy from here.
  std::string indent_;
  bool first_ = true;       // the innermost container has no element yet
  bool after_key_ = false;  // a key was written and waits for its value
  bool in_object_ = false;  // the innermost container is an object
};

template <std::integral T>
void Writer::integer_array(std::span<const T> values) {
  static_assert(!std::same_as<T, bool>, "booleans are not integers in JSON");
  check_value_allowed();
  // Opening bracket with its own prefix.
  std::uint8_t* p = out_.prepare(prefix_capacity() + 2);
  p = write_value_prefix(p);
  if (values.empty()) {
    p[0] = '[';
    p[1] = ']';
    out_.commit(static_cast<std::size_t>(p + 2 - out_.end()));
    return;
  }
  *p++ = '[';
  out_.commit(static_cast<std::size_t>(p - out_.end()));

  const std::size_t inner = stack_.size() + 1;
  ensure_indent(inner);
  // Separator ",\n" plus indentation; the first element skips the comma.
  const std::size_t sep_len = 2 + 2 * inner;
  const char* sep = indent_.data();
  constexpr std::size_t digits_max = detail::kDecimalMax<T>;
  // Elements are written in blocks so that one prepare() covers many.
  constexpr std::size_t block = 4096;
  const std::size_t per_element = std::max<std::size_t>(sep_len, 32) + digits_max;
  std::size_t i = 0;
  bool first = true;
  while (i < values.size()) {
    const std::size_t n = std::min(block, values.size() - i);
    std::uint8_t* const start = out_.prepare(n * per_element);
    char* q = reinterpret_cast<char*>(start);
    const T* v = values.data() + i;
    std::size_t k = 0;
    if (first) {
      std::memcpy(q, sep + 1, sep_len - 1);
      q += sep_len - 1;
      q = detail::write_decimal(q, v[0]);
      k = 1;
      first = false;
    }
    // A fixed-size copy compiles to one or two moves; the bytes past the
    // separator are overwritten by the digits or lie beyond what is
    // committed.
    if (sep_len <= 16) {
      for (; k < n; ++k) {
        std::memcpy(q, sep, 16);
        q = detail::write_decimal(q + sep_len, v[k]);
      }
    } else if (sep_len <= 32) {
      for (; k < n; ++k) {
        std::memcpy(q, sep, 32);
        q = detail::write_decimal(q + sep_len, v[k]);
      }
    } else {
      for (; k < n; ++k) {
        std::memcpy(q, sep, sep_len);
        q = detail::write_decimal(q + sep_len, v[k]);
      }
    }
    out_.commit(static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(q) - start));
    i += n;
  }
  // Closing line at the enclosing depth.
  const std::size_t close_len = 1 + 2 * stack_.size();
  p = out_.prepare(std::max(close_len, kShortCopy) + 1);
  copy_short(p, indent_.data() + 1, close_len);
  p[close_len] = ']';
  out_.commit(close_len + 1);
}

}  // namespace zarv::json
