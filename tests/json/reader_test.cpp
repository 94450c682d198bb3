/*
 * Checks the JSON reader's error messages and what it accepts, for documents skipped without a
 * schema and for values read against a type through from_json. It also covers escape and surrogate
 * decoding, strings whose special bytes fall at every block offset, the nesting limit and the pull
 * interface driven by hand. skip_message and typed_message reduce a read to one string, empty on
 * success and otherwise the error message, so each table compares exactly one string per input.
 * Columns count the bytes taken from the current line when the reader stopped, the offending byte
 * included.
 */
#include "json/reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/record_json.hpp"

namespace zarv::json {
namespace {

// One input with the exact message it must produce; an empty message means the input must be
// accepted.
struct Case {
  std::string input;
  std::string message;  // empty: accepted
};

// Reads any document, checking it without a schema (the way unknown members
// are read).
std::string skip_message(std::string_view text) {
  Reader r(text);
  // finish is what refuses anything left after the value, so "1 2" fails there with trailing
  // characters at column 3.
  if (r.skip_value() && r.finish()) return "";
  return r.error().message();
}

template <class T>
std::string typed_message(std::string_view text) {
  // Typed reads go through from_json, which applies the number-range and type checks that skipping
  // leaves out.
  auto value = from_json<T>(text);
  return value ? "" : value.error().message();
}

TEST(JsonReaderSyntax, ReportsWhereTheReaderStopped) {
  // Column 0 means nothing has been read on that line yet, as for the empty input; "x" is refused
  // at column 1 because the x itself has been taken.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"fals3", "expected ident at line 1 column 5"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"a", "expected value at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12x4\"", "invalid escape at line 1 column 6"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // The control character is consumed, so a raw line break ends on the next line.
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
      {"{\r\n\t\"a\": [1,\n 2  ,\n3 4]}", "expected `,` or `]` at line 4 column 3"},
      // Accepted documents.
      {" {\"a\": [1, -2.5e-3, \"\\u00e9\\ud83d\\ude00\", true, false, null, {}, []]} ", ""},
      {"\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", ""},
      {"1e400", ""},
      {"-0", ""},
  };
  // skip_message runs the whole text, so the column also shows how far the reader got before
  // stopping.
  for (const Case& c : cases) {
    EXPECT_EQ(skip_message(c.input), c.message) << "input: " << c.input;
  }
}

// Values read against a type see a few faults differently from skipped ones
// (a trailing comma is named as such; a number's value must exist).
TEST(JsonReaderSyntax, TypedReadsNameTrailingCommasAndNumberFaults) {
  // Every input is read as std::vector<std::uint16_t>: 1e400 overflows and is out of range, while
  // 1e-400 becomes 0.0 and is then refused as not a u16.
  const Case cases[] = {
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[-", "EOF while parsing a value at line 1 column 2"},
      {"[1.", "EOF while parsing a value at line 1 column 3"},
      {"[1e", "EOF while parsing a value at line 1 column 3"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[1e-400]", "invalid type: floating point `0.0`, expected u16 at line 1 column 7"},
      {"[1,2] ,", "trailing characters at line 1 column 7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typed_message<std::vector<std::uint16_t>>(c.input), c.message) << "input: " << c.input;
  }
  // Skipping names a trailing comma by what it expected next, a value or a key, and not as a
  // trailing comma.
  EXPECT_EQ(skip_message("[1,]"), "expected value at line 1 column 4");
  EXPECT_EQ(skip_message("{\"a\":1,}"), "key must be a string at line 1 column 8");
  EXPECT_EQ(skip_message("[-]"), "invalid number at line 1 column 3");
  // For "[1." a skipped read reports an invalid number, where the typed read above reports EOF at
  // the same column.
  EXPECT_EQ(skip_message("[1."), "invalid number at line 1 column 3");
}

TEST(JsonReaderSyntax, EscapesAndSurrogatesDecode) {
  struct StringCase {
    std::string input;
    std::string value_or_message;
    bool ok;
  };
  // Each case holds either the decoded UTF-8 value or, when ok is false, the full error message.
  const StringCase cases[] = {
      {"\"a\\\"b\\\\c\\/d\"", "a\"b\\c/d", true},
      {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t", true},
      {"\"\\u0041\\u00e9\\u20AC\"", "A\xc3\xa9\xe2\x82\xac", true},
      {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80", true},
      {"\"\\u0000\"", std::string(1, '\0'), true},
      {"\"caf\xc3\xa9\"", "caf\xc3\xa9", true},
      {"\"\\ude00\"", "lone leading surrogate in hex escape at line 1 column 7", false},
      {"\"\\ud83dx\"", "unexpected end of hex escape at line 1 column 8", false},
      {"\"\\ud83d\\n\"", "unexpected end of hex escape at line 1 column 9", false},
      {"\"\\ud83d\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13", false},
      {"\"\\ud83d", "EOF while parsing a string at line 1 column 7", false},
      {"\"\\ud83d\\u12", "EOF while parsing a string at line 1 column 11", false},
      // Bytes that are not UTF-8 (a host may pass anything).
      {"\"a\xff\"", "invalid unicode code point at line 1 column 4", false},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5", false},
      {"\"\xc3\\u0041\"", "invalid unicode code point at line 1 column 9", false},
  };
  // A surrogate pair decodes to one four-byte UTF-8 character; a high surrogate followed by
  // anything but a low-surrogate escape is refused at the point the reader stopped.
  for (const StringCase& c : cases) {
    auto value = from_json<std::string>(c.input);
    if (c.ok) {
      ASSERT_TRUE(value) << c.input << ": " << value.error().message();
      EXPECT_EQ(*value, c.value_or_message);
    } else {
      ASSERT_FALSE(value) << c.input;
      EXPECT_EQ(value.error().message(), c.value_or_message);
    }
  }
  // Skipped strings check the escape syntax but not what it encodes.
  EXPECT_EQ(skip_message("\"\\ude00\""), "");
}

// Plain runs are stepped over a block of bytes at a time; whatever block
// boundary an escape, a control character or a non-ASCII byte falls on, the
// string reads as it does byte by byte.
TEST(JsonReaderSyntax, StringsReadTheSameAtEveryBlockOffset) {
  struct Special {
    std::string raw;      // as it stands in the JSON text
    std::string decoded;  // empty: refused, with `message`
    std::string message;  // the description of the fault when refused
  };
  // A refused special has an empty decoded string, so decoded.empty() is what picks the refusal
  // branch below.
  const Special specials[] = {
      {"\\n", "\n", ""},
      {"\xc3\xa9", "\xc3\xa9", ""},
      {"\xff", "", "invalid unicode code point"},
      // A byte that is not UTF-8 just before an escape, in the same block.
      {"\xff\\n", "", "invalid unicode code point"},
      {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
  };
  for (const Special& special : specials) {
    // Past the first 64 bytes the reader steps 64 at a time.
    for (std::size_t before = 0; before < 200; ++before) {
      const std::string plain_before(before, 'a');
      // The plain bytes always add up to 201, so only the special's position changes from one text
      // to the next.
      const std::string plain_after(201 - before, 'b');
      const std::string text = "\"" + plain_before + special.raw + plain_after + "\"";
      auto value = from_json<std::string>(text);
      if (!special.decoded.empty()) {
        ASSERT_TRUE(value) << before << ": " << value.error().message();
        EXPECT_EQ(*value, plain_before + special.decoded + plain_after) << before;
        EXPECT_EQ(skip_message(text), "") << before;
        continue;
      }
      ASSERT_FALSE(value) << before;
      // A control character stops the reader on itself; bad UTF-8 is found
      // after the closing quote.
      const bool control = special.raw == "\x01";
      // A control character is reported at its own position: the opening quote, the plain bytes,
      // then the character, so before 0 gives column 2. Bad UTF-8 is reported past the closing
      // quote, at the text's full length, for example 1 + 0 + 1 + 201 + 1 = 204 for "\xff" with
      // before 0.
      const std::size_t column = control ? 1 + before + 1 : text.size();
      EXPECT_EQ(value.error().message(), special.message + " at line 1 column " + std::to_string(column)) << before;
      // Skipping stops on a control character just as the typed read does, but it does not check
      // UTF-8.
      EXPECT_EQ(skip_message(text), control ? value.error().message() : "") << before;
    }
  }
}

TEST(JsonReaderNesting, RefusesTheHundredTwentyEighthLevel) {
  // 127 levels are accepted; the 128th opening bracket is refused at column 128.
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(skip_message(ok), "");
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(skip_message(deep), "recursion limit exceeded at line 1 column 128");
  // Objects count toward the same limit.
  std::string nested_objects;
  for (int i = 0; i < 128; ++i) nested_objects += "{\"a\":";
  // Each prefix is five bytes, so the 128th '{' is byte 127 * 5 + 1 = 636; the refusal comes
  // before the missing ends are reached.
  EXPECT_EQ(skip_message(nested_objects), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonReaderPull, DrivesObjectsAndArraysByHand) {
  Reader r(R"({"name": "x", "list": [1, 2, 3], "skip": {"deep": [null]}, "flag": true})");
  ASSERT_TRUE(r.begin_object("a thing"));
  std::string_view key;
  std::string name;
  std::vector<std::uint32_t> list;
  bool flag = false;
  // next_key returns false both at the end of the object and on a failure, so failed() after the
  // loop is what tells the two apart.
  while (r.next_key(key)) {
    if (key == "name") {
      ASSERT_TRUE(r.read_string(name));
    } else if (key == "list") {
      ASSERT_TRUE(r.begin_array("a list"));
      // next_element, like next_key, returns false on a failure as well as at the closing bracket,
      // hence the failed() check after the loop.
      while (r.next_element()) {
        std::uint32_t v;
        ASSERT_TRUE(r.read_integer(v));
        list.push_back(v);
      }
      ASSERT_FALSE(r.failed());
    } else if (key == "flag") {
      ASSERT_TRUE(r.read_bool(flag));
    } else {
      // Any key other than the three read here has its value skipped whole, nested object and
      // array included.
      ASSERT_TRUE(r.skip_value());
    }
  }
  ASSERT_FALSE(r.failed());
  // finish must still succeed once the object is closed, since nothing follows it.
  EXPECT_TRUE(r.finish());
  EXPECT_EQ(name, "x");
  EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_TRUE(flag);
}

TEST(JsonReaderPull, FirstFailureSticks) {
  Reader r("[true, 1]");
  ASSERT_TRUE(r.begin_array("a sequence"));
  ASSERT_TRUE(r.next_element());
  std::uint8_t v;
  // A boolean is not a u8; the failure is recorded in the reader.
  EXPECT_FALSE(r.read_integer(v));
  // After the first failure every later call returns false, and error() still reports that first
  // failure, at column 5 just past "true".
  EXPECT_FALSE(r.next_element());
  EXPECT_FALSE(r.finish());
  EXPECT_EQ(r.error().message(), "invalid type: boolean `true`, expected u8 at line 1 column 5");
}

}  // namespace
}  // namespace zarv::json
