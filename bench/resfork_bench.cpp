// Macintosh resource forks and 'snd ' sounds. Listing a fork of 60,000
// resources (the reader alone and the JSON list), and a 50 MB 'snd ' sound
// to WAV, beside a plain copy of the same bytes in the same run: into a
// buffer kept between iterations, and into a new allocation each time, as
// the WAV writer has to (its first touch of fresh pages is part of the cost).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "convert/operations.hpp"
#include "mac/resource_fork.hpp"
#include "music/wav.hpp"
#include "samples/mac_samples.hpp"

namespace {

constexpr std::size_t kResources = 60000;
constexpr std::size_t kSoundBytes = 50'000'000;

const std::vector<std::uint8_t>& large_fork() {
  static const auto fork = zarv::samples::large_resource_fork(kResources);
  return fork;
}

const std::vector<std::uint8_t>& large_sound() {
  static const auto snd = zarv::samples::snd_resource(0x56EE8BA3, zarv::samples::tone(440, 22255, kSoundBytes));
  return snd;
}

void BM_ResourceForkOpen(benchmark::State& state) {
  const auto& fork = large_fork();
  for (auto _ : state) {
    auto parsed = zarv::mac::ResourceFork::open(fork);
    if (!parsed || parsed->resources.size() != kResources) {
      state.SkipWithError("the large fork does not list");
      break;
    }
    benchmark::DoNotOptimize(parsed->resources.data());
  }
  zarv::bench::count_items(state, kResources);
  zarv::bench::count_bytes(state, fork.size());
}

void BM_ResforkListJson(benchmark::State& state) {
  const auto& fork = large_fork();
  std::size_t json_size = 0;
  for (auto _ : state) {
    auto json = zarv::convert::resfork_list_json(fork);
    if (!json) {
      state.SkipWithError(json.error().message().c_str());
      break;
    }
    json_size = json->size();
    benchmark::DoNotOptimize(json->data());
  }
  zarv::bench::count_items(state, kResources);
  state.counters["json_bytes"] = static_cast<double>(json_size);
}

void BM_SndToWav(benchmark::State& state) {
  const auto& snd = large_sound();
  for (auto _ : state) {
    auto wav = zarv::convert::music_snd_to_wav(snd);
    if (!wav) {
      state.SkipWithError(wav.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(wav->data());
  }
  zarv::bench::count_bytes(state, kSoundBytes);
}

void BM_Pcm16StereoWav(benchmark::State& state) {
  const std::vector<std::int16_t> samples(kSoundBytes / 2, 1234);
  for (auto _ : state) {
    auto wav = zarv::music::pcm16_stereo_to_wav(44100, samples);
    benchmark::DoNotOptimize(wav.data());
  }
  zarv::bench::count_bytes(state, kSoundBytes);
}

void BM_MemcpyReusedBuffer(benchmark::State& state) {
  const auto& snd = large_sound();
  std::vector<std::uint8_t> copy(kSoundBytes);
  for (auto _ : state) {
    std::memcpy(copy.data(), snd.data() + 36, kSoundBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  zarv::bench::count_bytes(state, kSoundBytes);
}

void BM_MemcpyNewBuffer(benchmark::State& state) {
  const auto& snd = large_sound();
  for (auto _ : state) {
    void* copy = std::malloc(kSoundBytes);
    std::memcpy(copy, snd.data() + 36, kSoundBytes);
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    std::free(copy);
  }
  zarv::bench::count_bytes(state, kSoundBytes);
}

BENCHMARK(BM_ResourceForkOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResforkListJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SndToWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcm16StereoWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReusedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyNewBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
