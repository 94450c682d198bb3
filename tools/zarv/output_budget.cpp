/*
 * Adds the --max-ratio option and writes the refusal that points to it, both on top of the
 * library's OutputBudget.
 */
#include "output_budget.hpp"

#include <CLI/CLI.hpp>
#include <limits>

#include "number_option.hpp"

namespace zarv::cli {

std::string budget_refusal(const OutputBudget& budget, std::string_view what) {
  return budget.refusal(what) + "; nothing written (--max-ratio N allows N times the input, 0 any size)";
}

// The help shows whatever `ratio` holds when the option is added as its default. Values from 0 to
// the largest unsigned pass.
void add_max_ratio_option(CLI::App& command, unsigned& ratio) {
  command
      .add_option("--max-ratio", ratio,
                  "Write at most this many times the input's size in all, and nothing when more is needed; 0 for no "
                  "limit")
      ->capture_default_str()
      ->transform(number_from(whole_number(0, std::numeric_limits<unsigned>::max())));
}

}  // namespace zarv::cli
