#pragma once
// The writer's numbers and strings rendered the plain way (std::to_string,
// byte-by-byte escaping, literal indentation), beside the writer's own text
// for the same shapes: what the writer's table-driven and block-wise paths
// are compared with, by the tests and by a fuzz target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "json/writer.hpp"

namespace zarv::test {

// The JSON string for `text` built byte by byte from the escaping rules.
inline std::string plain_quoted(std::string_view text) {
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

inline std::string plain_indent(std::size_t level) { return std::string(2 * level, ' '); }

// `values` as an integer array nested in `depth` arrays.
template <class T>
std::string plain_nested_array(std::size_t depth, const std::vector<T>& values) {
  std::string inner = values.empty() ? "[]" : "[\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    inner += plain_indent(depth + 1);
    inner += std::to_string(values[i]);
    inner += i + 1 < values.size() ? ",\n" : "\n";
  }
  if (!values.empty()) {
    inner += plain_indent(depth);
    inner += ']';
  }
  std::string text;
  for (std::size_t level = 0; level < depth; ++level) {
    text += plain_indent(level);
    text += "[\n";
  }
  text += plain_indent(depth);
  text += inner;
  for (std::size_t level = depth; level-- > 0;) {
    text += '\n';
    text += plain_indent(level);
    text += ']';
  }
  return text;
}

// `values` as members "v" of one object.
template <class T>
std::string plain_members(const std::vector<T>& values) {
  std::string text = values.empty() ? "{}" : "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += "\n  \"v\": ";
    text += std::to_string(values[i]);
    text += i + 1 < values.size() ? "," : "\n}";
  }
  return text;
}

// The text `build` writes through a fresh writer.
template <class F>
std::string written(F&& build) {
  codec::ByteBuffer out;
  json::Writer w(out);
  build(w);
  return std::string(out.text());
}

// What the writer makes of the shape of plain_nested_array: the array in
// one integer_array call (bulk) or value by value.
template <class T>
std::string written_nested_array(std::size_t depth, const std::vector<T>& values, bool bulk) {
  codec::ByteBuffer out;
  json::Writer w(out);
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
  return std::string(out.text());
}

// What the writer makes of the shape of plain_members, one integer_member
// call a value.
template <class T>
std::string written_members(const std::vector<T>& values) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_object();
  for (const T v : values) {
    if constexpr (std::is_signed_v<T>) {
      w.integer_member(json::plain_key<"v">(), std::int64_t{v});
    } else {
      w.integer_member(json::plain_key<"v">(), std::uint64_t{v});
    }
  }
  w.end_object();
  return std::string(out.text());
}

}  // namespace zarv::test
