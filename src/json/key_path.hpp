#pragma once
// Naming a key of a document the way a user finds it again: its path from
// the top (`.gameplay.champions[0].curhp`, as jq writes it), and the known
// key a misspelt one most likely meant.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zarv::json {

// The known key nearest to `key` by edits (a letter added, dropped, changed
// or two swapped; case and underscores count as near nothing), or "" when
// none is near enough to be the one meant.
std::string nearest_key(std::string_view key, std::span<const std::string_view> known);

// The path of the member whose key ends (closing quote included) at byte
// `key_end` of `text`, a document that reads as JSON. Array elements show
// as [index]; a key that is not a plain identifier shows in quotes.
std::string key_path_at(std::string_view text, std::size_t key_end);

}  // namespace zarv::json
