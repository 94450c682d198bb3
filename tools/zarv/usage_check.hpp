#pragma once
// Names a mistyped command or option back to the user with the nearest
// valid one, before the option parser's generic complaint:
//   zarv: unknown command 'dungen'; did you mean 'dungeon'?
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parser's interface stays out of this header: only the files that
// declare commands pay for compiling it.
namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

// The number of single-character edits that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `word`, when it is near enough to be a typo.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates);

// Walks the arguments through the command tree of `app` and returns the
// message for the first unknown command or option, or nothing when every
// command and option exists (values are not checked here).
std::optional<std::string> find_unknown_name(const CLI::App& app, const std::vector<std::string>& args);

// The first argument that is neither an option of `app` nor an option's
// value: the command the line asks for ("dungeon" in "zarv -q dungeon
// to-json ..."), or empty when there is none. Only `app`'s own options are
// known here, so this is asked before any command is declared.
std::string first_command_word(const CLI::App& app, const std::vector<std::string>& args);

// Where a parse that failed should send the user: "see 'zarv dungeon
// --help'" for the deepest command the arguments named ("see 'zarv --help'"
// when they named none).
std::string help_hint(const CLI::App& app);

}  // namespace zarv::cli
