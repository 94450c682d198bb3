/*
 * Reads the text of every numeric option under a NumberRule. Whole numbers and byte sizes go
 * through whole_value, which takes a sign by hand and, for sizes, a K, M, G or T suffix scaled by
 * powers of 1024. Real numbers go through real_value, which refuses anything that is not finite.
 * parse_number checks the value against the rule's inclusive range and builds the refusal from
 * expected(). number_from wraps parse_number as a CLI11 transform that rewrites the option's text
 * into plain decimal, so the option's own conversion only ever reads that form.
 */
#include "number_option.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace zarv::cli {
namespace {

// Whole and size values are printed through a 64-bit integer cast, signed only when negative, so a
// bound such as 18446744073709551615 prints in full digits rather than in a floating form.
std::string shown(long double value, NumberForm form) {
  if (form == NumberForm::Real) return fmt::format("{}", static_cast<double>(value));
  if (value < 0) return std::to_string(static_cast<long long>(value));
  return std::to_string(static_cast<unsigned long long>(value));
}

std::string expected(const NumberRule& rule) {
  const char* what = rule.form == NumberForm::Real    ? "a number"
                     : rule.form == NumberForm::Whole ? "a whole number"
                                                      : "a size in bytes (K, M, G and T multiply by 1024)";
  return fmt::format("expected {} from {} to {}", what, shown(rule.low, rule.form), shown(rule.high, rule.form));
}

// The power of 1024 a size suffix stands for; none for an unknown suffix.
std::optional<int> size_exponent(std::string_view suffix) {
  // No suffix is plain bytes: "4096" gets exponent 0 and stays 4096.
  if (suffix.empty()) return 0;
  static constexpr std::string_view kUnits = "KMGT";
  // Only the letter's case is folded. The unsigned char cast keeps toupper defined for bytes above
  // 127. "k" and "K" both sit at index 0, which gives exponent 1.
  const auto at = kUnits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(suffix.front()))));
  if (at == std::string_view::npos) return std::nullopt;
  suffix.remove_prefix(1);
  // After the letter only nothing, "B", "b", "iB" or "ib" may follow: "2KB" and "2kib" are both
  // 2048, while "2KBB" and "2KIB" are refused.
  if (suffix.empty() || suffix == "B" || suffix == "b" || suffix == "iB" || suffix == "ib")
    return static_cast<int>(at) + 1;
  return std::nullopt;
}

// An integer with an optional sign; for sizes, then a suffix. Nothing when
// the text is no such number; past 2^64 in magnitude, infinity.
std::optional<long double> whole_value(std::string_view text, bool size) {
  bool negative = false;
  // The sign is taken off here because the magnitude is read as unsigned, and from_chars then
  // accepts neither '+' nor '-'.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  // On overflow from_chars still moves `end` past every digit, so the suffix check below sees the
  // real remainder of the text.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (end == text.data()) return std::nullopt;  // no digits
  const std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  // Whole numbers allow no trailing text at all: "12" passes and "12K" is refused.
  const auto exponent = size ? size_exponent(rest) : (rest.empty() ? std::optional<int>(0) : std::nullopt);
  if (!exponent) return std::nullopt;
  // Overflow is answered only after the suffix has passed, and as an infinity, so any finite bound
  // refuses it with the range message rather than a "not a number" one.
  if (error == std::errc::result_out_of_range) return negative ? -HUGE_VALL : HUGE_VALL;
  // The scaling is by 2^(10 * exponent): "3M" is 3 * 2^20 = 3145728.
  const long double value = std::ldexp(static_cast<long double>(magnitude), 10 * *exponent);
  return negative ? -value : value;
}

std::optional<long double> real_value(std::string_view text) {
  // from_chars does not accept a leading '+' for floating-point text, so it is dropped here and
  // "+0.5" reads like "0.5".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be consumed: "1.5x" is refused, not read as 1.5.
  if (end == text.data() || end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::nullopt;
  // "inf" and "nan" parse under the general format, and this line refuses them.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

codec::Result<long double, std::string> parse_number(std::string_view text, const NumberRule& rule) {
  const auto value =
      rule.form == NumberForm::Real ? real_value(text) : whole_value(text, rule.form == NumberForm::Size);
  // Text that is not a number and a number out of range get the same message, which names both the
  // form and the bounds.
  if (!value || *value < rule.low || *value > rule.high)
    return tl::unexpected(fmt::format("{}, got '{}'", expected(rule), text));
  return *value;
}

CLI::Validator number_from(const NumberRule& rule) {
  return CLI::Validator(
      [rule](std::string& text) -> std::string {
        const auto value = parse_number(text, rule);
        if (!value) return value.error();
        // The option's text is replaced by its plain decimal value, so "4K" reaches the option as
        // "4096".
        text = shown(*value, rule.form);
        return {};
      },
      "", "number");
}

NumberRule whole_number(long double low, long double high) { return {NumberForm::Whole, low, high}; }
NumberRule real_number(long double low, long double high) { return {NumberForm::Real, low, high}; }
NumberRule byte_size(long double low, long double high) { return {NumberForm::Size, low, high}; }

}  // namespace zarv::cli
