/*
 * Tests Writer, the streaming JSON emitter, through test::written, which runs a callback on a
 * Writer and returns the text it produced. Output is checked for exact layout, escaping of strings
 * and keys, and integer rendering. Bulk and one-step calls such as integer_array, uint_array, the
 * member writers and plain keys must match the same output built from single calls. Plain
 * renderings from the test support header serve as the reference for numbers and escaping across
 * widths, depths and byte offsets, and calls out of order must throw InternalFault.
 */
#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "codec/internal_fault.hpp"
#include "support/json_plain.hpp"

namespace zarv::json {
namespace {

using test::written;

// The first item of a container gets no comma, and an empty container closes on its own line as {}
// or [].
TEST(JsonWriter, NestsWithTwoSpacesOneItemPerLineAndNoTrailingNewline) {
  const std::string text = written([](Writer& w) {
    w.begin_object();
    w.key("a");
    w.uint_value(1);
    w.key("b");
    w.begin_array();
    w.int_value(-2);
    w.bool_value(true);
    w.null_value();
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.bool_value(false);
    w.end_array();
    w.key("c");
    w.begin_object();
    w.key("d");
    w.string_value("x");
    w.end_object();
    w.end_object();
  });
  EXPECT_EQ(text,
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    -2,\n"
            "    true,\n"
            "    null,\n"
            "    {},\n"
            "    [],\n"
            "    false\n"
            "  ],\n"
            "  \"c\": {\n"
            "    \"d\": \"x\"\n"
            "  }\n"
            "}");
}

TEST(JsonWriter, TopLevelValuesAndEmptyContainers) {
  EXPECT_EQ(written([](Writer& w) {
              w.begin_object();
              w.end_object();
            }),
            "{}");
  EXPECT_EQ(written([](Writer& w) {
              w.begin_array();
              w.end_array();
            }),
            "[]");
  EXPECT_EQ(written([](Writer& w) { w.uint_value(std::numeric_limits<std::uint64_t>::max()); }),
            "18446744073709551615");
  EXPECT_EQ(written([](Writer& w) { w.int_value(std::numeric_limits<std::int64_t>::min()); }), "-9223372036854775808");
  EXPECT_EQ(written([](Writer& w) { w.string_value(""); }), "\"\"");
  // Views with no data at all.
  EXPECT_EQ(written([](Writer& w) { w.string_value(std::string_view()); }), "\"\"");
  EXPECT_EQ(written([](Writer& w) {
              w.begin_object();
              // A default-constructed view has no data pointer; the key must still be written as
              // an empty quoted name.
              w.key(std::string_view());
              w.null_value();
              w.end_object();
            }),
            "{\n  \"\": null\n}");
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\"\\", "\"\\\"\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x0b\x1b", "\"\\u000b\\u001b\""},
      // Slash, DEL and non-ASCII text stay raw.
      {"a/b\x7f", "\"a/b\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](Writer& w) { w.string_value(c.in); }), c.out);
  }
  // Keys are escaped by the same rules as string values.
  EXPECT_EQ(written([](Writer& w) {
              w.begin_object();
              w.key("a\"b");
              w.uint_value(0);
              w.end_object();
            }),
            "{\n  \"a\\\"b\": 0\n}");
}

// The bulk path must produce exactly what element-by-element calls produce.
template <class T>
void expect_bulk_matches_elementwise(const std::vector<T>& values) {
  // The array sits at depth three, between a preceding key and a following member, so indentation,
  // the comma before the array and the comma after it are all compared.
  auto shape = [&](Writer& w, bool bulk) {
    w.begin_object();
    w.key("outer");
    w.begin_array();
    w.begin_object();
    w.key("values");
    if (bulk) {
      w.integer_array(std::span<const T>(values));
    } else {
      w.begin_array();
      for (T v : values) {
        if constexpr (std::is_signed_v<T>) {
          w.int_value(v);
        } else {
          w.uint_value(v);
        }
      }
      w.end_array();
    }
    w.key("after");
    w.uint_value(7);
    w.end_object();
    w.end_array();
    w.end_object();
  };
  EXPECT_EQ(written([&](Writer& w) { shape(w, true); }), written([&](Writer& w) { shape(w, false); }));
}

TEST(JsonWriter, IntegerArraysMatchElementwiseOutput) {
  expect_bulk_matches_elementwise<std::uint8_t>({});
  expect_bulk_matches_elementwise<std::uint8_t>({0, 9, 10, 99, 100, 255});
  expect_bulk_matches_elementwise<std::int16_t>({-32768, -1, 0, 32767});
  expect_bulk_matches_elementwise<std::uint64_t>({std::numeric_limits<std::uint64_t>::max(), 0});
  expect_bulk_matches_elementwise<std::int64_t>({std::numeric_limits<std::int64_t>::min()});
  // Longer than one internal block.
  std::vector<std::uint32_t> many(10000);
  // The product is truncated to 32 bits, scattering values over many digit counts across 10000
  // elements.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint32_t>(i * 2654435761u);
  expect_bulk_matches_elementwise(many);
}

template <class T>
void expect_numbers_match_plain_text(const std::vector<T>& values) {
  // Depths whose separators take the 16-byte, 32-byte and unbounded copies.
  for (const std::size_t depth : {0u, 1u, 6u, 7u, 15u, 16u, 40u}) {
    // The reference text comes from the plain renderer and is compared with both the bulk and the
    // one-by-one writers.
    const std::string expected = test::plain_nested_array(depth, values);
    EXPECT_EQ(test::written_nested_array(depth, values, true), expected) << "bulk, depth " << depth;
    EXPECT_EQ(test::written_nested_array(depth, values, false), expected) << "one by one, depth " << depth;
  }
  EXPECT_EQ(test::written_members(values), test::plain_members(values));
}

// Every 8-bit and 16-bit value, and the edges of the table-driven forms
// (one to three digits, up to six, beyond) in the wider types.
template <class T>
std::vector<T> edge_values() {
  std::vector<T> values;
  // Takes the powers of ten from 1 to 10^12, with each one's neighbours on both signs. For
  // uint8_t, p = 1000 gives 999, 1000 and 1001, all above 255 and so dropped. p = 1 adds 0 twice,
  // a repeat the checks allow.
  for (std::int64_t p = 1; p <= 1'000'000'000'000; p *= 10) {
    for (const std::int64_t v : {p - 1, p, p + 1, -p + 1, -p, -p - 1}) {
      // The upper bound is compared as unsigned, so the maximum of uint64_t is never cast to a
      // signed type; negative candidates are checked only against the lower bound.
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max())) {
        values.push_back(static_cast<T>(v));
      }
    }
  }
  values.push_back(std::numeric_limits<T>::min());
  values.push_back(std::numeric_limits<T>::max());
  return values;
}

template <class T>
std::vector<T> every_value() {
  std::vector<T> values;
  // The counter is 64-bit so that reaching the type's maximum does not wrap and loop forever; it
  // is only used for 8- and 16-bit types.
  for (std::int64_t v = std::numeric_limits<T>::min(); v <= std::numeric_limits<T>::max(); ++v) {
    values.push_back(static_cast<T>(v));
  }
  return values;
}

TEST(JsonWriter, NumbersMatchAPlainRendering) {
  expect_numbers_match_plain_text(every_value<std::uint8_t>());
  expect_numbers_match_plain_text(every_value<std::int8_t>());
  expect_numbers_match_plain_text(every_value<std::uint16_t>());
  expect_numbers_match_plain_text(every_value<std::int16_t>());
  expect_numbers_match_plain_text(edge_values<std::uint32_t>());
  expect_numbers_match_plain_text(edge_values<std::int32_t>());
  expect_numbers_match_plain_text(edge_values<std::uint64_t>());
  expect_numbers_match_plain_text(edge_values<std::int64_t>());
}

// Every byte value at every offset of strings that end within, at and past
// the writer's 16-byte blocks, as a string value and as a key, with a second
// special byte further on.
TEST(JsonWriter, EscapingMatchesAPlainRenderingAtEveryOffset) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned b = 0; b < 256; ++b) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(b);
        // A newline 17 bytes later lands in the following 16-byte block, so a second escape after
        // the first is also checked.
        if (at + 17 < length) text[at + 17] = '\n';
        const std::string quoted = test::plain_quoted(text);
        ASSERT_EQ(written([&](Writer& w) { w.string_value(text); }), quoted) << length << " " << at << " " << b;
        ASSERT_EQ(written([&](Writer& w) {
                    w.begin_object();
                    w.key(text);
                    w.null_value();
                    w.end_object();
                  }),
                  "{\n  " + quoted + ": null\n}")
            << length << " " << at << " " << b;
        ASSERT_EQ(written([&](Writer& w) {
                    w.begin_object();
                    // The one-step member writer must escape exactly as key plus value does.
                    w.string_member(plain_key<"k">(), text);
                    w.end_object();
                  }),
                  "{\n  \"k\": " + quoted + "\n}")
            << length << " " << at << " " << b;
      }
    }
  }
}

TEST(JsonWriter, PlainKeysReadLikeKeys) {
  using literals::operator""_key;
  // Within one fixed-size copy, at its edge, and beyond it.
  for (const bool plain : {true, false}) {
    EXPECT_EQ(written([&](Writer& w) {
                w.begin_object();
                if (plain) {
                  w.key("n"_key);
                  w.uint_value(1);
                  w.key(plain_key<"twenty_eight_bytes_of_name__">());
                  w.uint_value(2);
                  w.key("a_field_name_longer_than_one_fixed_copy"_key);
                } else {
                  w.key("n");
                  w.uint_value(1);
                  w.key("twenty_eight_bytes_of_name__");
                  w.uint_value(2);
                  w.key("a_field_name_longer_than_one_fixed_copy");
                }
                w.uint_value(3);
                w.end_object();
              }),
              "{\n  \"n\": 1,\n  \"twenty_eight_bytes_of_name__\": 2,\n"
              "  \"a_field_name_longer_than_one_fixed_copy\": 3\n}");
  }
}

// Members written in one step read exactly as a key and then its value, as
// an object's first member and later ones, at depths whose separators fit one
// fixed copy and at depths where they do not, and among keys and values
// written the other way.
TEST(JsonWriter, MembersReadLikeKeyAndValue) {
  using literals::operator""_key;
  // The same object is built either with member writers or with key then value, nested inside
  // depth arrays.
  const auto document = [](std::size_t depth, bool one_step) {
    return written([&](Writer& w) {
      for (std::size_t i = 0; i < depth; ++i) w.begin_array();
      w.begin_object();
      if (one_step) {
        w.bool_member("yes"_key, true);
        w.bool_member("no"_key, false);
        w.null_member("a_field_name_longer_than_one_fixed_copy"_key);
        w.string_member("text"_key, "tab\there");
        w.string_member("empty"_key, std::string_view());
        w.integer_member("low"_key, std::int64_t{-32768});
        w.integer_member("high"_key, std::uint64_t{4294967296});
      } else {
        w.key("yes");
        w.bool_value(true);
        w.key("no");
        w.bool_value(false);
        w.key("a_field_name_longer_than_one_fixed_copy");
        w.null_value();
        w.key("text");
        w.string_value("tab\there");
        w.key("empty");
        w.string_value("");
        w.key("low");
        w.int_value(-32768);
        w.key("high");
        w.uint_value(std::uint64_t{4294967296});
      }
      w.key("then"_key);
      w.begin_object();
      w.end_object();
      w.bool_member("last"_key, false);
      w.end_object();
      for (std::size_t i = 0; i < depth; ++i) w.end_array();
    });
  };
  for (const std::size_t depth : {0u, 1u, 14u, 15u, 16u, 40u}) {
    const std::string expected = document(depth, false);
    EXPECT_EQ(document(depth, true), expected) << depth;
    // Checks one known fragment, so that both paths cannot agree on wrong output.
    EXPECT_NE(expected.find("\"yes\": true,\n"), std::string::npos) << expected;
  }
}

TEST(JsonWriter, IntegerArrayAtTopLevel) {
  const std::vector<std::uint16_t> words{1, 65535};
  EXPECT_EQ(written([&](Writer& w) { w.uint_array(std::span<const std::uint16_t>(words)); }), "[\n  1,\n  65535\n]");
  // An empty span gives [] on one line, as an empty begin_array/end_array pair does.
  EXPECT_EQ(written([](Writer& w) { w.uint_array(std::span<const std::uint16_t>()); }), "[]");
}

TEST(JsonWriter, Base64ValueIsAQuotedString) {
  const std::uint8_t abc[] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(written([&](Writer& w) {
              w.begin_array();
              w.base64_value(abc);
              // An empty byte input gives an empty quoted string, not null.
              w.base64_value({});
              w.end_array();
            }),
            "[\n  \"QUJDRA==\",\n  \"\"\n]");
}

TEST(JsonWriter, MisuseIsAnInternalFault) {
  // Covered misuses: a key outside an object, a value where a key is due, the wrong closing call,
  // a key left without a value, and a close with nothing open.
  EXPECT_THROW(written([](Writer& w) { w.key("a"); }), InternalFault);
  EXPECT_THROW(written([](Writer& w) {
                 w.begin_object();
                 w.uint_value(1);
               }),
               InternalFault);
  EXPECT_THROW(written([](Writer& w) {
                 w.begin_object();
                 w.end_array();
               }),
               InternalFault);
  EXPECT_THROW(written([](Writer& w) {
                 w.begin_object();
                 w.key("a");
                 w.end_object();
               }),
               InternalFault);
  EXPECT_THROW(written([](Writer& w) { w.end_object(); }), InternalFault);
  // A member belongs in an object, and never where a key waits for its value.
  EXPECT_THROW(written([](Writer& w) {
                 w.begin_array();
                 w.bool_member(plain_key<"a">(), true);
               }),
               InternalFault);
  EXPECT_THROW(written([](Writer& w) {
                 w.begin_object();
                 w.key("a");
                 w.null_member(plain_key<"b">());
               }),
               InternalFault);
}

}  // namespace
}  // namespace zarv::json
