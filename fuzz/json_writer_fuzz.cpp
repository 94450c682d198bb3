// The JSON writer's table-driven numbers and block-wise escaping against a
// plain rendering: the input is written as a string value, as a key, and as
// integer arrays of every width (its bytes taken as little-endian values),
// nested as deep as its first byte says, and each text must be exactly what
// std::to_string and byte-by-byte escaping give.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz_support.hpp"
#include "json/writer.hpp"

namespace {

using zarv::json::Writer;

std::string plain_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string indent(std::size_t level) { return std::string(2 * level, ' '); }

template <class T>
void check_integers(std::span<const uint8_t> bytes, std::size_t depth) {
  std::vector<T> values(bytes.size() / sizeof(T));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));

  std::string inner = values.empty() ? "[]" : "[\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    inner += indent(depth + 1);
    inner += std::to_string(values[i]);
    inner += i + 1 < values.size() ? ",\n" : "\n";
  }
  if (!values.empty()) {
    inner += indent(depth);
    inner += ']';
  }
  std::string expected;
  for (std::size_t level = 0; level < depth; ++level) {
    expected += indent(level);
    expected += "[\n";
  }
  expected += indent(depth);
  expected += inner;
  for (std::size_t level = depth; level-- > 0;) {
    expected += '\n';
    expected += indent(level);
    expected += ']';
  }

  for (const bool bulk : {true, false}) {
    zarv::codec::ByteBuffer out;
    Writer w(out);
    for (std::size_t level = 0; level < depth; ++level) w.begin_array();
    if (bulk) {
      w.integer_array(std::span<const T>(values));
    } else {
      w.begin_array();
      for (const T v : values) {
        if constexpr (std::is_signed_v<T>) {
          w.int_value(v);
        } else {
          w.uint_value(v);
        }
      }
      w.end_array();
    }
    for (std::size_t level = 0; level < depth; ++level) w.end_array();
    require(out.text() == expected,
            bulk ? "integer array differs from the plain rendering" : "number value differs from the plain rendering");
  }
  for (const T v : values) {
    zarv::codec::ByteBuffer out;
    Writer w(out);
    w.begin_object();
    if constexpr (std::is_signed_v<T>) {
      w.integer_member(zarv::json::plain_key<"v">(), std::int64_t{v});
    } else {
      w.integer_member(zarv::json::plain_key<"v">(), std::uint64_t{v});
    }
    w.end_object();
    std::string member = "{\n  \"v\": ";
    member += std::to_string(v);
    member += "\n}";
    require(out.text() == member, "number member differs from the plain rendering");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string quoted = plain_quoted(text);
  {
    zarv::codec::ByteBuffer out;
    Writer(out).string_value(text);
    require(out.text() == quoted, "string differs from the plain escaping");
  }
  {
    zarv::codec::ByteBuffer out;
    Writer w(out);
    w.begin_object();
    w.key(text);
    w.null_value();
    w.end_object();
    require(out.text() == "{\n  " + quoted + ": null\n}", "key differs from the plain escaping");
  }

  const std::size_t depth = size > 0 ? data[0] % 24 : 0;
  const std::span<const uint8_t> bytes(data, size);
  check_integers<std::uint8_t>(bytes, depth);
  check_integers<std::int8_t>(bytes, depth);
  check_integers<std::uint16_t>(bytes, depth);
  check_integers<std::int16_t>(bytes, depth);
  check_integers<std::uint32_t>(bytes, depth);
  check_integers<std::int32_t>(bytes, depth);
  check_integers<std::uint64_t>(bytes, depth);
  check_integers<std::int64_t>(bytes, depth);
  return 0;
}
