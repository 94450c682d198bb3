#pragma once
// A benchmark's main that fails (exit 1) when any benchmark reported an
// error: the benchmark library itself exits 0 after SkipWithError, so a
// figure measured on failed work would pass unnoticed in a script.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

namespace zarv::bench {

class ErrorCountingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only for a terminal, as the library's own reporter does.
  ErrorCountingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) errors += run.error_occurred ? 1 : 0;
    ConsoleReporter::ReportRuns(runs);
  }
  int errors = 0;
};

inline int run_benchmarks_failing_on_errors(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorCountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.errors == 0 ? 0 : 1;
}

}  // namespace zarv::bench

#define ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS() \
  int main(int argc, char** argv) { return zarv::bench::run_benchmarks_failing_on_errors(argc, argv); }
