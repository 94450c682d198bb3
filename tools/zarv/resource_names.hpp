#pragma once
// How the command shows and names Macintosh resources: type codes and names
// are arbitrary bytes (Mac Roman text, usually), so a table shows them with
// escapes and file names encode them so that no two resources share one.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mac/resource_fork.hpp"

namespace zarv::cli {

// Printable ASCII as is, every other byte as \xNN (and a backslash as \\).
using mac::escaped_text;

// "{type}_{id}" for a resource's files: the type's trailing spaces dropped
// ('snd ' gives "snd"), letters, digits, '-' and '_' kept and every other
// byte written as %XX; "snd_128", "STR%23_-1". Distinct (type, id) pairs
// give distinct stems.
std::string resource_file_stem(std::span<const std::uint8_t, 4> type_code, std::int16_t id);

// Stems for every resource of one fork, in map order: the first resource
// with a type and id gets resource_file_stem, a second with the same pair
// the stem followed by "~2", a third "~3" and so on. '~' never appears in a
// plain stem, so no two resources of a fork share a stem.
class ResourceStems {
 public:
  std::string claim(std::span<const std::uint8_t, 4> type_code, std::int16_t id);

 private:
  std::map<std::string, std::size_t> seen_;
};

// A type given on the command line: 1 to 4 bytes, padded with spaces ("snd"
// is 'snd '), as the export's 32-bit form with the first byte most
// significant. None for an empty or longer text.
std::optional<std::uint32_t> type_code_argument(std::string_view text);

}  // namespace zarv::cli
