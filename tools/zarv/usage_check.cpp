/*
 * Inspects a command line before the parser does, to name an unknown command or option and suggest
 * the closest known name by edit distance. find_unknown_name walks the arguments down the
 * subcommand tree, looking options up at each level and its parents through find_option;
 * with_suggestion then appends either the nearest name or the whole list of choices.
 * first_command_word and help_hint serve messages about which command was meant.
 */
#include "usage_check.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <numeric>

#include "help_pages.hpp"

namespace zarv::cli {
namespace {

const CLI::App* find_subcommand(const CLI::App& app, std::string_view name) {
  for (const CLI::App* sub : subcommands_of(app)) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

bool takes_positionals(const CLI::App& app) {
  const auto positionals = app.get_options([](const CLI::Option* o) { return o->get_positional(); });
  return !positionals.empty();
}

// The option called `name` ("--output" or "-o") in `app` or, since options
// fall through, in one of its parents.
const CLI::Option* find_option(const CLI::App& app, std::string_view name) {
  // Searches from app outward to the root, so the nearest level's option wins when a name repeats;
  // positional options are skipped.
  for (const CLI::App* level = &app; level != nullptr; level = level->get_parent()) {
    for (const CLI::Option* option : level->get_options()) {
      if (!option->nonpositional()) continue;
      for (const auto& l : option->get_lnames()) {
        if (name == "--" + l) return option;
      }
      for (const auto& s : option->get_snames()) {
        if (name == "-" + s) return option;
      }
    }
  }
  return nullptr;
}

std::vector<std::string> option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* level = &app; level != nullptr; level = level->get_parent()) {
    for (const CLI::Option* option : level->get_options()) {
      // Every level has its own --help: each name is listed once.
      for (const auto& l : option->get_lnames()) {
        // The linear search keeps first-seen order, nearest level first.
        if (std::find(names.begin(), names.end(), "--" + l) == names.end()) names.push_back("--" + l);
      }
    }
  }
  return names;
}

std::string command_path(const CLI::App& app) {
  std::string path = app.get_name();
  for (const CLI::App* p = app.get_parent(); p != nullptr; p = p->get_parent()) {
    // A nameless app at any level is printed as "zarv", which gives paths such as "zarv save
    // info"; the root alone gives "zarv".
    path = p->get_name().empty() ? "zarv " + path : p->get_name() + " " + path;
  }
  return path.empty() ? "zarv" : path;
}

std::string with_suggestion(std::string message, std::string_view word, const std::vector<std::string>& candidates) {
  // With no near match the message lists every candidate instead, as " (one of: info, to-json)".
  if (auto near = nearest(word, candidates)) return message + "; did you mean '" + *near + "'?";
  if (candidates.empty()) return message;
  std::string list;
  for (const auto& c : candidates) list += (list.empty() ? "" : ", ") + c;
  return message + " (one of: " + list + ")";
}

}  // namespace

// Levenshtein distance kept in one row: row[j] holds the distance from a's first i characters to
// b's first j, and diagonal saves the previous row's row[j-1] before it is overwritten. "ovn"
// against "osn" is one substitution, 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
    }
  }
  return row[b.size()];
}

std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const auto& candidate : candidates) {
    const std::size_t d = edit_distance(word, candidate);
    // Ties keep the earlier candidate, since only a strictly smaller distance replaces it.
    if (!best || d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  // A third of the word, at least two edits: "dungen", "grpahics" and
  // "--ouput" are typos; "xyz" for "ovn" is not.
  const std::size_t tolerance = std::max<std::size_t>(2, word.size() / 3);
  // A match is also refused when its distance reaches the word's length, as every character would
  // change: "ab" against "xy" is 2 edits, within tolerance 2, yet rejected.
  if (!best || best_distance > tolerance || best_distance >= word.size()) return std::nullopt;
  return best;
}

// Returns the first argument that is not an option, or the one after "--", or empty. An option
// known to need a value and written without '=' consumes the next argument, so if -o takes one,
// "-o out.bin info" gives "info".
std::string first_command_word(const CLI::App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return i + 1 < args.size() ? args[i + 1] : std::string();
    if (arg.size() < 2 || arg[0] != '-') return arg;
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = find_option(app, name);
    if (option != nullptr && option->get_items_expected_min() > 0 && name.size() == arg.size()) ++i;
  }
  return {};
}

std::optional<std::string> find_unknown_name(const CLI::App& app, const std::vector<std::string>& args) {
  const CLI::App* current = &app;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return std::nullopt;
    if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      const std::string name = arg.substr(0, arg.find('='));
      if (name.size() > 2 && name[1] != '-') continue;  // "-j4" and grouped short flags: left to the parser
      const CLI::Option* option = find_option(*current, name);
      if (option == nullptr) {
        return with_suggestion("unknown option '" + name + "' for '" + command_path(*current) + "'", name,
                               option_names(*current));
      }
      // A value after '=' belongs to this argument; otherwise the next argument is the value and
      // is skipped, so it is never taken for a command.
      const bool value_follows = option->get_items_expected_min() > 0 && name.size() == arg.size();
      if (value_follows) ++i;
      continue;
    }
    if (const CLI::App* sub = find_subcommand(*current, arg)) {
      current = sub;
      continue;
    }
    const auto subs = subcommands_of(*current);
    // A word that is no subcommand is reported only where the command has subcommands and no
    // positional arguments; elsewhere it may be a file name and the scan goes on.
    if (!subs.empty() && !takes_positionals(*current)) {
      std::vector<std::string> names;
      for (const CLI::App* s : subs) names.push_back(s->get_name());
      const std::string where = current == &app ? "" : " for '" + command_path(*current) + "'";
      return with_suggestion("unknown command '" + arg + "'" + where, arg, names);
    }
  }
  return std::nullopt;
}

std::string help_hint(const CLI::App& app) {
  const CLI::App* command = &app;
  while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
  return "see '" + command_path(*command) + " --help'";
}

}  // namespace zarv::cli
