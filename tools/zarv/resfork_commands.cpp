// zarv resfork and zarv sound: what a Macintosh resource fork holds, single
// resources out of it, every resource (and every sound as WAV) into a
// directory, and one 'snd ' resource as WAV.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "music/mac_rsrc.hpp"
#include "music/snd.hpp"
#include "resource_names.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

const music::TypeCode kSndType = {'s', 'n', 'd', ' '};

// The fork in `bytes` (read from `input`), or nothing after saying why not.
// The fork's resources are views into `bytes`.
std::optional<music::ResourceFork> open_fork(const std::string& input, std::span<const std::uint8_t> bytes) {
  auto fork = music::ResourceFork::open(bytes);
  if (!fork) {
    report_error(display_name(input) + ": " + fork.error().message());
    return std::nullopt;
  }
  return std::move(*fork);
}

struct ListArgs {
  std::string input;
  std::string output;
  bool json = false;
};

std::string table_of(const music::ResourceFork& fork) {
  std::string table = "TYPE          ID        SIZE  NAME\n";
  char line[64];
  for (const music::Resource& r : fork.resources) {
    const std::string type = "'" + escaped_text(r.type_code) + "'";
    std::snprintf(line, sizeof line, "%-8s  %6d  %10zu  ", type.c_str(), r.id, r.data.size());
    table += line;
    table += r.name ? "\"" + escaped_text(*r.name) + "\"" : "-";
    table += '\n';
  }
  return table;
}

int run_list(const ListArgs& args) {
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  if (args.json) return finish(zarv_resfork_list_json(bytes->data(), bytes->size()), args.output, true);
  auto fork = open_fork(args.input, *bytes);
  if (!fork) return kExitFailed;
  const std::string table = table_of(*fork);
  return write_output(args.output, {reinterpret_cast<const std::uint8_t*>(table.data()), table.size()}) ? kExitOk
                                                                                                        : kExitFailed;
}

struct ExtractArgs {
  std::string input;
  std::string type;
  int id = 0;
  std::string output;
};

int run_extract(const ExtractArgs& args) {
  const auto type = type_code_argument(args.type);
  if (!type) {
    report_error("a resource type has 1 to 4 characters (shorter ones are padded with spaces), not \"" + args.type +
                 "\"");
    return kExitUsage;
  }
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  return finish(zarv_resfork_extract(bytes->data(), bytes->size(), *type, static_cast<std::int16_t>(args.id)),
                args.output, false);
}

struct ExtractAllArgs {
  std::string input;
  std::string dir = ".";
};

struct Failure {
  std::string stem;
  std::string reason;
};

// Writes `bytes` to dir/name, noting a failure.
void write_file(const fs::path& dir, const std::string& name, std::span<const std::uint8_t> bytes,
                std::vector<Failure>& failures, const std::string& stem) {
  const fs::path file = dir / name;
  if (!write_output(file.string(), bytes)) failures.push_back({stem, "cannot write " + file.string()});
}

// Prints what was written on stdout and the failures, grouped by reason, on
// stderr. Returns whether everything succeeded.
bool report(const std::string& name, std::size_t resources, std::size_t sounds, std::size_t wavs,
            const std::vector<Failure>& failures, const fs::path& dir) {
  std::printf("%s: extracted %zu resources and %zu of %zu sounds as WAV to %s\n", name.c_str(), resources, wavs, sounds,
              dir.string().c_str());
  if (failures.empty()) return true;
  report_error(name + ": " + std::to_string(failures.size()) + " files failed:");
  std::map<std::string, std::string> by_reason;
  for (const Failure& f : failures) {
    std::string& list = by_reason[f.reason];
    list += (list.empty() ? "" : ", ") + f.stem;
  }
  for (const auto& [reason, list] : by_reason) report_error("  " + list + ": " + reason);
  return false;
}

int run_extract_all(const ExtractAllArgs& args) {
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  auto fork = open_fork(args.input, *bytes);
  if (!fork) return kExitFailed;
  const fs::path dir = args.dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    report_error("cannot create " + dir.string() + ": " + ec.message());
    return kExitFailed;
  }
  const std::string name = display_name(args.input);
  std::vector<Failure> failures;
  std::size_t sounds = 0;
  std::size_t wavs = 0;
  Progress progress("extracting " + name, fork->resources.size());
  std::size_t done = 0;
  for (const music::Resource& r : fork->resources) {
    const std::string stem = resource_file_stem(r.type_code, r.id);
    write_file(dir, stem + ".bin", r.data, failures, stem);
    if (r.type_code == kSndType) {
      ++sounds;
      auto snd = music::Snd::parse(r.data);
      if (!snd) {
        failures.push_back({stem, snd.error().message()});
      } else {
        const std::size_t failed_before = failures.size();
        write_file(dir, stem + ".wav", snd->to_wav().bytes(), failures, stem);
        if (failures.size() == failed_before) ++wavs;
      }
    }
    progress.advance(++done);
  }
  return report(name, fork->resources.size(), sounds, wavs, failures, dir) ? kExitOk : kExitFailed;
}

}  // namespace

void add_resfork_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("resfork", "Macintosh resource forks: bare, AppleDouble or MacBinary");
  group->require_subcommand(1);

  auto list = std::make_shared<ListArgs>();
  auto* cmd = group->add_subcommand("list", "List every resource: type, id, size and name");
  add_io_options(*cmd, list->input, list->output, "Write the list here");
  cmd->add_flag("--json", list->json, "Write the list as a JSON array instead of a table");
  cmd->callback([&dispatch, list] { dispatch.action = [list] { return run_list(*list); }; });

  auto extract = std::make_shared<ExtractArgs>();
  cmd = group->add_subcommand("extract", "One resource's payload, chosen by type and id");
  cmd->add_option("input", extract->input, "Input file, or - for standard input")->required();
  cmd->add_option("type", extract->type, "Resource type, 1 to 4 characters, padded with spaces (snd, TEXT)")
      ->required();
  cmd->add_option("id", extract->id, "Resource id, -32768 to 32767")->required()->check(CLI::Range(-32768, 32767));
  cmd->add_option("-o,--output", extract->output, "Write the payload here (default: standard output)");
  cmd->callback([&dispatch, extract] { dispatch.action = [extract] { return run_extract(*extract); }; });

  auto all = std::make_shared<ExtractAllArgs>();
  cmd = group->add_subcommand("extract-all",
                              "Every resource to TYPE_ID.bin in a directory, and every 'snd ' also as TYPE_ID.wav");
  cmd->add_option("input", all->input, "Input file, or - for standard input")->required();
  cmd->add_option("-d,--dir", all->dir, "Directory to write into (created if missing; default: .)");
  cmd->callback([&dispatch, all] { dispatch.action = [all] { return run_extract_all(*all); }; });

  auto* sound = app.add_subcommand("sound", "Macintosh sounds");
  sound->require_subcommand(1);
  add_conversion(*sound, dispatch, "snd-to-wav", "Convert a 'snd ' resource (as extracted) to an 8-bit mono WAV",
                 "Write the WAV file here", zarv_music_snd_to_wav, false, ".wav");
}

}  // namespace zarv::cli
