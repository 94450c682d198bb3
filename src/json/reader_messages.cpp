/*
 * Turns the reader's fault kinds and the values it found into the exact texts that messages show.
 * The Syntax faults map to fixed phrases, while found values, type, value and length complaints,
 * and variant lists are built with fmt from small helpers: format_float lays out doubles and
 * quoted escapes strings so the text stays on one line. JsonError::message finally appends the
 * line and column to whichever description was recorded.
 */
#include "json/reader_messages.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "json/error.hpp"

namespace zarv::json {
namespace {

// A floating-point value the way error messages show it: the shortest digits
// that read back to the same value, never in exponent form, and always with
// a decimal point ("1.5", "1.0", "-0.0", "18446744073709552000.0").
std::string format_float(double v) {
  // NaN and the infinities are returned before to_chars, so the code below only ever sees a digit
  // run followed by an exponent.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Scientific form gives the shortest digits that read back to v, e.g. 1.5 becomes "1.5e+00"; the
  // digits and exponent are then laid out again without an exponent.
  const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  std::string out;
  // The sign is moved to the output first so `digits` holds digits only; -0.0 prints as "-0e+00",
  // giving digits "0" and point 1, hence "-0.0".
  if (!sci.empty() && sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view exp_text = sci.substr(e_at + 1);
  // A leading '+' is stepped over because from_chars does not accept it.
  std::from_chars(exp_text.data() + (exp_text[0] == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  // The decimal point sits after `point` digits.
  const long point = static_cast<long>(exponent) + 1;
  const auto n = static_cast<long>(digits.size());
  // For 0.00125, printed as "1.25e-03", point is -2, giving "0." followed by "00" and then "125".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// One name is shown alone and two are joined by "or"; three or more become a comma list after "one
// of ".
std::string describe_one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

}  // namespace

namespace messages {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The common characters get short escapes, and `continue` keeps them from reaching the generic
    // checks below.
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // U+0080..U+009F, the second block of control characters.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      // All other bytes, including the parts of multi-byte UTF-8 characters, are copied unchanged.
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string_view describe(Syntax fault) {
  switch (fault) {
    case Syntax::EofWhileValue:
      return "EOF while parsing a value";
    case Syntax::EofWhileObject:
      return "EOF while parsing an object";
    case Syntax::EofWhileList:
      return "EOF while parsing a list";
    case Syntax::EofWhileString:
      return "EOF while parsing a string";
    case Syntax::ExpectedColon:
      return "expected `:`";
    case Syntax::ExpectedCommaOrBrace:
      return "expected `,` or `}`";
    case Syntax::ExpectedCommaOrBracket:
      return "expected `,` or `]`";
    case Syntax::ExpectedValue:
      return "expected value";
    case Syntax::ExpectedIdent:
      return "expected ident";
    case Syntax::InvalidNumber:
      return "invalid number";
    case Syntax::NumberOutOfRange:
      return "number out of range";
    case Syntax::InvalidEscape:
      return "invalid escape";
    case Syntax::LoneLeadingSurrogate:
      return "lone leading surrogate in hex escape";
    case Syntax::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case Syntax::ControlCharacter:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::InvalidUnicode:
      return "invalid unicode code point";
    case Syntax::KeyMustBeString:
      return "key must be a string";
    case Syntax::TrailingComma:
      return "trailing comma";
    case Syntax::TrailingCharacters:
      return "trailing characters";
    case Syntax::RecursionLimit:
      return "recursion limit exceeded";
  }
  // A value outside the listed enumerators falls through to this generic text.
  return "invalid JSON";
}

std::string found_null() { return "null"; }
std::string found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string found_string(std::string_view decoded) { return "string " + quoted(decoded); }
std::string found_integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }
std::string found_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }
std::string found_float(double value) { return fmt::format("floating point `{}`", format_float(value)); }
std::string found_sequence() { return "sequence"; }
std::string found_map() { return "map"; }

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return fmt::format("unknown variant `{}`, expected {}", name, describe_one_of(names));
}

std::string at_position(std::string_view description, std::size_t line, std::size_t column) {
  return fmt::format("{} at line {} column {}", description, line, column);
}

}  // namespace messages

std::string JsonError::message() const { return messages::at_position(description, line, column); }

}  // namespace zarv::json
