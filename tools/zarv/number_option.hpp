#pragma once
// Every numeric option of the command is read by one parser: a value that is
// not a number of the option's form, or lies outside its range (a negative
// count, a size past 64 bits, "nan"), is a usage error naming the option
// and what it accepts, before anything is read or written.
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/result.hpp"

namespace CLI {
class Validator;
}  // namespace CLI

namespace zarv::cli {

// How an option's number is written.
enum class NumberForm : std::uint8_t {
  Whole,  // an integer: "12", "-3"
  Real,   // a finite decimal number: "-6", "0.5", "1e3"
  Size,   // a count of bytes: an integer with an optional suffix K, M, G or T
          // (times 1024, 1024^2, ...), "KB" and "KiB" alike
};

// What an option accepts: numbers of `form` from `low` to `high`, both
// included. Long double holds every 64-bit integer exactly.
struct NumberRule {
  NumberForm form = NumberForm::Whole;
  long double low = 0;
  long double high = 0;
};

// The value `text` gives under `rule`, or the reason it is refused
// ("expected a whole number from 1 to 1024, got 'abc'").
codec::Result<long double, std::string> parse_number(std::string_view text, const NumberRule& rule);

// The same as an option's transform: refuses what parse_number refuses (the
// parser names the option before the reason) and hands the option the
// number in plain decimal.
CLI::Validator number_from(const NumberRule& rule);

// The common rules.
NumberRule whole_number(long double low, long double high);
NumberRule real_number(long double low, long double high);
NumberRule byte_size(long double low, long double high);

}  // namespace zarv::cli
