#pragma once
// How the command shows and names Macintosh resources: type codes and names
// are arbitrary bytes (Mac Roman text, usually), so a table shows them with
// escapes and file names encode them so that no two resources share one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarv::cli {

// Printable ASCII as is, every other byte as \xNN (and a backslash as \\).
std::string escaped_text(std::span<const std::uint8_t> bytes);

// "{type}_{id}" for a resource's files: the type's trailing spaces dropped
// ('snd ' gives "snd"), letters, digits, '-' and '_' kept and every other
// byte written as %XX; "snd_128", "STR%23_-1". Distinct (type, id) pairs
// give distinct stems.
std::string resource_file_stem(std::span<const std::uint8_t, 4> type_code, std::int16_t id);

// A type given on the command line: 1 to 4 bytes, padded with spaces ("snd"
// is 'snd '), as the export's 32-bit form with the first byte most
// significant. None for an empty or longer text.
std::optional<std::uint32_t> type_code_argument(std::string_view text);

}  // namespace zarv::cli
