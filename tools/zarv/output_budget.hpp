#pragma once
// The command's side of the library's output budget: the --max-ratio option
// and what a refusal tells the user to do about it.
#include <string>
#include <string_view>

#include "convert/output_policy.hpp"

namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

using convert::OutputBudget;

// The library's refusal, followed by "nothing written" and how --max-ratio
// lifts the bound.
std::string budget_refusal(const OutputBudget& budget, std::string_view what);

// Adds --max-ratio N (default: the library's ratio) to a command that
// writes many files.
void add_max_ratio_option(CLI::App& command, unsigned& ratio);

}  // namespace zarv::cli
