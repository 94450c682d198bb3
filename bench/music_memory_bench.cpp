// Memory of HMP to SMF on a 48 MiB generated song, in one track and in 16:
// the heap the conversion adds at its peak (every live block at its usable
// size, reserved but untouched pages included), the resident memory it
// adds at its peak, and (input + peak heap) / (input + output), the figure
// held under 3. Beside the one-pass conversion, the song model (parse, then
// write the file from the parsed events) on the same songs.
//
// This binary counts the heap by replacing malloc (tests/support/
// peak_heap.cpp), so it is kept apart from the speed benchmarks.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "bench_main.hpp"
#include "music/hmp/hmp.hpp"
#include "samples/music_samples.hpp"
#include "support/peak_heap.hpp"

namespace {

constexpr std::size_t kSongBytes = std::size_t{48} << 20;
constexpr double kMiB = 1024.0 * 1024.0;

const std::vector<std::uint8_t>& song(std::size_t tracks) {
  static std::map<std::size_t, std::vector<std::uint8_t>> songs;
  auto& bytes = songs[tracks];
  if (bytes.empty()) bytes = zarv::samples::hmp_large_song(kSongBytes, true, tracks);
  return bytes;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes.
std::size_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key + ":") {
      std::size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

// Resets the process's resident high-water mark to what it holds now.
void reset_rss_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class Convert>
void measure(benchmark::State& state, Convert convert) {
  const auto& input = song(static_cast<std::size_t>(state.range(0)));
  std::size_t output = 0;
  std::size_t heap = 0;
  std::size_t rss = 0;
  for (auto _ : state) {
    reset_rss_peak();
    const std::size_t rss_before = status_bytes("VmRSS");
    zarv::test::reset_heap_peak();
    const std::size_t heap_before = zarv::test::heap_in_use();
    {
      auto smf = convert(input);
      if (!zarv::bench::succeeded(state, smf, "HMP to SMF")) return;
      output = smf->size();
      benchmark::DoNotOptimize(smf->data());
      heap = zarv::test::heap_peak() - heap_before;
      rss = status_bytes("VmHWM") - rss_before;
    }
  }
  const double in = static_cast<double>(input.size());
  const double out = static_cast<double>(output);
  state.counters["in_MiB"] = in / kMiB;
  state.counters["out_MiB"] = out / kMiB;
  state.counters["peak_heap_MiB"] = static_cast<double>(heap) / kMiB;
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / kMiB;
  state.counters["x_in_plus_out"] = (in + static_cast<double>(heap)) / (in + out);
  state.SetLabel(std::to_string(state.range(0)) + (state.range(0) == 1 ? " track" : " tracks"));
}

void BM_HmpConvertToSmf(benchmark::State& state) {
  measure(state, [](const std::vector<std::uint8_t>& input) { return zarv::music::Hmp::convert_to_smf(input); });
}

void BM_HmpParseThenToSmf(benchmark::State& state) {
  measure(state, [](const std::vector<std::uint8_t>& input) {
    auto song = zarv::music::Hmp::parse(input);
    using Smf = zarv::codec::Result<zarv::codec::ByteBuffer, decltype(song)::error_type>;
    if (!song) return Smf(tl::unexpected(song.error()));
    return Smf(song->to_smf());
  });
}

BENCHMARK(BM_HmpConvertToSmf)->Arg(1)->Arg(16)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HmpParseThenToSmf)->Arg(1)->Arg(16)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
