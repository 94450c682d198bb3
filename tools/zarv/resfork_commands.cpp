// zarv resfork and zarv sound: what a Macintosh resource fork holds, single
// resources out of it, every resource (and every sound as WAV) into a
// directory, resources replaced, added and removed; one 'snd ' resource as
// WAV and a WAV file as a 'snd ' resource.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "codec/result.hpp"
#include "convert/operations.hpp"
#include "mac/fork_writer.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"
#include "music/wav.hpp"
#include "number_option.hpp"
#include "output_budget.hpp"
#include "resource_names.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

// Compared with each resource's type code to pick out the sounds that extract-all also writes as
// WAV.
const mac::TypeCode kSndType = {'s', 'n', 'd', ' '};

// The library says where a fork's reference lists would run past its end;
// when the type list's counts alone ask for more than the fork holds, this
// says so too.
std::string reference_count_hint(const music::Error& error) {
  // Only the library's ReferenceCountTooLarge error gets a hint; every other error adds an empty
  // string.
  const auto* count = error.get_if<music::ReferenceCountTooLarge>();
  if (count == nullptr) return {};
  // At 12 bytes a reference, a count of 10,000 asks for 120,000 bytes of reference list.
  return "; the type list counts " + plural(count->count, "reference", "references") +
         " of 12 bytes each, more than the fork holds";
}

std::string reference_count_hint(const convert::ConvertError& error) {
  // Looks through a conversion error for a fork error and adds nothing when it holds another kind.
  const auto* fork_error = error.get_if<music::Error>();
  return fork_error == nullptr ? std::string() : reference_count_hint(*fork_error);
}

// The fork in `bytes` (read from `input`), or nothing after saying why not.
// The fork's resources are views into `bytes`.
std::optional<mac::ResourceFork> open_fork(const std::string& input, std::span<const std::uint8_t> bytes) {
  auto fork = mac::ResourceFork::open(bytes);
  if (!fork) {
    report_failure({input, bytes}, "resfork", fork.error().message(), reference_count_hint(fork.error()));
    return std::nullopt;
  }
  return std::move(*fork);
}

struct ForkListArgs {
  std::string input;
  std::string output;
  bool json = false;
};

// The table people read; nothing past the bound a JSON list has, which
// only a fork of many references to one long name reaches.
codec::Result<std::string, convert::ConvertError> table_of(const mac::ResourceFork& fork, std::size_t input_size) {
  // The bound comes from the input's size and is tested after each line, so an oversized table
  // stops early and the error says how many lines fit.
  const std::size_t limit = convert::resource_list_limit(input_size);
  std::string table = "TYPE          ID        SIZE  NAME\n";
  // snprintf writes at most sizeof line bytes; the name, which can be long, is appended to the
  // string afterwards rather than formatted into this buffer.
  char line[64];
  for (std::size_t i = 0; i < fork.resources.size(); ++i) {
    const mac::Resource& r = fork.resources[i];
    const std::string type = "'" + escaped_text(r.type_code) + "'";
    // Columns line up with the header: the quoted type left-justified in 8, the id right-justified
    // in 6, the size in 10, each followed by two spaces.
    std::snprintf(line, sizeof line, "%-8s  %6d  %10zu  ", type.c_str(), r.id, r.data.size());
    table += line;
    // A resource without a name shows "-", while a named one shows its escaped name in quotes.
    table += r.name ? "\"" + escaped_text(*r.name) + "\"" : "-";
    table += '\n';
    if (table.size() > limit)
      return tl::unexpected(convert::ResourceListTooLarge{limit, input_size, i + 1, fork.resources.size()});
  }
  return table;
}

int run_fork_list(const ForkListArgs& args) {
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  // The JSON list comes straight from the library and never opens the fork here.
  if (args.json) {
    auto list = convert::resfork_list_json(bytes->span());
    if (!list) {
      report_failure({args.input, bytes->span()}, "resfork", list.error().message(),
                     reference_count_hint(list.error()));
      return kExitFailed;
    }
    return write_result(args.output, list->bytes(), Content::Text);
  }
  // The fork's resources point into `bytes`, which lives until this function returns.
  auto fork = open_fork(args.input, *bytes);
  if (!fork) return kExitFailed;
  const auto table = table_of(*fork, bytes->size());
  if (!table) {
    // The table's error goes out with the input's display name only, through report_error rather
    // than report_failure.
    report_error(display_name(args.input) + ": " + table.error().message());
    return kExitFailed;
  }
  return write_output(args.output, {reinterpret_cast<const std::uint8_t*>(table->data()), table->size()}) ? kExitOk
                                                                                                          : kExitFailed;
}

struct ForkExtractArgs {
  std::string input;
  std::string type;
  int id = 0;
  std::string output;
};

int run_fork_extract(const ForkExtractArgs& args) {
  // The type comes back packed in one integer with the first character in the top byte. It is
  // checked before any input is read, so a bad type is a usage error.
  const auto type = type_code_argument(args.type);
  if (!type) {
    report_error("a resource type has 1 to 4 characters (shorter ones are padded with spaces), not \"" +
                 terminal_line(args.type) + "\"");
    return kExitUsage;
  }
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  mac::TypeCode code{};
  // Unpacking takes the top byte first: a packed "snd " gives 's', 'n', 'd', ' ' in order.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(*type >> (24 - 8 * i));
  // The id option's range keeps the value within -32768 to 32767, so the cast to int16 keeps it
  // unchanged.
  const auto payload = convert::resfork_extract(bytes->span(), code, static_cast<std::int16_t>(args.id));
  if (!payload) {
    // A missing resource gets a pointer to the list command. Any other error gets the
    // reference-count hint, which may be empty.
    const bool not_found = payload.error().get_if<convert::ResourceNotFound>() != nullptr;
    report_failure({args.input, bytes->span()}, "resfork", payload.error().detail(),
                   not_found ? "; 'zarv resfork list " + display_name(args.input) + "' shows every resource"
                             : reference_count_hint(payload.error()));
    return kExitFailed;
  }
  return write_result(args.output, *payload, Content::Binary);
}

struct ExtractAllArgs {
  std::string input;
  std::string dir;
  bool allow_shared_payloads = false;
  // Defaults to the library's ratio unless --max-ratio sets another.
  unsigned max_ratio = OutputBudget::kDefaultRatio;
};

// One file extract-all writes: a resource's payload as it is, or a sound's
// WAV, made only when it is written.
struct PlannedFile {
  // File name relative to the output directory.
  std::string name;
  // For a .bin file, a view into the input's bytes; left empty for a .wav file.
  std::span<const std::uint8_t> payload;
  // The decoded sound for a .wav file, turned into WAV bytes only when the file is written.
  std::optional<mac::Snd> sound;
  // Bytes the file will take on disk, summed for the output budget before anything is written.
  std::uint64_t size = 0;
};

// Files that could not be made, grouped by reason for the summary.
class Failures {
 public:
  // try_emplace gives a new reason the index groups_.size() before the push, which is the slot the
  // group then takes.
  void add(const std::string& reason, const std::string& file) {
    auto [it, fresh] = index_.try_emplace(reason, groups_.size());
    if (fresh) groups_.push_back({reason, {}, 0});
    Group& group = groups_[it->second];
    // Only the first kNamesShown files are kept by name, but every file is counted.
    if (group.first_files.size() < kNamesShown) group.first_files.push_back(file);
    ++group.count;
    ++total_;
  }
  std::size_t total() const { return total_; }

  // One line per reason, in the order reasons first came up: the reason,
  // how many files it stopped and the first few of them.
  void report(const std::string& source) const {
    // For example, seven files stopped by one reason show as "a, b, c, d, e and 2 more".
    report_error(source + ": " + plural(total_, "file", "files") + " failed:");
    for (const Group& group : groups_) {
      std::string names;
      for (const std::string& file : group.first_files) names += (names.empty() ? "" : ", ") + file;
      if (group.count > group.first_files.size())
        names += " and " + std::to_string(group.count - group.first_files.size()) + " more";
      report_error("  " + group.reason + " (" + plural(group.count, "file", "files") + "): " + names);
    }
  }

 private:
  static constexpr std::size_t kNamesShown = 5;
  struct Group {
    std::string reason;
    std::vector<std::string> first_files;
    std::size_t count;
  };
  std::vector<Group> groups_;
  // Maps each reason to its slot in groups_, so lookups go by reason while groups_ keeps the order
  // in which reasons first came up.
  std::map<std::string, std::size_t> index_;
  std::size_t total_ = 0;
};

// A write error's message without the file's path, so that every file
// that failed for one reason shares one line ("cannot write: No space
// left on device").
std::string reason_of(const FileError& error, const std::string& path) {
  // For the message "cannot write /out/A.bin: No space left on device" and the path "/out/A.bin",
  // the path and the space before it go, leaving "cannot write: No space left on device".
  std::string reason = error.message();
  const std::size_t at = reason.find(path);
  // A message that does not contain the path is kept whole; only the first occurrence is removed.
  if (at == std::string::npos) return reason;
  const std::size_t from = at > 0 && reason[at - 1] == ' ' ? at - 1 : at;
  return reason.erase(from, at + path.size() - from);
}

// Every file, in map order: TYPE_ID.bin for each resource and TYPE_ID.wav
// for each sound; a sound that does not decode is a failure at once.
std::vector<PlannedFile> plan_files(const mac::ResourceFork& fork, Failures& failures, std::size_t& sounds) {
  std::vector<PlannedFile> files;
  files.reserve(fork.resources.size());
  // claim gives each resource its own stem, so two resources with one type and id do not write to
  // the same name.
  ResourceStems stems;
  for (const mac::Resource& r : fork.resources) {
    const std::string stem = stems.claim(r.type_code, r.id);
    // Every resource gets a .bin, sounds included.
    files.push_back({stem + ".bin", r.data, std::nullopt, r.data.size()});
    if (r.type_code != kSndType) continue;
    // Every 'snd ' is counted, decoded or not, for the summary's "N of M sounds".
    ++sounds;
    auto snd = mac::Snd::parse(r.data);
    if (!snd) {
      // A sound that fails to decode still has its .bin written; only its .wav is lost.
      failures.add(snd.error().message(), stem + ".wav");
      continue;
    }
    const std::uint64_t samples = snd->samples.size();
    // One byte per 8-bit mono sample plus the header, plus a pad byte when the count is odd, since
    // RIFF chunks have even length: 1001 samples take the header plus 1002 bytes.
    files.push_back({stem + ".wav", {}, std::move(*snd), music::kWavHeaderSize + samples + (samples & 1)});
  }
  return files;
}

// Why the planned files must not be written, or nothing when they may.
std::optional<std::string> refusal(const ExtractAllArgs& args, const mac::ResourceFork& fork,
                                   const std::vector<PlannedFile>& files, std::size_t input_size) {
  // The shared-payload check runs only when overlaps are not allowed, and before the budget check.
  if (!args.allow_shared_payloads) {
    if (auto shared = convert::shared_payload_refusal(fork))
      return *shared + "; nothing written (--allow-shared-payloads writes each one out anyway)";
  }
  std::uint64_t total = 0;
  // The sizes are summed in 64 bits, so many large files cannot wrap the total.
  for (const PlannedFile& file : files) total += file.size;
  const OutputBudget budget(input_size, args.max_ratio);
  if (!budget.allows(total))
    return budget_refusal(budget, "writing every resource would take " + std::to_string(total) + " bytes");
  return std::nullopt;
}

int run_extract_all(const ExtractAllArgs& args) {
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  auto fork = open_fork(args.input, *bytes);
  if (!fork) return kExitFailed;
  const std::string name = display_name(args.input);
  Failures failures;
  std::size_t sounds = 0;
  const std::vector<PlannedFile> files = plan_files(*fork, failures, sounds);
  // Both refusals come before any directory is made or any file is written, so a refused run
  // leaves nothing behind.
  if (const auto why = refusal(args, *fork, files, bytes->size())) {
    report_error(name + ": " + *why);
    return kExitFailed;
  }
  const fs::path dir = args.dir;
  std::vector<std::string> outputs;
  // Every output path is built up front, so the overwrite check sees them all at once.
  for (const PlannedFile& file : files) outputs.push_back((dir / file.name).string());
  if (refuse_overwriting_inputs({args.input}, outputs)) return kExitUsage;
  std::error_code ec;
  // The error_code form of create_directories does not throw, and a directory that already exists
  // passes.
  fs::create_directories(dir, ec);
  if (ec) {
    report_error("cannot create " + terminal_line(dir.string()) + ": " + ec.message());
    return kExitFailed;
  }
  std::size_t resources = 0;
  std::size_t wavs = 0;
  Progress progress("extracting " + name, files.size());
  std::size_t done = 0;
  for (const PlannedFile& file : files) {
    const std::string path = (dir / file.name).string();
    // WAV bytes are made only here, one file at a time, so at most one sound's WAV is held in
    // memory.
    const auto written = file.sound ? store_file(path, file.sound->to_wav().bytes()) : store_file(path, file.payload);
    if (!written) {
      // A failed write is recorded under its reason and the loop goes on to the next file.
      failures.add(reason_of(written.error(), path), file.name);
    } else {
      // The successes are counted by kind for the summary.
      ++(file.sound ? wavs : resources);
      print_listed(path);
    }
    // Progress moves on failed files too, so the bar always reaches files.size().
    progress.advance(++done);
  }
  progress.finish();
  // The summary is printed even when some files failed; the failures follow it.
  print_summary(name + ": extracted " + std::to_string(resources) + " of " +
                plural(fork->resources.size(), "resource", "resources") + " and " + std::to_string(wavs) + " of " +
                plural(sounds, "sound", "sounds") + " as WAV to " + dir.string());
  // Any failure, including a sound that would not decode during planning, makes the exit status a
  // failure.
  if (failures.total() == 0) return kExitOk;
  failures.report(name);
  return kExitFailed;
}

// What `zarv resfork replace`, `add` and `remove` need: the fork, the
// resource and, for the first two, the new payload.
struct ForkEditArgs {
  std::string input;
  std::string type;
  int id = 0;
  std::string payload;
  std::string output;
};

enum class EditKind : std::uint8_t { Replace, Add, Remove };

// The type argument as stored bytes, or nothing after saying why not.
std::optional<mac::TypeCode> type_bytes(const std::string& text) {
  // The type is unpacked as in run_fork_extract, with the first character in the top byte.
  const auto type = type_code_argument(text);
  if (!type) {
    report_error("a resource type has 1 to 4 characters (shorter ones are padded with spaces), not \"" + text + "\"");
    return std::nullopt;
  }
  mac::TypeCode code{};
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(*type >> (24 - 8 * i));
  return code;
}

int run_fork_edit(const ForkEditArgs& args, EditKind kind) {
  const auto type = type_bytes(args.type);
  if (!type) return kExitUsage;
  // These usage checks all run before any input is read.
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  std::vector<std::string> inputs = {args.input};
  // Only replace and add read a payload file, so only they guard it against being overwritten by
  // the output.
  if (kind != EditKind::Remove) inputs.push_back(args.payload);
  if (refuse_overwriting_inputs(inputs, {args.output})) return kExitUsage;
  // Standard input can give only one stream, so the fork and the payload cannot both come from it.
  if (args.input == "-" && args.payload == "-") {
    report_error("the fork and the payload cannot both come from standard input");
    return kExitUsage;
  }
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  auto fork = open_fork(args.input, *bytes);
  if (!fork) return kExitFailed;
  // The edit commands' id check keeps the value within int16, so the cast keeps it unchanged.
  const auto id = static_cast<std::int16_t>(args.id);
  const std::string name = display_name(args.input);
  const std::string what = "'" + escaped_text(*type) + "' " + std::to_string(id);
  // Whether the resource is there decides which kinds may go on: add needs it absent, replace and
  // remove need it present.
  const mac::Resource* present = fork->find(*type, id);
  if (kind == EditKind::Add && present != nullptr) {
    report_error(name + ": the fork already has resource " + what + "; 'zarv resfork replace " + name + " " +
                 terminal_line(args.type) + " " + std::to_string(id) + " PAYLOAD' replaces its payload");
    return kExitFailed;
  }
  if (kind != EditKind::Add && present == nullptr) {
    // The library's extract is called here only to get its wording for the absent resource.
    const auto missing = convert::resfork_extract(bytes->span(), *type, id);
    const std::string hint = kind == EditKind::Replace ? "; 'zarv resfork add' adds a new resource"
                                                       : "; 'zarv resfork list " + name + "' shows every resource";
    report_failure({args.input, bytes->span()}, "resfork", missing.error().detail(), hint);
    return kExitFailed;
  }
  // The old size is taken before the edit, for the message after it; for add it is 0.
  const std::size_t old_size = present != nullptr ? present->data.size() : 0;
  std::optional<InputBytes> payload;
  if (kind != EditKind::Remove) {
    // The payload is read only after the fork and resource checks, so a bad fork or a missing
    // resource stops the run before the second input is read.
    payload = read_input(args.payload);
    if (!payload) return kExitFailed;
  }
  // Add and replace both call resfork_replace; the checks above have already told them apart.
  const auto edited = kind == EditKind::Remove ? convert::resfork_remove(bytes->span(), *type, id)
                                               : convert::resfork_replace(bytes->span(), *type, id, payload->span());
  if (!edited) {
    report_failure({args.input, bytes->span()}, "resfork", edited.error().detail());
    return kExitFailed;
  }
  // A failed write returns its own status, and no "replaced/added/removed" line is printed.
  const int status = write_result(args.output, edited->bytes(), Content::Binary);
  if (status != kExitOk) return status;
  // On standard error: the fork itself may be going to standard output.
  std::string said;
  switch (kind) {
    case EditKind::Replace:
      said = "replaced the payload of " + what + " (" + plural(old_size, "byte", "bytes") + " -> " +
             plural(payload->size(), "byte", "bytes") + ")";
      break;
    case EditKind::Add:
      said = "added " + what + " (" + plural(payload->size(), "byte", "bytes") + ")";
      break;
    case EditKind::Remove:
      said = "removed " + what + " (" + plural(old_size, "byte", "bytes") + ")";
      break;
  }
  // In quiet mode the confirmation line is left out.
  if (!quiet()) std::fprintf(stderr, "%s\n", terminal_line(name + ": " + said).c_str());
  return kExitOk;
}

// A WAV file as a 'snd ' resource, saying what was lost on the way.
Converted wav_to_snd(std::span<const std::uint8_t> bytes) {
  auto snd = convert::music_wav_to_snd_with(bytes);
  if (!snd) return tl::unexpected(std::move(snd.error()));
  std::string note;
  // Both losses together give one combined note rather than two.
  if (snd->mixed_down && snd->reduced) {
    note = "stereo mixed down to mono and 16-bit samples rounded to 8 bits";
  } else if (snd->mixed_down) {
    note = "stereo mixed down to mono";
  } else if (snd->reduced) {
    note = "16-bit samples rounded to 8 bits";
  }
  // A stereo 16-bit input, for instance, gets the full combined sentence followed by this reason.
  if (!note.empty()) note += ", as a sound resource holds 8-bit mono samples";
  return OutputBytes(std::move(snd->resource)).with_note(std::move(note));
}

// Files below a folder that wav-to-snd takes: RIFF WAVE files.
std::optional<std::string> not_wav(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kRiff = "RIFF", kWave = "WAVE";
  // Only the "RIFF" tag at offset 0 and the "WAVE" tag at offset 8 are checked, with 12 bytes
  // needed to hold both; the chunk size between them is not read.
  if (bytes.size() >= 12 && std::equal(kRiff.begin(), kRiff.end(), bytes.begin()) &&
      std::equal(kWave.begin(), kWave.end(), bytes.begin() + 8))
    return std::nullopt;
  // This is the reason given for a file that fails the check.
  return std::string("not a WAV file");
}

// Builds replace, add or remove with the positional order input, type, id and then payload; the
// payload is left out for remove.
void add_edit_command(CLI::App& group, Dispatch& dispatch, const char* name, const char* help, EditKind kind) {
  auto args = std::make_shared<ForkEditArgs>();
  auto* cmd = group.add_subcommand(name, help);
  cmd->add_option("input", args->input, "The fork: bare, AppleDouble or MacBinary, or - for standard input")
      ->required();
  cmd->add_option("type", args->type, "Resource type, 1 to 4 characters, padded with spaces (snd, TEXT)")->required();
  // The id range is checked here with CLI::Range, while extract uses number_from for the same
  // bounds.
  cmd->add_option("id", args->id, "Resource id, -32768 to 32767")->required()->check(CLI::Range(-32768, 32767));
  if (kind != EditKind::Remove)
    cmd->add_option("payload", args->payload, "File holding the new payload, or - for standard input")->required();
  cmd->add_option("-o,--output", args->output,
                  "Write the edited fork here, in the input's wrapper (default: standard output)");
  // The args and the kind are captured by value into the action, so the parsed values stay alive
  // until dispatch runs it.
  cmd->callback([&dispatch, args, kind] { dispatch.action = [args, kind] { return run_fork_edit(*args, kind); }; });
}

}  // namespace

void add_resfork_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("resfork", "Macintosh resource forks: bare, AppleDouble or MacBinary");
  group->require_subcommand(1);

  auto list = std::make_shared<ForkListArgs>();
  auto* cmd = group->add_subcommand("list", "List every resource: type, id, size and name");
  add_io_options(*cmd, list->input, list->output, "Write the list here");
  cmd->add_flag("--json", list->json, "Write the list as a JSON array instead of a table");
  cmd->callback([&dispatch, list] { dispatch.action = [list] { return run_fork_list(*list); }; });

  auto extract = std::make_shared<ForkExtractArgs>();
  cmd = group->add_subcommand("extract", "One resource's payload, chosen by type and id");
  cmd->add_option("input", extract->input, "Input file, or - for standard input")->required();
  cmd->add_option("type", extract->type, "Resource type, 1 to 4 characters, padded with spaces (snd, TEXT)")
      ->required();
  // number_from rewrites the id into plain decimal before CLI11 converts it to int.
  cmd->add_option("id", extract->id, "Resource id, -32768 to 32767")
      ->required()
      ->transform(number_from(whole_number(-32768, 32767)));
  cmd->add_option("-o,--output", extract->output, "Write the payload here (default: standard output)");
  cmd->callback([&dispatch, extract] { dispatch.action = [extract] { return run_fork_extract(*extract); }; });

  auto all = std::make_shared<ExtractAllArgs>();
  cmd = group->add_subcommand("extract-all",
                              "Every resource to TYPE_ID.bin in a directory, and every 'snd ' also as TYPE_ID.wav; a "
                              "second resource of one type and id is TYPE_ID~2");
  cmd->add_option("input", all->input, "Input file, or - for standard input")->required();
  cmd->add_option("-d,--dir", all->dir, "Folder to write into (created if missing)")->required();
  cmd->add_flag("--allow-shared-payloads", all->allow_shared_payloads,
                "Write resources whose payloads overlap another's too (refused by default: a well-formed fork gives "
                "each resource its own)");
  // The ratio is stored in the shared args, so run_extract_all sees the parsed value.
  add_max_ratio_option(*cmd, all->max_ratio);
  cmd->callback([&dispatch, all] { dispatch.action = [all] { return run_extract_all(*all); }; });

  add_edit_command(*group, dispatch, "replace",
                   "One resource's payload replaced by a file's bytes; names, attributes, order and the wrapper kept",
                   EditKind::Replace);
  add_edit_command(*group, dispatch, "add",
                   "A new resource (no name) from a file's bytes, after the others of its type", EditKind::Add);
  add_edit_command(*group, dispatch, "remove", "One resource taken out: its reference, name and payload",
                   EditKind::Remove);

  auto* sound = app.add_subcommand("sound", "Macintosh sounds");
  sound->require_subcommand(1);
  add_conversion(*sound, dispatch, "snd-to-wav", "Convert a 'snd ' resource (as extracted) to an 8-bit mono WAV",
                 "Write the WAV file here", convert::music_snd_to_wav, false, ".wav");
  add_conversion_with(*sound, dispatch, "wav-to-snd",
                      "Convert a PCM WAV (8 or 16 bits, mono or stereo, 1 to 65535 Hz) to a 'snd ' resource of 8-bit "
                      "mono samples",
                      "Write the 'snd ' resource here", wav_to_snd, false, ".snd", not_wav);
}

}  // namespace zarv::cli
