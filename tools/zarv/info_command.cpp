// zarv info FILE...: what each file is, with a short summary; --json for
// scripts.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "cli_support.hpp"
#include "identify.hpp"
#include "json/writer.hpp"

namespace zarv::cli {
namespace {

struct InfoArgs {
  std::vector<std::string> inputs;
  bool json = false;
  bool recursive = false;
};

struct Finding {
  std::string file;
  std::optional<FileKind> kind;
  bool skipped = false;  // found in a folder and not known: a line of the listing, not an error
};

std::string as_json(const std::vector<Finding>& findings) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  for (const auto& f : findings) {
    w.begin_object();
    w.key("file");
    // The name as it is, but for bytes that are not UTF-8 (the document
    // must stay JSON); its controls are escaped by the writer.
    w.string_value(utf8_text(f.file));
    w.key("kind");
    f.kind ? w.string_value(f.kind->kind) : w.null_value();
    w.key("command");
    f.kind ? w.string_value(f.kind->command) : w.null_value();
    w.key("summary");
    f.kind ? w.string_value(utf8_text(f.kind->summary)) : w.null_value();
    w.end_object();
  }
  w.end_array();
  return std::string(out.begin(), out.end()) + "\n";
}

namespace fs = std::filesystem;

// The files a folder stands for, in name order: those directly in it, or
// with -r every file below it.
std::vector<std::string> files_in(const std::string& folder, bool recursive) {
  std::vector<std::string> files;
  const auto options = fs::directory_options::skip_permission_denied;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(folder, options, ec); !ec && it != fs::end(it); it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
  } else {
    for (auto it = fs::directory_iterator(folder, options, ec); !ec && it != fs::end(it); it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Tally {
  std::size_t known = 0;
  std::size_t unknown_below = 0;  // in folders: listed with -v, not errors
  bool failed = false;
};

// Tells what one file is. A file named on the command line that zarv does
// not know is an error; one found in a folder is counted and skipped.
void look_at(const std::string& input, bool in_folder, std::vector<Finding>& findings, Tally& tally) {
  // read_input says why it failed.
  auto bytes = read_input(input);
  if (!bytes) {
    tally.failed = true;
    return;
  }
  auto kind = identify(bytes->span());
  if (kind) {
    ++tally.known;
  } else if (in_folder) {
    // Listed only with -v, as one line of the listing.
    ++tally.unknown_below;
    if (verbose()) findings.push_back({input == "-" ? "standard input" : input, std::nullopt, true});
    return;
  } else {
    report_error(display_name(input) + ": not a kind of file zarv knows");
    tally.failed = true;
  }
  findings.push_back({input == "-" ? "standard input" : input, std::move(kind), false});
}

int run_info(const InfoArgs& args) {
  std::vector<Finding> findings;
  Tally tally;
  bool any_folder = false;
  for (const auto& input : args.inputs) {
    std::error_code ec;
    if (input != "-" && fs::is_directory(input, ec)) {
      any_folder = true;
      for (const auto& file : files_in(input, args.recursive)) look_at(file, true, findings, tally);
    } else {
      look_at(input, false, findings, tally);
    }
  }
  std::string text;
  if (args.json) {
    text = as_json(findings);
  } else {
    for (const auto& f : findings) {
      if (f.kind) {
        text +=
            terminal_line(f.file + ": " + f.kind->kind + ", " + f.kind->summary + " (zarv " + f.kind->command + ")");
        text += '\n';
      } else if (f.skipped) {
        text += terminal_line(f.file + ": not a kind of file zarv knows (skipped)") + '\n';
      }
    }
  }
  if (!write_output("-", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) return kExitFailed;
  // The summary goes with the messages, so that the listing stays one line
  // per file for scripts.
  if (any_folder && !quiet()) {
    std::string summary = plural(tally.known, "file", "files") + " of a kind zarv knows";
    if (tally.unknown_below != 0)
      summary += ", " + std::to_string(tally.unknown_below) + " skipped" + (verbose() ? "" : " (-v lists them)");
    if (!args.recursive) summary += "; -r looks into sub-folders too";
    report_error(summary);
  }
  return tally.failed ? kExitFailed : kExitOk;
}

}  // namespace

void add_info_command(CLI::App& app, Dispatch& dispatch) {
  auto args = std::make_shared<InfoArgs>();
  auto* cmd = app.add_subcommand("info",
                                 "Tell what each file is (dungeon, savegame, graphics archive, song, "
                                 "module, resource fork, executable) with a short summary");
  cmd->add_option("inputs", args->inputs,
                  "Files, folders (the files in them; with -r every file below them), or - for standard input")
      ->required();
  cmd->add_flag("-r,--recursive", args->recursive, "Folders: every file below them, sub-folders too");
  cmd->add_flag("--json", args->json, "One JSON array of {file, kind, command, summary} for scripts");
  cmd->callback([&dispatch, args] { dispatch.action = [args] { return run_info(*args); }; });
}

}  // namespace zarv::cli
