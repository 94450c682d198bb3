#include "cli_support.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "batch.hpp"
#include "identify.hpp"

namespace zarv::cli {

namespace {

std::uint64_t stream_limit_bytes = kDefaultStreamLimit;

void append_escape(std::string& out, unsigned value, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

}  // namespace

void set_stream_limit(std::uint64_t bytes) { stream_limit_bytes = bytes; }
std::uint64_t stream_limit() { return stream_limit_bytes; }

std::string terminal_safe(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto c = static_cast<unsigned char>(message[i]);
    const bool c1_control = c == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                            static_cast<unsigned char>(message[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      append_escape(out, c, "\\x%02x");
    } else if (c1_control) {
      append_escape(out, static_cast<unsigned char>(message[++i]), "\\u%04x");
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void report_error(std::string_view message) {
  const std::string line = "zarv: " + terminal_safe(message) + "\n";
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

std::optional<InputBytes> read_input(const std::string& path) {
  auto input = load_input(path, stream_limit_bytes);
  if (!input) {
    report_error(input.error().message());
    return std::nullopt;
  }
  return std::move(*input);
}

bool write_output(const std::string& path, std::span<const std::uint8_t> bytes) {
  const auto written = path.empty() || path == "-" ? store_stdout(bytes) : store_file(path, bytes);
  if (!written) report_error(written.error().message());
  return written.has_value();
}

int finish(ZarvBuffer buffer, const std::string& output_path, bool is_text) {
  if (buffer.error != nullptr) {
    report_error(buffer.error);
    zarv_buffer_free(buffer);
    return kExitFailed;
  }
  const bool to_stdout = output_path.empty() || output_path == "-";
  bool ok = write_output(output_path, {buffer.data, buffer.len});
  if (ok && is_text && to_stdout && isatty(STDOUT_FILENO)) {
    static constexpr std::uint8_t kNewline[] = {'\n'};
    ok = write_output("-", kNewline);
  }
  zarv_buffer_free(buffer);
  return ok ? kExitOk : kExitFailed;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string display_name(const std::string& input) { return input == "-" ? "standard input" : input; }

std::string safe_file_name(std::string_view name) {
  constexpr std::size_t kMaxLength = 120;
  std::string out;
  for (char c : name.substr(0, kMaxLength)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == '+';
    out += keep ? c : '_';
  }
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out;
}

std::string UniqueNames::claim(const std::string& name) {
  std::string candidate = name;
  for (unsigned n = 2; !taken_.insert(candidate).second; ++n) candidate = name + "-" + std::to_string(n);
  return candidate;
}

Progress::Progress(std::string label, std::size_t total)
    : label_(std::move(label)), total_(total), enabled_(isatty(STDERR_FILENO) != 0 && total > 0) {}

Progress::~Progress() { finish(); }

void Progress::finish() {
  if (enabled_) std::fputc('\n', stderr);
  enabled_ = false;
}

void Progress::advance(std::size_t done) {
  if (!enabled_) return;
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(done * kWidth / total_);
  std::fprintf(stderr, "\r%s [%.*s%*s] %zu/%zu", label_.c_str(), filled, "##############################",
               kWidth - filled, "", done, total_);
  std::fflush(stderr);
}

void add_io_options(CLI::App& command, std::string& input, std::string& output, std::string_view output_help) {
  command.add_option("input", input, "Input file, or - for standard input")->required();
  command.add_option("-o,--output", output, std::string(output_help) + " (default: standard output)");
}

bool refuse_binary_on_terminal(const std::string& output_path) {
  const bool to_stdout = output_path.empty() || output_path == "-";
  if (!to_stdout || isatty(STDOUT_FILENO) == 0) return false;
  report_error("not writing binary output to a terminal; use -o FILE or a pipe");
  return true;
}

namespace {

struct ConvertArgs {
  std::vector<std::string> inputs;
  std::string output;
  BatchOptions batch;
};

int run_conversion(const ConvertArgs& args, const std::string& group, const Converter& convert, bool text_output,
                   const std::string& extension) {
  const bool batch = !args.batch.dir.empty();
  if (!batch && args.inputs.size() > 1) {
    report_error("several inputs need -d DIR for their outputs");
    return kExitUsage;
  }
  if (batch && !args.output.empty()) {
    report_error("-o names one output; with -d DIR each input gets its own");
    return kExitUsage;
  }
  if (batch) {
    return run_batch(args.inputs, args.batch, extension, convert);
  }
  if (!text_output && refuse_binary_on_terminal(args.output)) return kExitUsage;
  auto bytes = read_input(args.inputs.front());
  if (!bytes) return kExitFailed;
  const Converted result = convert(bytes->span());
  if (!result) {
    // Name the file, and the command that fits it when it is another kind.
    report_error(display_name(args.inputs.front()) + ": " + result.error().message() +
                 other_command_hint(*bytes, group));
    return kExitFailed;
  }
  const bool to_stdout = args.output.empty() || args.output == "-";
  bool ok = write_output(args.output, result->bytes());
  if (ok && !result->note().empty()) report_error(display_name(args.inputs.front()) + ": " + result->note());
  if (ok && text_output && to_stdout && isatty(STDOUT_FILENO)) {
    static constexpr std::uint8_t kNewline[] = {'\n'};
    ok = write_output("-", kNewline);
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

void add_conversion(CLI::App& group, Dispatch& dispatch, const char* name, const char* help, const char* output_help,
                    Export convert, bool text_output, const char* extension) {
  add_conversion_with(
      group, dispatch, name, help, output_help,
      [convert](std::span<const std::uint8_t> bytes) { return from_export(convert(bytes.data(), bytes.size())); },
      text_output, extension);
}

CLI::App* add_conversion_with(CLI::App& group, Dispatch& dispatch, const char* name, const char* help,
                              const char* output_help, Converter convert, bool text_output, const char* extension) {
  auto args = std::make_shared<ConvertArgs>();
  auto* cmd = group.add_subcommand(name, help);
  cmd->add_option("inputs", args->inputs, "Input files (folders with -r), or - for standard input")->required();
  cmd->add_option("-o,--output", args->output, std::string(output_help) + " (default: standard output)");
  add_batch_options(*cmd, args->batch);
  const std::string ext = extension != nullptr ? extension : text_output ? ".json" : ".out";
  const std::string group_name = group.get_name();
  cmd->callback([&dispatch, args, group_name, convert, text_output, ext] {
    dispatch.action = [args, group_name, convert, text_output, ext] {
      return run_conversion(*args, group_name, convert, text_output, ext);
    };
  });
  return cmd;
}

}  // namespace zarv::cli
