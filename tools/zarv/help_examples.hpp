#pragma once
// The examples and the related commands each command group shows at the
// end of its --help, and the manual page gathers: written once here so that
// the two never differ.
#include <string>
#include <string_view>
#include <vector>

// The parser's interface stays out of this header: only the files that
// declare commands pay for compiling it.
namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

struct Example {
  std::string_view command;  // as typed: "zarv dungeon to-json dungeon.dat -o dungeon.json"
  std::string_view effect;   // what it does, one line
};

struct GroupHelp {
  std::string_view group;  // "dungeon", "graphics", ...
  std::vector<Example> examples;
  std::vector<std::string_view> see_also;  // "zarv save (a savegame carries ...)"
};

// Every group's examples, in the order the groups are listed.
const std::vector<GroupHelp>& group_help();

// Sets the footer of each group of `app` that has examples: EXAMPLES and
// SEE ALSO, after what the group's footer said before. The help option is
// left out of the option lists below the main one (it works everywhere).
void add_help_footers(CLI::App& app);

}  // namespace zarv::cli
