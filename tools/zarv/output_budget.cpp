#include "output_budget.hpp"

#include <CLI/CLI.hpp>

namespace zarv::cli {

bool OutputBudget::allows(std::uint64_t total) const {
  if (ratio_ == 0) return true;
  // total / ratio <= input, without the overflow of input * ratio.
  return total / ratio_ < input_size_ || (total / ratio_ == input_size_ && total % ratio_ == 0);
}

std::string OutputBudget::refusal(std::string_view what) const {
  return std::string(what) + ", more than " + std::to_string(ratio_) + " times the " + std::to_string(input_size_) +
         "-byte input; nothing written (--max-ratio N allows N times the input, 0 any size)";
}

void add_max_ratio_option(CLI::App& command, unsigned& ratio) {
  command
      .add_option("--max-ratio", ratio,
                  "Write at most this many times the input's size in all, and nothing when more is needed; 0 for no "
                  "limit")
      ->capture_default_str();
}

}  // namespace zarv::cli
