#pragma once
// How much a command that writes many files out of one input may write in
// all. A small input can name one payload or one image thousands of times;
// without a bound it would fill the disk. A well-formed input comes
// nowhere near the default bound.
#include <cstdint>
#include <string>
#include <string_view>

namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

class OutputBudget {
 public:
  // The default of --max-ratio: 64 times the input.
  static constexpr unsigned kDefaultRatio = 64;

  OutputBudget(std::uint64_t input_size, unsigned ratio) : input_size_(input_size), ratio_(ratio) {}

  // Whether `total` bytes of output stay within the bound (always, for a
  // ratio of 0).
  bool allows(std::uint64_t total) const;
  // Why nothing was written: `what` ("writing every resource would take
  // 900 bytes") followed by the bound and the way to raise it.
  std::string refusal(std::string_view what) const;

 private:
  std::uint64_t input_size_;
  unsigned ratio_;
};

// Adds --max-ratio N to a command that writes many files.
void add_max_ratio_option(CLI::App& command, unsigned& ratio);

}  // namespace zarv::cli
