// `zarv music render` as a user runs it, beside the module player's own
// command-line player rendering the same module with equal settings: a
// generated five-minute ProTracker module, 44,100 Hz 16-bit stereo, one
// pass, no dither, the player's default interpolation on both sides.
//
// Each command runs five times in a child process; the figures are the
// medians of its CPU time (user + system) and of its peak resident memory,
// as wait4 reports them, and their ratios to the player's. Rendered are:
// - zarv to a file (-o): the WAV written as the song plays;
// - zarv to standard output redirected to a file: the whole WAV in memory
//   first (standard output cannot go back to fill in the header).
// Both files must be the same bytes, a complete WAV file of the song's
// length; any failed render, or a file that is not so, fails the benchmark
// (exit 1).
//
// usage: zarv_render_command_bench [ZARV [PLAYER]]  (defaults: the zarv
// built beside this benchmark, openmpt123 from PATH)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "samples/module_samples.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr double kMemoryTarget = 1.5;
constexpr double kCpuTarget = 1.1;

struct Usage {
  double cpu_seconds = 0;
  double peak_mib = 0;
};

// Runs `args` with standard output to `stdout_path` (or /dev/null); its
// usage, or nothing when it could not run or did not exit with 0.
std::optional<Usage> run_once(const std::vector<std::string>& args, const std::string& stdout_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    return std::nullopt;
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (wait status %d)\n", argv[0], status);
    return std::nullopt;
  }
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of kRuns runs; nothing when any run failed.
std::optional<Usage> measure(const std::vector<std::string>& args, const std::string& stdout_path) {
  std::vector<double> cpu;
  std::vector<double> peak;
  for (int i = 0; i < kRuns; ++i) {
    const auto usage = run_once(args, stdout_path);
    if (!usage) return std::nullopt;
    cpu.push_back(usage->cpu_seconds);
    peak.push_back(usage->peak_mib);
  }
  return Usage{median(cpu), median(peak)};
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

// Seconds of sound in a 16-bit stereo WAV file written by zarv; nothing when
// its header does not describe the whole file.
std::optional<double> wav_seconds(const std::vector<std::uint8_t>& wav) {
  if (wav.size() < 44 || u32_at(wav, 4) != wav.size() - 8 || u32_at(wav, 40) != wav.size() - 44) return std::nullopt;
  return static_cast<double>(wav.size() - 44) / (4 * 44100.0);
}

void print_row(const char* name, const Usage& usage, const Usage& anchor) {
  std::printf("%-34s %8.3f s CPU %6.2fx   %7.1f MiB peak %6.2fx\n", name, usage.cpu_seconds,
              usage.cpu_seconds / anchor.cpu_seconds, usage.peak_mib, usage.peak_mib / anchor.peak_mib);
}

int run(const std::string& zarv, const std::string& player) {
  char pattern[] = "/tmp/zarv-render-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path module = dir / "long.mod";
  {
    const auto bytes = zarv::samples::module_long_protracker(300);
    std::ofstream(module, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string streamed = (dir / "streamed.wav").string();
  const std::string in_memory = (dir / "in-memory.wav").string();
  const auto anchor = measure({player, "--render", "--force", "-q", "--samplerate", "44100", "--channels", "2",
                               "--no-float", "--dither", "0", "--subsong", "0", "--repeat", "0", module.string()},
                              "/dev/null");
  const auto to_file = measure({zarv, "music", "render", module.string(), "-o", streamed}, "/dev/null");
  const auto to_stdout = measure({zarv, "music", "render", module.string()}, in_memory);
  const auto file_bytes = read_file(streamed);
  const auto stdout_bytes = read_file(in_memory);
  const auto seconds = wav_seconds(file_bytes);
  const bool player_wrote = fs::exists(module.string() + ".wav");
  fs::remove_all(dir);

  if (!anchor || !to_file || !to_stdout || !player_wrote) return 1;
  if (!seconds || *seconds < 290) {
    std::fprintf(stderr, "the file zarv wrote is not a complete WAV file of the song\n");
    return 1;
  }
  if (file_bytes != stdout_bytes) {
    std::fprintf(stderr, "the WAV written as it plays differs from the one made in memory\n");
    return 1;
  }
  std::printf("five-minute module (%.1f s of sound), median of %d runs each\n", *seconds, kRuns);
  print_row("player's command (anchor)", *anchor, *anchor);
  print_row("zarv music render -o FILE", *to_file, *anchor);
  print_row("zarv music render > FILE (memory)", *to_stdout, *anchor);
  const double memory = to_file->peak_mib / anchor->peak_mib;
  const double cpu = to_file->cpu_seconds / anchor->cpu_seconds;
  std::printf("targets for -o FILE: peak memory %.2fx <= %.1fx %s, CPU %.2fx <= %.1fx %s\n", memory, kMemoryTarget,
              memory <= kMemoryTarget ? "met" : "MISSED", cpu, kCpuTarget, cpu <= kCpuTarget ? "met" : "MISSED");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string zarv = argc > 1 ? argv[1] : ZARV_COMMAND;
  const std::string player = argc > 2 ? argv[2] : "openmpt123";
  return run(zarv, player);
}
