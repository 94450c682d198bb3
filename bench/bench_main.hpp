#pragma once
// A benchmark's main that fails (exit 1) when any benchmark reported an
// error: the benchmark library itself exits 0 after SkipWithError, so a
// figure measured on failed work would pass unnoticed in a script. With it,
// the checks every benchmark makes of what it converts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarv::bench {

// Comparisons this machine or a peer library cannot make (an instruction
// set the processor lacks, a peer that does not read the input) are shown
// as skipped with this prefix and do not fail the run: nothing of ours
// failed.
inline constexpr std::string_view kNotMeasuredHere = "not measured here: ";

inline void not_measured_here(benchmark::State& state, std::string_view why) {
  state.SkipWithError((std::string(kNotMeasuredHere) + std::string(why)).c_str());
}

// The reporter --benchmark_format names (the library's own choice, which a
// reporter passed in would otherwise replace): scripts read the JSON form.
// CSV, which the library is retiring, shows as the console table.
inline std::unique_ptr<benchmark::BenchmarkReporter> reporter_for(int argc, char** argv) {
  std::string_view format = "console";
  constexpr std::string_view flag = "--benchmark_format=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(flag)) format = arg.substr(flag.size());
  }
  if (format == "json") return std::make_unique<benchmark::JSONReporter>();
  // Colours only for a terminal, as the library's own reporter does.
  using Console = benchmark::ConsoleReporter;
  return std::make_unique<Console>(isatty(STDOUT_FILENO) != 0 ? Console::OO_Defaults : Console::OO_Tabular);
}

// Passes everything to the reporter in use, counting the runs that failed.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorCountingReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}
  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred && !std::string_view(run.error_message).starts_with(kNotMeasuredHere)) ++errors;
    }
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }
  int errors = 0;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
};

inline int run_benchmarks_failing_on_errors(int argc, char** argv) {
  // Read before the library takes its flags out of argv.
  ErrorCountingReporter reporter(reporter_for(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.errors == 0 ? 0 : 1;
}

// The text of any of the library's error values.
template <class Error>
std::string error_text(const Error& error) {
  if constexpr (requires { error.detail(); }) {
    return std::string(error.detail());
  } else if constexpr (requires { error.message(); }) {
    return std::string(error.message());
  } else {
    return "an error without a message";
  }
}

// False, with the run marked as failed, when a conversion gave an error
// rather than a result: the caller leaves its loop, since work that failed
// is no work done.
template <class Result>
bool succeeded(benchmark::State& state, const Result& result, std::string_view what) {
  if (result) return true;
  state.SkipWithError((std::string(what) + " failed: " + error_text(result.error())).c_str());
  return false;
}

// The value of a result the benchmarks are built on (a fixture, an output
// size); without one there is nothing to measure, so the run ends (exit 1).
template <class Result>
auto value_or_exit(Result&& result, std::string_view what) {
  if (!result) {
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
                 error_text(result.error()).c_str());
    std::exit(1);
  }
  return std::forward<Result>(result).value();
}

}  // namespace zarv::bench

#define ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS() \
  int main(int argc, char** argv) { return zarv::bench::run_benchmarks_failing_on_errors(argc, argv); }
