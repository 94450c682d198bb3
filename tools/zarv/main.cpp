#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_support.hpp"
#include "help_examples.hpp"
#include "help_pages.hpp"
#include "number_option.hpp"
#include "usage_check.hpp"
#include "zarv/version.h"

namespace {

using AddCommands = void (*)(CLI::App&, zarv::cli::Dispatch&);

// The functions that declare the commands, with the names of the groups
// each declares, in the order the help lists them.
struct CommandGroup {
  std::array<std::string_view, 2> names;
  AddCommands add;
};

constexpr std::array kCommandGroups{
    CommandGroup{{"info"}, zarv::cli::add_info_command},
    CommandGroup{{"dungeon"}, zarv::cli::add_dungeon_commands},
    CommandGroup{{"save"}, zarv::cli::add_save_commands},
    CommandGroup{{"graphics"}, zarv::cli::add_graphics_commands},
    CommandGroup{{"music"}, zarv::cli::add_music_commands},
    CommandGroup{{"ovn"}, zarv::cli::add_ovn_commands},
    CommandGroup{{"resfork", "sound"}, zarv::cli::add_resfork_commands},
    CommandGroup{{"atlas"}, zarv::cli::add_atlas_command},
};

bool has_argument(const std::vector<std::string>& args, std::string_view wanted) {
  return std::find(args.begin(), args.end(), wanted) != args.end();
}

// Declaring every command costs more than most commands take to run, so
// only the group the line names is declared. A line that names none (help,
// a mistyped group, the manual page) gets them all, for the listing and the
// suggestions; asking only for the version needs none.
std::span<const CommandGroup> groups_to_declare(const CLI::App& app, const std::vector<std::string>& args) {
  const std::string word = zarv::cli::first_command_word(app, args);
  for (const CommandGroup& group : kCommandGroups) {
    if (!word.empty() && std::ranges::find(group.names, word) != group.names.end()) return {&group, 1};
  }
  const bool version_only =
      word.empty() && has_argument(args, "--version") && !has_argument(args, "-h") && !has_argument(args, "--help");
  if (version_only) return {};
  return kCommandGroups;
}

// Runs the command line; anything thrown reaches main's handlers.
int run(int argc, char** argv) {
  // Named here, so that usage lines say "zarv" however the program was run.
  CLI::App app{"zarv: read, convert and write the data files of a classic dungeon role-playing game", "zarv"};
  app.set_version_flag("--version", "zarv " + std::string(ZARV_VERSION));
  app.require_subcommand(1);
  app.fallthrough();

  std::uint64_t max_input = zarv::cli::kDefaultStreamLimit;
  app.add_option("--max-input", max_input,
                 "Most bytes read from standard input, a pipe or a device (suffixes K, M, G, T; default " +
                     std::to_string(zarv::cli::kDefaultStreamLimit >> 20) + "M)")
      ->transform(zarv::cli::number_from(zarv::cli::byte_size(1, std::numeric_limits<std::uint64_t>::max())));
  bool quiet = false;
  bool verbose = false;
  app.add_flag("-q,--quiet", quiet, "No progress bars and no summaries; errors are still said");
  app.add_flag("-v,--verbose", verbose, "List every file a command writes or skips");

  const std::vector<std::string> args(argv + 1, argv + argc);
  zarv::cli::Dispatch dispatch;
  for (const CommandGroup& group : groups_to_declare(app, args)) group.add(app, dispatch);
  zarv::cli::add_help_footers(app);
  // Set last: a command added after it would take it over as its own.
  app.footer(
      "Every command takes -h or --help ('zarv dungeon --help', 'zarv dungeon draw --help'); -q and -v go "
      "anywhere on the line. See also: man zarv.");

  // The build writes the manual page and the completion script with these.
  if (args.size() == 1 && (args[0] == "--generate-man" || args[0] == "--generate-bash-completion")) {
    const std::string text =
        args[0] == "--generate-man" ? zarv::cli::man_page(app, ZARV_VERSION) : zarv::cli::bash_completion(app);
    return zarv::cli::write_output("-", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})
               ? zarv::cli::kExitOk
               : zarv::cli::kExitFailed;
  }
  if (auto unknown = zarv::cli::find_unknown_name(app, args)) {
    zarv::cli::report_error(*unknown);
    return zarv::cli::kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    zarv::cli::report_error(std::string(e.what()) + " (" + zarv::cli::help_hint(app) + ")");
    return zarv::cli::kExitUsage;
  }
  zarv::cli::set_stream_limit(max_input);
  zarv::cli::set_quiet(quiet);
  zarv::cli::set_verbose(verbose);
  if (!dispatch.action) {
    std::cerr << app.help();
    return zarv::cli::kExitUsage;
  }
  // Every command: no output may replace an input, checked before anything
  // is read or written (commands that write several files check those too).
  if (zarv::cli::refuse_overwriting_inputs(app)) return zarv::cli::kExitUsage;
  return dispatch.action();
}

// Listings printed with stdio are flushed here, so that a full disk or a
// closed pipe behind them is reported rather than lost at exit.
int flush_stdout(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("zarv: cannot write standard output\n", stderr);
    return zarv::cli::kExitFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted write leaves no temporary file behind.
  zarv::cli::remove_temporary_files_on_signals();
  try {
    return flush_stdout(run(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("zarv: out of memory\n", stderr);
  } catch (const std::exception& e) {
    zarv::cli::report_error(std::string("internal error: ") + e.what());
  } catch (...) {
    zarv::cli::report_error("internal error");
  }
  return zarv::cli::kExitFailed;
}
