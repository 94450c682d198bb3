// zarv info FILE...: what each file is, with a short summary; --json for
// scripts.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli_support.hpp"
#include "identify.hpp"
#include "json/writer.hpp"

namespace zarv::cli {
namespace {

struct InfoArgs {
  std::vector<std::string> inputs;
  bool json = false;
};

struct Finding {
  std::string file;
  std::optional<FileKind> kind;
};

std::string as_json(const std::vector<Finding>& findings) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  for (const auto& f : findings) {
    w.begin_object();
    w.key("file");
    w.string_value(f.file);
    w.key("kind");
    f.kind ? w.string_value(f.kind->kind) : w.null_value();
    w.key("command");
    f.kind ? w.string_value(f.kind->command) : w.null_value();
    w.key("summary");
    f.kind ? w.string_value(f.kind->summary) : w.null_value();
    w.end_object();
  }
  w.end_array();
  return std::string(out.begin(), out.end()) + "\n";
}

int run_info(const InfoArgs& args) {
  std::vector<Finding> findings;
  int status = kExitOk;
  for (const auto& input : args.inputs) {
    auto bytes = read_input(input);
    if (!bytes) {
      status = kExitFailed;
      continue;
    }
    findings.push_back({display_name(input), identify(bytes->span())});
    if (!findings.back().kind) {
      report_error(display_name(input) + ": not a kind of file zarv knows");
      status = kExitFailed;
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
      }
    }
  }
  if (!write_output("-", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) return kExitFailed;
  return status;
}

}  // namespace

void add_info_command(CLI::App& app, Dispatch& dispatch) {
  auto args = std::make_shared<InfoArgs>();
  auto* cmd = app.add_subcommand("info",
                                 "Tell what each file is (dungeon, savegame, graphics archive, song, "
                                 "module, resource fork, executable) with a short summary");
  cmd->add_option("inputs", args->inputs, "Files, or - for standard input")->required();
  cmd->add_flag("--json", args->json, "One JSON array of {file, kind, command, summary} for scripts");
  cmd->callback([&dispatch, args] { dispatch.action = [args] { return run_info(*args); }; });
}

}  // namespace zarv::cli
