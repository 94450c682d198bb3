/*
 * Plans, runs and reports a batch conversion into one folder. plan_jobs turns the command-line
 * inputs into jobs with unique output paths, and run_batch refuses the whole batch before any work
 * if an output would land on an input. run_workers then calls convert_one for each job on worker
 * threads; each call fills only its own slot of `outcomes`, and a shared counter drives the
 * progress bar under a mutex. convert_one either lets the converter write its own file through
 * OpenOutput or stores the bytes it returns. Once every worker has ended, run_batch lists written
 * and skipped files in job order, prints the summary, then the failures.
 */
#include "batch.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "cli_support.hpp"
#include "convert/guard.hpp"
#include "identify.hpp"
#include "number_option.hpp"
#include "workers.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

// One file to convert and where its output goes, relative to the folder.
struct Job {
  std::string input;
  // Relative to the -d folder and already ending in the extension; empty for a job that has a
  // problem.
  fs::path output;
  // Set when the file cannot even be tried.
  std::optional<ConversionError> problem;
  // Found below a folder given with -r: converted only when of the
  // command's kind.
  bool found_below = false;
};

// Only regular files are kept, and unreadable subfolders are passed over instead of throwing. The
// iteration order is unspecified, so the caller sorts.
void add_files_below(const fs::path& folder, std::vector<fs::path>& files) {
  for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
}

// The inputs with their outputs: folders expanded (with -r) in name order,
// outputs named after the inputs and never twice the same.
std::vector<Job> plan_jobs(const std::vector<std::string>& inputs, bool recursive, const std::string& extension) {
  std::vector<Job> jobs;
  // One set of names for all inputs, so outputs from different folders and named files never
  // collide either.
  UniqueNames outputs;
  auto add = [&](const std::string& input, const fs::path& relative_dir, const std::string& stem, bool found_below) {
    // Two inputs of one name get "name.json" and "name-2.json".
    const fs::path relative = relative_dir / safe_file_name(stem);
    // The name is claimed before the extension is added: "a.txt" and "a.bin" both have the stem
    // "a" and become "a.json" and "a-2.json".
    jobs.push_back({input, outputs.claim(relative.generic_string()) + extension, std::nullopt, found_below});
  };
  for (const auto& input : inputs) {
    std::error_code ec;
    // "-" is never taken for a folder. An error from is_directory counts as "not a folder", so the
    // path becomes an ordinary job that fails when it is loaded.
    if (input != "-" && fs::is_directory(input, ec)) {
      if (!recursive) {
        // The job keeps its slot, so it is counted and reported as a failure; its output stays
        // empty, and refuse_overwriting skips it.
        jobs.push_back({input, {}, conversion_error::FolderWithoutRecursive{}});
        continue;
      }
      std::vector<fs::path> files;
      add_files_below(input, files);
      // Sorting fixes which of two same-named files gets the "-2" suffix, the same on every run.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        fs::path sub_dir;
        // Each folder part is sanitised on its own, so the tree keeps its shape: input "in" with
        // file "in/a b/c.dat" gives sub_dir "a_b" and output "a_b/c" plus the extension.
        for (const auto& part : fs::relative(file, input).parent_path()) sub_dir /= safe_file_name(part.string());
        add(file.string(), sub_dir, file.stem().string(), true);
      }
      continue;
    }
    add(input, {}, input == "-" ? "stdin" : fs::path(input).stem().string(), false);
  }
  return jobs;
}

// A file written with its note, or a file skipped with what it is.
struct Done {
  std::string note;
  std::optional<std::string> skipped;
};
using Outcome = codec::Result<Done, ConversionError>;

// Converts one file.
Outcome convert_one(const Job& job, const fs::path& dir, const WritingConverter& convert, Content content,
                    const KindCheck& accepts) {
  // A planned problem fails the job without reading anything.
  if (job.problem) return tl::unexpected(*job.problem);
  const fs::path output = dir / job.output;
  auto input = load_input(job.input, stream_limit());
  if (!input) return tl::unexpected(std::move(input.error()));
  // Only files found below an -r folder are checked. A refused one returns Done with `skipped` set
  // and writes nothing, while inputs named directly are always tried.
  if (job.found_below && accepts) {
    if (auto other = accepts(input->span())) return Done{{}, std::move(*other)};
  }
  // Creates the parent folders, and is called only on the way to writing, so a file that is
  // skipped or fails early leaves no new folder.
  const auto make_folder = [&output]() -> codec::Result<void, ConversionError> {
    std::error_code ec;
    fs::create_directories(output.parent_path(), ec);
    if (ec) return tl::unexpected(conversion_error::CannotCreateFolder{output.parent_path().string(), ec});
    return {};
  };
  OpenOutput open_output;
  // Where the output cannot be written back (see single_output in cli_support), open_output stays
  // empty and the converter must return whole bytes.
  if (can_write_back(output.string())) {
    open_output = [&]() -> WrittenFile {
      ZARV_TRY_VOID(make_folder());
      ZARV_TRY(file, OutputFile::create(output.string()));
      return std::move(file);
    };
  }
  // Under the library's guard: a fault on a worker thread is this file's
  // failure, as the exports report it.
  Converted result = convert::guarded([&] { return convert(input->span(), open_output); });
  if (!result) return tl::unexpected(std::move(result.error()));
  // The converter already wrote a complete file, and keep_written puts it in place of the target.
  if (result->written()) {
    auto kept = result->keep_written();
    if (!kept) return tl::unexpected(std::move(kept.error()));
    return Done{result->note(), std::nullopt};
  }
  ZARV_TRY_VOID(make_folder());
  // store_file writes the bytes followed by whatever ending ending_of picks for this content.
  auto stored = store_file(output.string(), result->bytes(), ending_of(result->bytes(), content));
  if (!stored) return tl::unexpected(std::move(stored.error()));
  return Done{result->note(), std::nullopt};
}

// Prints one count line, then one line per failed job in job order. It prints nothing when all
// jobs succeeded.
void report_failures(const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes) {
  std::size_t failed = 0;
  for (const auto& o : outcomes) failed += o.has_value() ? 0u : 1u;
  if (failed == 0) return;
  report_error(std::to_string(failed) + " of " + std::to_string(jobs.size()) + (jobs.size() == 1 ? " file" : " files") +
               " failed:");
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!outcomes[i]) report_error("  " + display_name(jobs[i].input) + ": " + outcomes[i].error().message());
  }
}

}  // namespace

// Meaningful only when written() is true, because it dereferences file_. An error recorded while
// writing is passed on; otherwise the finished file is kept.
codec::Result<void, ConversionError> OutputBytes::keep_written() {
  if (!*file_) return tl::unexpected(std::move(file_->error()));
  auto kept = (*file_)->keep();
  if (!kept) return tl::unexpected(std::move(kept.error()));
  return {};
}

// Any library error becomes a Refused carrying the library's message.
Converted from_output(codec::Result<codec::ByteBuffer, convert::ConvertError> output) {
  if (!output) return tl::unexpected(conversion_error::Refused{output.error().message()});
  return OutputBytes(std::move(*output));
}

void add_batch_options(CLI::App& command, BatchOptions& options) {
  command.add_option("-d,--dir", options.dir, "Convert every input into this folder, one output file each");
  command.add_flag("-r,--recursive", options.recursive,
                   "Folders among the inputs: convert every file below them of the command's kind (others are "
                   "skipped)");
  // Values outside 1 to 1024 are rejected while parsing; 0, the default, is never set by the user.
  command.add_option("-j,--jobs", options.jobs, "Files converted at once (default: one per core)")
      ->transform(number_from(whole_number(1, 1024)));
}

KindCheck kind_of_group(const std::string& group) {
  // The group is captured by value because the check outlives this call. Example of a refusal:
  // kind "graphics archive", command "graphics" gives "a graphics archive, for 'zarv graphics'".
  return [group](std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
    const auto kind = identify(bytes);
    if (!kind) return "not a kind of file zarv knows";
    if (kind->command == group) return std::nullopt;
    return "a " + kind->kind + ", for 'zarv " + kind->command + "'";
  };
}

std::optional<std::string> not_json(std::span<const std::uint8_t> bytes) {
  // Skips leading spaces, tabs, CRs and LFs; the first other byte decides. "  \n{" is accepted,
  // while "[1]", empty or all-whitespace input falls through to the messages below.
  for (std::uint8_t b : bytes) {
    if (b == '{') return std::nullopt;
    if (b != ' ' && b != '\t' && b != '\n' && b != '\r') break;
  }
  // The file itself instead of its document: say which command makes one.
  if (const auto kind = identify(bytes); kind && (kind->command == "dungeon" || kind->command == "save"))
    return "this is a " + kind->kind + ", not its JSON document; 'zarv " + kind->command + " to-json' makes one";
  return "not a JSON document";
}

// True, after saying why, when an output of the batch would be written over
// one of its inputs (another job's input too) or two jobs write one file.
bool refuse_overwriting(const std::vector<Job>& jobs, const fs::path& dir) {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (const Job& job : jobs) {
    // Jobs with a problem have no output and are never run, so they take no part in the check.
    if (job.problem) continue;
    inputs.push_back(job.input);
    outputs.push_back((dir / job.output).string());
  }
  return refuse_overwriting_inputs(inputs, outputs);
}

int run_batch(const std::vector<std::string>& inputs, const BatchOptions& options, const std::string& extension,
              const WritingConverter& convert, Content content, const KindCheck& accepts) {
  const std::vector<Job> jobs = plan_jobs(inputs, options.recursive, extension);
  const fs::path dir = options.dir;
  // Checked before any worker starts, so a refused batch writes nothing.
  if (refuse_overwriting(jobs, dir)) return kExitUsage;
  // One slot per job, in the same order. Each slot is written by exactly one callback, so no lock
  // is needed.
  std::vector<Outcome> outcomes(jobs.size());

  const unsigned workers = worker_count(options.jobs, jobs.size());
  Progress progress("converting", jobs.size());
  std::atomic<std::size_t> done{0};
  std::mutex progress_lock;
  // fetch_add gives each finished job its own count, and the mutex keeps the progress line from
  // being drawn by two threads at once.
  const auto finished_one = [&] {
    const std::size_t finished = done.fetch_add(1) + 1;
    const std::lock_guard lock(progress_lock);
    progress.advance(finished);
  };
  const auto cannot_start = run_workers(
      jobs.size(), workers,
      [&](std::size_t i) {
        outcomes[i] = convert_one(jobs[i], dir, convert, content, accepts);
        finished_one();
      },
      [&](std::size_t i, std::string why) {
        outcomes[i] = tl::unexpected(ConversionError(conversion_error::Refused{std::move(why)}));
        finished_one();
      });
  progress.finish();
  // A failure to start the workers ends the command with kExitFailed and prints no listing or
  // summary.
  if (cannot_start) {
    report_error(*cannot_start + "; nothing converted (a lower -j needs fewer threads)");
    return kExitFailed;
  }

  std::size_t written = 0;
  std::size_t skipped = 0;
  // Listing goes in job order, not in the order jobs finished. A plain written file is shown only
  // with -v, while skipped files are shown only with -v.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!outcomes[i]) continue;
    const Done& done_one = *outcomes[i];
    if (done_one.skipped) {
      ++skipped;
      print_listed("skipped " + display_name(jobs[i].input) + ": " + *done_one.skipped);
      continue;
    }
    ++written;
    const std::string line = display_name(jobs[i].input) + " -> " + (dir / jobs[i].output).string();
    // A file with a note (samples clipped) is shown without -v too: the
    // note asks for something.
    if (done_one.note.empty()) {
      print_listed(line);
    } else {
      print_summary(line + " (" + done_one.note + ")");
    }
  }
  // Whatever was neither written nor skipped failed: for example 10 jobs with 7 written and 2
  // skipped leaves 1 failed.
  const std::size_t failed = jobs.size() - written - skipped;
  // For example: "converted 7 of 10 files into out, 1 failed, 2 skipped (not of the command's
  // kind); -v lists them".
  std::string summary =
      "converted " + std::to_string(written) + " of " + plural(jobs.size(), "file", "files") + " into " + dir.string();
  if (failed != 0) summary += ", " + std::to_string(failed) + " failed";
  if (skipped != 0) summary += ", " + std::to_string(skipped) + " skipped (not of the command's kind)";
  if (skipped != 0 && !verbose()) summary += "; -v lists them";
  print_summary(summary);
  report_failures(jobs, outcomes);
  // Skipped files do not make the exit status a failure.
  const bool any_failed = std::any_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return !o.has_value(); });
  return any_failed ? kExitFailed : kExitOk;
}

}  // namespace zarv::cli
