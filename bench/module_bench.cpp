// Tracker modules: rendering to WAV beside the player called directly with
// the same settings, and the packed-module conversion beside memcpy.
//
// Songs: the demo song (19 s) and a long generated one (about 5 minutes),
// both plain ProTracker modules made by the sample generator.
//
// - BM_ZarvRenderModWav: the whole export operation (player, table, WAV).
// - BM_PlayerRender: libopenmpt as a host would call it for the same
//   result: the module loaded, song 0, one pass, Amiga panning, 44.1 kHz
//   16-bit stereo read into one buffer of the song's size that is reused,
//   nothing converted and no file built: the floor for any renderer on it.
// - BM_PlayerRenderFresh: the same into a new buffer on every call, as a
//   host that keeps each rendering must (its pages touched for the first
//   time, as the WAV's are).
// - BM_PeakMemory: each renderer once in a child process, its peak resident
//   memory above what the process held before (counters in MiB), beside the
//   WAV's size plus the module's.
// - BM_ZarvP41aToProTracker beside BM_Memcpy of the output's size.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "convert/operations.hpp"
#include "music/mod_p41.hpp"
#include "samples/module_samples.hpp"

namespace {

const std::vector<std::uint8_t>& song(std::int64_t which) {
  static const std::vector<std::uint8_t> demo = zarv::samples::module_demo_protracker();
  static const std::vector<std::uint8_t> long_song = zarv::samples::module_long_protracker(300);
  return which == 0 ? demo : long_song;
}

const char* song_name(std::int64_t which) { return which == 0 ? "demo song, 19 s" : "long song, 5 min"; }

// The player with the renderer's settings; a null module when it refuses.
openmpt_module_ext* open_player(const std::vector<std::uint8_t>& mod) {
  openmpt_module_ext* ext =
      openmpt_module_ext_create_from_memory(mod.data(), mod.size(), openmpt_log_func_silent, nullptr,
                                            openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  if (ext == nullptr) return nullptr;
  openmpt_module* m = openmpt_module_ext_get_module(ext);
  openmpt_module_select_subsong(m, 0);
  openmpt_module_set_repeat_count(m, 0);
  openmpt_module_ext_interface_interactive2 pan{};
  openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE2, &pan, sizeof(pan));
  for (int c = 0; c < 4; ++c) pan.set_channel_panning(ext, c, c == 0 || c == 3 ? -1.0 : 1.0);
  return ext;
}

// Renders the whole song into `out` (grown to fit once, then reused);
// returns the frames rendered.
std::size_t player_render(const std::vector<std::uint8_t>& mod, std::vector<std::int16_t>& out) {
  openmpt_module_ext* ext = open_player(mod);
  if (ext == nullptr) return 0;
  openmpt_module* m = openmpt_module_ext_get_module(ext);
  std::size_t frames = 0;
  for (;;) {
    if (out.size() < 2 * (frames + 16384)) out.resize(2 * (frames + 16384) + out.size() / 4);
    const std::size_t n = openmpt_module_read_interleaved_stereo(m, 44100, 16384, out.data() + 2 * frames);
    if (n == 0) break;
    frames += n;
  }
  openmpt_module_ext_destroy(ext);
  return frames;
}

void BM_ZarvRenderModWav(benchmark::State& state) {
  const auto& mod = song(state.range(0));
  std::size_t wav_size = 0;
  for (auto _ : state) {
    auto wav = zarv::convert::music_render_mod_wav(mod);
    if (!zarv::bench::succeeded(state, wav, "the render")) return;
    wav_size = wav->size();
    benchmark::DoNotOptimize(wav->data());
  }
  state.counters["audio_s"] = static_cast<double>(wav_size - 44) / (4 * 44100.0);
  zarv::bench::count_bytes(state, wav_size);
  state.SetLabel(song_name(state.range(0)));
}

void BM_PlayerRender(benchmark::State& state) {
  const auto& mod = song(state.range(0));
  std::vector<std::int16_t> out;
  std::size_t frames = 0;
  for (auto _ : state) {
    frames = player_render(mod, out);
    if (frames == 0) {
      state.SkipWithError("the player does not render the module");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s"] = static_cast<double>(frames) / 44100.0;
  zarv::bench::count_bytes(state, (44 + 4 * frames));
  state.SetLabel(song_name(state.range(0)));
}

void BM_PlayerRenderFresh(benchmark::State& state) {
  const auto& mod = song(state.range(0));
  std::size_t frames = 0;
  for (auto _ : state) {
    std::vector<std::int16_t> out;
    frames = player_render(mod, out);
    if (frames == 0) {
      state.SkipWithError("the player does not render the module");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s"] = static_cast<double>(frames) / 44100.0;
  zarv::bench::count_bytes(state, (44 + 4 * frames));
  state.SetLabel(song_name(state.range(0)));
}

std::size_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::stoul(line.substr(n + 1));
  return 0;
}

// Runs `render` in a child after resetting its peak-memory mark; returns
// the peak above the resident memory at the start, in bytes, or -1 when
// the render fails (returns false) or the child cannot report.
template <class F>
double child_peak_bytes(F render) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::size_t before = status_kib("VmRSS:");
    if (!render()) _exit(1);
    const double peak = 1024.0 * static_cast<double>(status_kib("VmHWM:") - before);
    (void)!write(fds[1], &peak, sizeof peak);
    _exit(0);
  }
  close(fds[1]);
  double peak = -1;
  if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return peak;
}

void BM_PeakMemory(benchmark::State& state) {
  const auto& mod = song(state.range(0));
  std::size_t wav_size = 0;
  double zarv_peak = 0, player_peak = 0;
  for (auto _ : state) {
    zarv_peak = child_peak_bytes([&] {
      auto wav = zarv::convert::music_render_mod_wav(mod);
      if (wav) benchmark::DoNotOptimize(wav->data());
      return wav.has_value();
    });
    player_peak = child_peak_bytes([&] {
      std::vector<std::int16_t> out;
      return player_render(mod, out) != 0;
    });
    if (zarv_peak < 0 || player_peak < 0) {
      state.SkipWithError(zarv_peak < 0 ? "the render failed in its child" : "the player failed in its child");
      return;
    }
  }
  wav_size = zarv::bench::value_or_exit(zarv::convert::music_render_mod_wav(mod), "the render").size();
  constexpr double kMiB = 1024.0 * 1024.0;
  const double budget = static_cast<double>(wav_size + mod.size());
  state.counters["wav_plus_mod_MiB"] = budget / kMiB;
  state.counters["zarv_peak_MiB"] = zarv_peak / kMiB;
  state.counters["player_peak_MiB"] = player_peak / kMiB;
  state.counters["zarv_ratio"] = zarv_peak / budget;
  state.SetLabel(song_name(state.range(0)));
}

void BM_ZarvP41aToProTracker(benchmark::State& state) {
  const auto packed = zarv::samples::module_demo_packed();
  std::size_t out_size = 0;
  for (auto _ : state) {
    auto module = zarv::music::ModP41::parse(packed);
    if (!zarv::bench::succeeded(state, module, "reading the packed module")) return;
    auto mod = module->to_protracker();
    out_size = mod.size();
    benchmark::DoNotOptimize(mod.data());
  }
  zarv::bench::count_bytes(state, out_size);
  state.SetLabel("demo song: " + std::to_string(packed.size()) + " bytes packed, " + std::to_string(out_size) +
                 " bytes written");
}

void BM_Memcpy(benchmark::State& state) {
  const auto mod = zarv::samples::module_demo_protracker();
  std::vector<std::uint8_t> copy(mod.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), mod.data(), mod.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  zarv::bench::count_bytes(state, mod.size());
  state.SetLabel("the demo song's ProTracker size");
}

BENCHMARK(BM_ZarvRenderModWav)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerRenderFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarvP41aToProTracker);
BENCHMARK(BM_Memcpy);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
