// `zarv graphics pack` as a user runs it, beside `zarv graphics extract` of
// the same archive: generated format-4 archives of 10 to 10,000 images of
// 16 x 12 to 63 x 47 pixels, every tenth one an overlay drawn over the one
// before it.
//
// For each size: the archive is extracted with --manifest, packed back
// untouched, then one plain image in ten is repainted (its PNG rewritten
// with other colours of its palette) and the folder packed again, then
// every plain image is repainted and the folder packed once more. Each
// command runs five times in a child process; the figures are the medians
// of its CPU time (user + system) as wait4 reports it, per image and beside
// extract's. Growth is linear when the CPU per image of the largest archive
// is at most 1.25 times that of the 1,000-image one.
//
// Results are checked, never only timed: the untouched pack must give the
// archive back byte for byte, and a repainted one must draw every
// repainted image as its PNG shows it and every other plain image as
// before, and say how many images it re-encoded. Any failed command or
// wrong result fails the benchmark (exit 1).
//
// usage: zarv_pack_command_bench [ZARV]  (default: the zarv built beside
// this benchmark)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/archive.hpp"
#include "samples/bytes.hpp"
#include "samples/graphics_encoders.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zarv::samples::Order;
using zarv::samples::Picture;

constexpr int kRuns = 5;
constexpr double kCpuTarget = 1.2;
constexpr double kGrowthTarget = 1.25;
constexpr std::uint16_t kSizes[] = {10, 100, 1000, 3000, 10000};

// ---- the archive ----

// 16 colours from dark blue to pale yellow, all distinct.
std::vector<std::uint8_t> palette16() {
  std::vector<std::uint8_t> out;
  for (unsigned k = 0; k < 16; ++k) {
    out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(10 + 16 * k),
                           static_cast<std::uint8_t>(10 + 15 * k), static_cast<std::uint8_t>(30 + 11 * k)});
  }
  return out;
}

Picture picture(std::size_t k) {
  Picture p;
  p.width = static_cast<std::uint16_t>(16 + (k * 7) % 48);
  p.height = static_cast<std::uint16_t>(12 + (k * 5) % 36);
  p.pixels.resize(std::size_t{p.width} * p.height);
  // Bands, slopes and runs, so that the codec's commands all get used.
  for (std::size_t y = 0; y < p.height; ++y) {
    for (std::size_t x = 0; x < p.width; ++x) {
      p.pixels[y * p.width + x] = static_cast<std::uint8_t>(((x * (k % 5 + 1) + y * (k % 3 + 1) + k) / 3) % 16);
    }
  }
  return p;
}

// An overlay of `base`: a frame of colour 15 and a diagonal, transparent
// elsewhere.
Picture overlay_of(const Picture& base) {
  Picture p = base;
  for (std::size_t y = 0; y < p.height; ++y) {
    for (std::size_t x = 0; x < p.width; ++x) {
      if (x == 0 || y == 0 || x + 1 == p.width || y + 1 == p.height || x == y) p.pixels[y * p.width + x] = 15;
    }
  }
  return p;
}

struct Generated {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> overlay;  // per image, in key order
};

// Image k has the class numbers (1 + k / 256, k % 256, 0): categories 8
// and up take their palette from the six-palette set at (8, 3), the others
// from the general palette at (1, 0).
Generated generate(std::uint16_t count) {
  struct Entry {
    std::uint8_t cls1, cls2, cls3, cls4;
    std::uint16_t data;
  };
  std::vector<std::vector<std::uint8_t>> items;  // items 1 onwards
  std::vector<Entry> entries;
  auto add = [&](std::vector<std::uint8_t> bytes) {
    items.push_back(std::move(bytes));
    return static_cast<std::uint16_t>(items.size());
  };
  const auto palette = palette16();
  entries.push_back({1, 0, 9, 0, add(palette)});
  std::vector<std::uint8_t> set;
  for (int block = 0; block < 6; ++block) set.insert(set.end(), palette.begin(), palette.end());
  entries.push_back({8, 3, 9, 0, add(set)});

  Generated out;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> underlays;
  Picture previous;
  std::uint16_t previous_item = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const bool overlay = k % 10 == 9;
    std::uint16_t item = 0;
    if (overlay) {
      item = add(zarv::samples::encode_4bit_body(overlay_of(previous), Order::Little, &previous, std::nullopt));
      underlays.emplace_back(item, previous_item);
    } else {
      previous = picture(k);
      item = add(zarv::samples::encode_c4towns(previous, Order::Little));
      previous_item = item;
    }
    entries.push_back({static_cast<std::uint8_t>(1 + k / 256), static_cast<std::uint8_t>(k % 256), 1, 0,
                       static_cast<std::uint16_t>(item)});
    out.overlay.push_back(overlay);
  }
  zarv::samples::Bytes table(Order::Little);
  for (auto [overlay, base] : underlays) table.u16(overlay).u16(base);
  entries.push_back({0, 0, 8, 0, add(table.take())});

  zarv::samples::Bytes index(Order::Big);
  index.u8(0x80).u8(0x01).u16be(static_cast<std::uint16_t>(entries.size())).u16be(0);
  for (const auto& e : entries) index.u8(e.cls1).u8(e.cls2).u8(e.cls3).u8(e.cls4).u8(0).u8(0).u16be(e.data);
  zarv::samples::Bytes file(Order::Little);
  file.u16(0x8004).u16(static_cast<std::uint16_t>(items.size() + 1)).u32(static_cast<std::uint32_t>(index.size()));
  for (const auto& item : items) file.u16(static_cast<std::uint16_t>(item.size()));
  file.raw(index.data());
  for (const auto& item : items) file.raw(item);
  out.bytes = file.take();
  return out;
}

// ---- running the command ----

// Runs `args` with standard error to `stderr_path`; its CPU seconds, or
// nothing when it could not run or did not exit with 0.
std::optional<double> run_once(const std::vector<std::string>& args, const std::string& stderr_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    std::fprintf(stderr, "%s %s failed (wait status %d); see %s\n", args[0].c_str(), args[2].c_str(), status,
                 stderr_path.c_str());
    return std::nullopt;
  }
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The median CPU seconds of kRuns runs; nothing when any run failed.
std::optional<double> measure(const std::vector<std::string>& args, const std::string& stderr_path) {
  std::vector<double> cpu;
  for (int i = 0; i < kRuns; ++i) {
    const auto seconds = run_once(args, stderr_path);
    if (!seconds) return std::nullopt;
    cpu.push_back(*seconds);
  }
  std::sort(cpu.begin(), cpu.end());
  return cpu[cpu.size() / 2];
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string last_line(const fs::path& path) {
  const auto bytes = read_file(path);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

std::string png_name(std::size_t k) {
  char name[32];
  std::snprintf(name, sizeof name, "%03zu-%03zu-000.png", 1 + k / 256, k % 256);
  return name;
}

std::optional<zarv::graphics::DecodedImage> decode(const zarv::graphics::Archive& archive, std::size_t k) {
  auto decoded = archive.decode_image(static_cast<std::uint8_t>(1 + k / 256), static_cast<std::uint8_t>(k % 256), 0);
  if (!decoded || !*decoded) return std::nullopt;
  return **decoded;
}

// ---- one size ----

struct Figures {
  double extract = 0;
  double untouched = 0;
  double tenth = 0;  // one plain image in ten repainted
  double all = 0;    // every plain image repainted
};

// The files of one size and what each image must look like once packed.
class Size {
 public:
  Size(std::string zarv, const fs::path& work, std::uint16_t count)
      : zarv_(std::move(zarv)),
        count_(count),
        generated_(generate(count)),
        archive_path_(work / "graphics.dat"),
        folder_(work / "png"),
        packed_(work / "packed.dat"),
        log_((work / "stderr.txt").string()),
        wanted_(count) {
    write_file(archive_path_, generated_.bytes);
  }

  std::optional<Figures> run() {
    auto archive = zarv::graphics::Archive::parse(generated_.bytes);
    if (!archive) {
      std::fprintf(stderr, "the generated archive does not parse: %s\n", archive.error().message().c_str());
      return std::nullopt;
    }
    Figures figures;
    const auto extract =
        measure({zarv_, "graphics", "extract", "--manifest", archive_path_.string(), "-d", folder_.string()}, log_);
    if (!extract) return std::nullopt;
    figures.extract = *extract;

    const auto untouched = pack();
    if (!untouched) return std::nullopt;
    figures.untouched = *untouched;
    if (read_file(packed_) != generated_.bytes) {
      std::fprintf(stderr, "%u images: the untouched folder does not pack to the archive it came from\n", count_);
      return std::nullopt;
    }
    const auto tenth = repaint_and_pack(*archive, 10);
    if (!tenth) return std::nullopt;
    figures.tenth = *tenth;
    const auto all = repaint_and_pack(*archive, 1);
    if (!all) return std::nullopt;
    figures.all = *all;
    return figures;
  }

 private:
  std::optional<double> pack() {
    return measure({zarv_, "graphics", "pack", folder_.string(), "-o", packed_.string()}, log_);
  }

  // Repaints every `step`-th plain image not repainted yet (each pixel moved
  // to the next colour of its palette, which holds 16 distinct ones), packs
  // and checks the archive packed.
  std::optional<double> repaint_and_pack(const zarv::graphics::Archive& archive, std::size_t step) {
    for (std::size_t k = 3 % step; k < count_; k += step) {
      if (generated_.overlay[k] || wanted_[k]) continue;
      auto image = decode(archive, k);
      if (!image) {
        std::fprintf(stderr, "image %zu of the generated archive does not draw\n", k);
        return std::nullopt;
      }
      for (auto& p : image->image.pixels) p = static_cast<std::uint8_t>((p + 1) % 16);
      write_file(folder_ / png_name(k), image->image.to_png(image->palette).bytes());
      wanted_[k] = std::move(image->image);
      ++repainted_;
    }
    const auto seconds = pack();
    if (!seconds || !check(archive)) return std::nullopt;
    return seconds;
  }

  bool check(const zarv::graphics::Archive& archive) const {
    const std::string summary = "packed " + std::to_string(count_) + (count_ == 1 ? " image: " : " images: ") +
                                std::to_string(repainted_) + " re-encoded, " + std::to_string(count_ - repainted_) +
                                " unchanged";
    if (last_line(log_) != summary) {
      std::fprintf(stderr, "%u images: pack said \"%s\", not \"%s\"\n", count_, last_line(log_).c_str(),
                   summary.c_str());
      return false;
    }
    const auto packed_bytes = read_file(packed_);
    auto result = zarv::graphics::Archive::parse(packed_bytes);
    if (!result) {
      std::fprintf(stderr, "%u images: the packed archive does not parse: %s\n", count_,
                   result.error().message().c_str());
      return false;
    }
    for (std::size_t k = 0; k < count_; ++k) {
      const auto now = decode(*result, k);
      const auto before = decode(archive, k);
      if (!now || !before) {
        std::fprintf(stderr, "%u images: image %zu does not draw after packing\n", count_, k);
        return false;
      }
      if (generated_.overlay[k]) continue;  // drawn over a repainted image, it shows the new one
      const zarv::graphics::Image& expected = wanted_[k] ? *wanted_[k] : before->image;
      if (now->image.pixels != expected.pixels || now->image.width != expected.width) {
        std::fprintf(stderr, "%u images: image %zu is not drawn as its PNG shows it\n", count_, k);
        return false;
      }
    }
    return true;
  }

  std::string zarv_;
  std::uint16_t count_;
  Generated generated_;
  fs::path archive_path_, folder_, packed_;
  std::string log_;
  std::vector<std::optional<zarv::graphics::Image>> wanted_;
  std::size_t repainted_ = 0;
};

int run(const std::string& zarv) {
  char pattern[] = "/tmp/zarv-pack-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = pattern;
  std::printf("CPU seconds, median of %d runs (per image in microseconds, ratio to extract)\n", kRuns);
  std::printf("%7s %18s %25s %25s %25s\n", "images", "extract", "pack, untouched", "pack, 1 in 10 changed",
              "pack, all changed");
  std::vector<std::pair<std::uint16_t, Figures>> rows;
  for (const std::uint16_t count : kSizes) {
    fs::remove_all(work / "png");
    const auto figures = Size(zarv, work, count).run();
    if (!figures) {
      std::fprintf(stderr, "files kept in %s\n", work.c_str());
      return 1;
    }
    const double n = count;
    auto cell = [&](double seconds) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3f (%.1f, %.2fx)", seconds, 1e6 * seconds / n, seconds / figures->extract);
      return std::string(text);
    };
    std::printf("%7u %9.3f (%6.1f) %25s %25s %25s\n", count, figures->extract, 1e6 * figures->extract / n,
                cell(figures->untouched).c_str(), cell(figures->tenth).c_str(), cell(figures->all).c_str());
    std::fflush(stdout);
    rows.emplace_back(count, *figures);
  }
  fs::remove_all(work);

  // From 1,000 images up, where start-up no longer dominates.
  const auto& [small_count, small] = rows[2];
  const auto& [large_count, large] = rows.back();
  double worst = 0;
  double growth = 0;
  for (std::size_t k = 2; k < rows.size(); ++k) {
    const Figures& f = rows[k].second;
    worst = std::max({worst, f.untouched / f.extract, f.tenth / f.extract, f.all / f.extract});
  }
  for (auto part : {&Figures::untouched, &Figures::tenth, &Figures::all}) {
    growth = std::max(growth, (large.*part / large_count) / (small.*part / small_count));
  }
  std::printf(
      "targets from 1,000 images up: pack CPU %.2fx extract's <= %.1fx %s; CPU per image at %u images "
      "%.2fx that at %u <= %.2fx %s\n",
      worst, kCpuTarget, worst <= kCpuTarget ? "met" : "MISSED", large_count, growth, small_count, kGrowthTarget,
      growth <= kGrowthTarget ? "met" : "MISSED");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc > 1 ? argv[1] : ZARV_COMMAND); }
