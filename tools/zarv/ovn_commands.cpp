/*
 * Adds the ovn group. "info" hands a module to the library's JSON summary through the shared
 * conversion path. "roundtrip" reads one input, asks the library whether the module writes back
 * byte for byte, and turns the answer into the exit status.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli_support.hpp"
#include "convert/guard.hpp"
#include "convert/operations.hpp"

namespace zarv::cli {
namespace {

// Prints "identical" or "differs" and answers with the exit status, so
// scripts can test a module with `zarv ovn roundtrip FILE && ...`.
int run_roundtrip(const std::string& input) {
  auto bytes = read_input(input);
  if (!bytes) return kExitFailed;
  const auto verdict = convert::guarded([&] { return convert::ovn_roundtrip_ok(bytes->span()); });
  // A read or parse failure is reported with the file's name and exits with the same status as a
  // mismatch, so only status 0 means identical.
  if (!verdict) {
    report_failure({input, bytes->span()}, "ovn", verdict.error().message());
    return kExitFailed;
  }
  const bool identical = *verdict;
  std::cout << (identical ? "identical" : "differs: the module does not write back byte for byte") << '\n';
  return identical ? kExitOk : kExitFailed;
}

}  // namespace

void add_ovn_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("ovn", "Hunk executables (the game's program modules)");
  group->require_subcommand(1);
  add_conversion(*group, dispatch, "info",
                 "Summarise a module as JSON: hunk count, memory sizes and whether its four checksums hold",
                 "Write the JSON here", convert::ovn_info_json, true);

  // Shared so the parsed value outlives this function: both the callback and the action it sets
  // for dispatch hold the same string.
  auto input = std::make_shared<std::string>();
  auto* roundtrip = group->add_subcommand(
      "roundtrip", "Check that a module writes back byte for byte (exit 0 identical, 1 differs or unreadable)");
  roundtrip->add_option("input", *input, "Input file, or - for standard input")->required();
  roundtrip->callback([&dispatch, input] { dispatch.action = [input] { return run_roundtrip(*input); }; });
}

}  // namespace zarv::cli
