#pragma once
// The wording of every failure the JSON reader reports, in one place. The
// texts are part of the product (hosts and tests compare them), so the
// parser only says which fault it met and what it found; this file says it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarv::json {

// A fault of the text itself, found while scanning it.
enum class Syntax : std::uint8_t {
  EofWhileValue,
  EofWhileObject,
  EofWhileList,
  EofWhileString,
  ExpectedColon,
  ExpectedCommaOrBrace,
  ExpectedCommaOrBracket,
  ExpectedValue,
  ExpectedIdent,
  InvalidNumber,
  NumberOutOfRange,
  InvalidEscape,
  LoneLeadingSurrogate,
  UnexpectedEndOfHexEscape,
  ControlCharacter,
  InvalidUnicode,
  KeyMustBeString,
  TrailingComma,
  TrailingCharacters,
  RecursionLimit,
};

namespace messages {

// "EOF while parsing a value", "trailing comma", ...
std::string_view describe(Syntax fault);

// What a value of the wrong type was, as the complaint names it.
std::string found_null();
std::string found_bool(bool value);
std::string found_string(std::string_view decoded);  // string "x", quoted for one line
std::string found_integer(std::uint64_t value);
std::string found_integer(std::int64_t value);
std::string found_float(double value);  // floating point `1.5`
std::string found_sequence();
std::string found_map();

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
// "unknown variant `x`, expected `A` or `B`" (or "one of `A`, `B`, `C`").
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// A string as messages show it: in double quotes, with quotes, backslashes
// and control characters (C0, DEL and C1) escaped, so the message stays on
// one line and a stray space or control character is visible.
std::string quoted(std::string_view text);

// "{description} at line {line} column {column}"
std::string at_position(std::string_view description, std::size_t line, std::size_t column);

}  // namespace messages
}  // namespace zarv::json
