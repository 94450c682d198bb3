/*
 * Shared command-line plumbing: escaping of everything shown, quiet and verbose printing, reading
 * inputs and writing results, checks against overwriting inputs, file naming, a progress bar, and
 * the registration of conversion subcommands. Every shown text goes through escape_controls, which
 * terminal_safe, terminal_line and report_error call with different treatment of line breaks and
 * bold sequences. add_writing_conversion registers a subcommand whose parse callback only stores
 * an action in the dispatch. That action, run_conversion, either hands the inputs to run_batch for
 * -d or converts one input to -o or standard output. The stream limit and the quiet and verbose
 * settings are plain globals, read and written without locking.
 */
#include "cli_support.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "batch.hpp"
#include "codec/byte_buffer.hpp"
#include "convert/convert_error.hpp"
#include "convert/guard.hpp"
#include "identify.hpp"

namespace zarv::cli {

namespace {

// Read by read_input here and through stream_limit() by the batch, as the cap handed to
// load_input.
std::uint64_t stream_limit_bytes = kDefaultStreamLimit;

void append_escape(std::string& out, unsigned value, const char* format) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// What becomes of the line breaks and tabs of a text.
enum class Breaks : bool { Keep, Escape };
// What becomes of the bold on and off that the library's record errors
// carry: shown as bold on a terminal, left out elsewhere; in a line of the
// command's own (a name) they are escaped like any other control.
enum class Bold : std::uint8_t { Keep, Drop, Escape };

// The escape sequences of the record error banner, the only ones that may
// reach a terminal as they are.
constexpr std::string_view kBoldSequences[] = {"\x1b[1m", "\x1b[22m", "\x1b[0m"};
constexpr std::string_view kBoldOff = "\x1b[22m";

// Returns the length of whichever bold sequence starts exactly at `at`, or 0. substr clips at the
// end of the text, so a sequence cut short never matches.
std::size_t bold_sequence_at(std::string_view text, std::size_t at) {
  for (std::string_view sequence : kBoldSequences) {
    if (text.substr(at, sequence.size()) == sequence) return sequence.size();
  }
  return 0;
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no
// surrogate, at most U+10FFFF), or 0 where the bytes are not one.
std::size_t utf8_sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is checked before any following byte is read, so a sequence cut off by the end of
  // the text returns 0.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The one escaping of everything the command shows: control characters
// (C0, DEL and the C1 range) become \xNN or \u00NN, and bytes that are not
// UTF-8 (a file name from another system) \xNN, so that what reaches a
// terminal or a JSON document is always text.
std::string escape_controls(std::string_view text, Breaks breaks, Bold bold) {
  std::string out;
  out.reserve(text.size());
  bool bold_on = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // With Bold::Escape an ESC goes on to the control escaping below. With Drop a recognised
    // sequence is skipped silently. With Keep it is copied, and bold_on follows the last one seen:
    // true after the first sequence, false after either other.
    if (c == 0x1B && bold != Bold::Escape) {
      if (const std::size_t length = bold_sequence_at(text, i)) {
        if (bold == Bold::Keep) {
          out.append(text.substr(i, length));
          bold_on = text.substr(i, length) == kBoldSequences[0];
        }
        // The loop's own ++i moves past the rest of the sequence.
        i += length - 1;
        continue;
      }
    }
    // Only LF and tab can be kept; CR and every other C0 byte are always escaped, even with
    // Breaks::Keep.
    const bool kept_break = breaks == Breaks::Keep && (c == '\n' || c == '\t');
    if ((c < 0x20 && !kept_break) || c == 0x7F) {
      append_escape(out, c, "\\x%02x");
      continue;
    }
    const std::size_t length = utf8_sequence_at(text, i);
    // An invalid byte is escaped alone, and decoding starts again at the very next byte.
    if (length == 0) {
      append_escape(out, c, "\\x%02x");
    } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_escape(out, static_cast<unsigned char>(text[i + 1]), "\\u%04x");
    } else {
      out.append(text.substr(i, length));
    }
    i += (length == 0 ? 1 : length) - 1;
  }
  // A message cut inside bold (the input can say so) must not leave the
  // terminal bold.
  if (bold_on) out.append(kBoldOff);
  return out;
}

}  // namespace

void set_stream_limit(std::uint64_t bytes) { stream_limit_bytes = bytes; }
std::uint64_t stream_limit() { return stream_limit_bytes; }

namespace {
bool quiet_run = false;
bool verbose_run = false;
}  // namespace

void set_quiet(bool quiet) { quiet_run = quiet; }
bool quiet() { return quiet_run; }
void set_verbose(bool verbose) { verbose_run = verbose; }
bool verbose() { return verbose_run; }

// -q silences summaries, and listed lines appear only with -v; both still go through print_line's
// escaping.
void print_summary(std::string_view line) {
  if (!quiet_run) print_line(line);
}

void print_listed(std::string_view line) {
  if (verbose_run) print_line(line);
}

// Line breaks and tabs are kept and bold is dropped, for multi-line messages that are not bound
// for stderr.
std::string terminal_safe(std::string_view message) { return escape_controls(message, Breaks::Keep, Bold::Drop); }

// Newlines and bold are escaped too, so one shown line can never become several or change the
// terminal's style.
std::string terminal_line(std::string_view line) { return escape_controls(line, Breaks::Escape, Bold::Escape); }

// Unlike escape_controls, this keeps control characters as they are and escapes only bytes that
// are not UTF-8, one \xNN each.
std::string utf8_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = utf8_sequence_at(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      append_escape(out, static_cast<unsigned char>(text[i++]), "\\x%02x");
    }
  }
  return out;
}

void print_line(std::string_view line) {
  const std::string text = terminal_line(line) + "\n";
  std::fputs(text.c_str(), stdout);
}

// Bold is kept only when stderr is a terminal. stdout is flushed first so that, on a shared
// terminal, its earlier lines come before the error.
void report_error(std::string_view message) {
  const Bold bold = isatty(STDERR_FILENO) != 0 ? Bold::Keep : Bold::Drop;
  const std::string line = "zarv: " + escape_controls(message, Breaks::Keep, bold) + "\n";
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

// Returns nothing after the error is already reported, so callers only need to return kExitFailed.
std::optional<InputBytes> read_input(const std::string& path) {
  auto input = load_input(path, stream_limit_bytes);
  if (!input) {
    report_error(input.error().message());
    return std::nullopt;
  }
  return std::move(*input);
}

bool write_output(const std::string& path, std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> ending) {
  const auto written = path.empty() || path == "-" ? store_stdout(bytes, ending) : store_file(path, bytes, ending);
  if (!written) report_error(written.error().message());
  return written.has_value();
}

int write_result(const std::string& path, std::span<const std::uint8_t> bytes, Content content) {
  // Binary output aimed at a terminal is refused with the usage status before anything is written.
  if (content == Content::Binary && refuse_binary_on_terminal(path)) return kExitUsage;
  return write_output(path, bytes, ending_of(bytes, content)) ? kExitOk : kExitFailed;
}

void report_failure(const InputFile& input, const std::string& group, std::string_view message,
                    std::string_view next_step) {
  // A non-empty hint from other_command_hint takes the place of `next_step`, so a file of another
  // command's kind gets a pointer to that command instead.
  const std::string hint = other_command_hint(input.bytes, group);
  report_error(display_name(input.name) + ": " + std::string(message) + (hint.empty() ? std::string(next_step) : hint));
}

int finish(const codec::Result<codec::ByteBuffer, convert::ConvertError>& output, const InputFile& input,
           const std::string& group, const std::string& output_path, bool is_text) {
  if (!output) {
    report_failure(input, group, output.error().message());
    return kExitFailed;
  }
  return write_result(output_path, output->bytes(), is_text ? Content::Text : Content::Binary);
}

namespace {

bool names_stdout(const std::string& path) { return path.empty() || path == "-"; }

std::string output_name(const std::string& path) {
  return names_stdout(path) ? "standard output" : terminal_line(path);
}

using Identity = std::pair<dev_t, ino_t>;

// Where an output that does not exist yet would be: two such outputs
// collide when they name one place (through "..", "." or a linked folder).
std::string future_place(const std::string& path) {
  std::error_code ec;
  const auto place = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal().string() : place.string();
}

}  // namespace

// Inputs are keyed by device and inode, so a hard link to an input also counts as that input.
// Existing outputs are compared with the inputs and with each other by identity, and outputs that
// do not exist yet are compared by their future place. Standard output is skipped, and the first
// collision is reported and returns true.
bool refuse_overwriting_inputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::map<Identity, const std::string*> input_files;
  for (const auto& input : inputs) {
    if (auto file = input_identity(input)) input_files.emplace(Identity{file->device, file->inode}, &input);
  }
  std::map<Identity, const std::string*> existing_outputs;
  std::map<std::string, const std::string*> future_outputs;
  auto refuse = [](const std::string& text) {
    report_error(text + "; nothing written");
    return true;
  };
  for (const auto& output : outputs) {
    if (auto file = output_identity(output)) {
      const Identity key{file->device, file->inode};
      if (auto input = input_files.find(key); input != input_files.end()) {
        return refuse(output_name(output) + " would overwrite the input " + display_name(*input->second));
      }
      if (auto [other, added] = existing_outputs.emplace(key, &output); !added) {
        return refuse(output_name(*other->second) + " and " + output_name(output) + " are one file");
      }
    } else if (!names_stdout(output)) {
      if (auto [other, added] = future_outputs.emplace(future_place(output), &output); !added) {
        return refuse(output_name(*other->second) + " and " + output_name(output) + " are one file");
      }
    }
  }
  return false;
}

bool refuse_overwriting_inputs(const CLI::App& app) {
  const CLI::App* command = &app;
  while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
  std::vector<std::string> inputs;
  // Single-file commands name their positional option "input" (add_io_options), while conversion
  // commands name theirs "inputs".
  for (const char* name : {"input", "inputs"}) {
    if (const CLI::Option* option = command->get_option_no_throw(name)) {
      for (const auto& input : option->results()) inputs.push_back(input);
    }
  }
  std::string output;
  if (const CLI::Option* option = command->get_option_no_throw("--output"); option != nullptr && option->count() > 0) {
    output = option->results().front();
  }
  // -o names one file; a folder there is a mistake of the command line.
  std::error_code ec;
  if (!names_stdout(output) && std::filesystem::is_directory(output, ec)) {
    report_error(terminal_line(output) + " is a folder; -o names one output file" +
                 (command->get_option_no_throw("--dir") != nullptr ? " (-d DIR writes into a folder)" : ""));
    return true;
  }
  // A command with no inputs has nothing to compare, though the folder check above still applies.
  if (inputs.empty()) return false;
  return refuse_overwriting_inputs(inputs, {output});
}

// Escapes only &, <, > and the double quote, so attribute values built with it must be quoted with
// double quotes.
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
  // For example, plural(1, "file", "files") gives "1 file" and plural(3, ...) gives "3 files".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string safe_file_name(std::string_view name) {
  // The name is cut to 120 bytes first, then every byte outside [A-Za-z0-9._+-] (each byte of a
  // UTF-8 character too) becomes '_'. An empty result or one starting with '.' gets a leading '_':
  // "a b" gives "a_b" and ".." gives "_..".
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
  // Tries name, name-2, name-3, ... until one is new, and every name handed out is recorded. If
  // "a-2" was already claimed as a name of its own, a second "a" gets "a-3".
  for (unsigned n = 2; !taken_.insert(candidate).second; ++n) candidate = name + "-" + std::to_string(n);
  return candidate;
}

Progress::Progress(std::string label, std::size_t total)
    : label_(std::move(label)), total_(total), enabled_(!quiet() && isatty(STDERR_FILENO) != 0 && total > 0) {}

Progress::~Progress() { finish(); }

// The newline that ends the bar is written once; the destructor's second call does nothing.
void Progress::finish() {
  if (enabled_) std::fputc('\n', stderr);
  enabled_ = false;
}

void Progress::advance(std::size_t done) {
  if (!enabled_) return;
  constexpr int kWidth = 30;
  // The bar is 30 wide: 7 of 10 gives 21 '#' followed by 9 spaces. The leading "\r" redraws the
  // same line each time.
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

// Held through shared_ptr because the parser fills these fields while parsing and the callbacks
// that read them outlive add_writing_conversion.
struct ConvertArgs {
  std::vector<std::string> inputs;
  std::string output;
  BatchOptions batch;
};

// Where a conversion that writes as it goes puts the single output: the -o
// file, when it can be written back to (the whole output is written at once
// to standard output, devices and pipes).
OpenOutput single_output(const std::string& path) {
  if (!can_write_back(path)) return {};
  return [path]() -> WrittenFile {
    ZARV_TRY(file, OutputFile::create(path));
    return std::move(file);
  };
}

// A written output put in place, reported as a failed write is.
int keep_written(OutputBytes& output) {
  auto kept = output.keep_written();
  if (kept) return kExitOk;
  report_error(kept.error().message());
  return kExitFailed;
}

int run_conversion(const ConvertArgs& args, const std::string& group, const WritingConverter& convert, bool text_output,
                   const std::string& extension, const KindCheck& accepts) {
  const bool batch = !args.batch.dir.empty();
  // Without -d there is one output, so only one input is allowed; with -d, -o has no meaning. Both
  // are usage errors.
  if (!batch && args.inputs.size() > 1) {
    report_error("several inputs need -d DIR for their outputs");
    return kExitUsage;
  }
  if (batch && !args.output.empty()) {
    report_error("-o names one output; with -d DIR each input gets its own");
    return kExitUsage;
  }
  if (batch) {
    return run_batch(args.inputs, args.batch, extension, convert, text_output ? Content::Text : Content::Binary,
                     accepts);
  }
  // Checked before reading the input, so a refusal costs no work.
  if (!text_output && refuse_binary_on_terminal(args.output)) return kExitUsage;
  auto bytes = read_input(args.inputs.front());
  if (!bytes) return kExitFailed;
  // One file, then the process ends: its large buffers are all fresh memory.
  codec::ByteBuffer::use_huge_pages(true);
  Converted result = convert::guarded([&] { return convert(bytes->span(), single_output(args.output)); });
  if (!result) {
    // Name the file, and the command that fits it when it is another kind.
    // A file of the group's kind given where its document is due says so.
    const auto other = accepts(bytes->span());
    // Of the checks in these files, only not_json's message for a dungeon or save file begins
    // "this is a "; kind_of_group's messages begin otherwise, so they add nothing here.
    const bool own_file = other && other->starts_with("this is a ");
    report_failure({args.inputs.front(), bytes->span()}, group, result.error().message(),
                   own_file ? " (" + *other + ")" : std::string());
    return kExitFailed;
  }
  const int status = result->written()
                         ? keep_written(*result)
                         : write_result(args.output, result->bytes(), text_output ? Content::Text : Content::Binary);
  // A note is shown only after the output is safely in place, and on stderr, so it never mixes
  // with output sent to standard output.
  if (status == kExitOk && !result->note().empty())
    report_error(display_name(args.inputs.front()) + ": " + result->note());
  return status;
}

}  // namespace

void add_conversion(CLI::App& group, Dispatch& dispatch, const char* name, const char* help, const char* output_help,
                    Operation convert, bool text_output, const char* extension) {
  // Wraps a plain library operation, whose errors become Refused through from_output. It always
  // returns whole bytes.
  add_conversion_with(
      group, dispatch, name, help, output_help,
      [convert](std::span<const std::uint8_t> bytes) { return from_output(convert(bytes)); }, text_output, extension);
}

CLI::App* add_conversion_with(CLI::App& group, Dispatch& dispatch, const char* name, const char* help,
                              const char* output_help, Converter convert, bool text_output, const char* extension,
                              KindCheck accepts) {
  // The converter ignores OpenOutput, so these commands always return bytes and never write their
  // file themselves.
  return add_writing_conversion(
      group, dispatch, name, help, output_help,
      [convert = std::move(convert)](std::span<const std::uint8_t> bytes, const OpenOutput&) { return convert(bytes); },
      text_output, extension, std::move(accepts));
}

CLI::App* add_writing_conversion(CLI::App& group, Dispatch& dispatch, const char* name, const char* help,
                                 const char* output_help, WritingConverter convert, bool text_output,
                                 const char* extension, KindCheck accepts) {
  // The parse callback only stores the action in `dispatch`, captured by reference, which must
  // therefore outlive parsing. The conversion itself runs later, when that action is called.
  auto args = std::make_shared<ConvertArgs>();
  auto* cmd = group.add_subcommand(name, help);
  cmd->add_option("inputs", args->inputs, "Input files (folders with -r), or - for standard input")->required();
  cmd->add_option("-o,--output", args->output, std::string(output_help) + " (default: standard output)");
  add_batch_options(*cmd, args->batch);
  // An explicit extension wins; otherwise text outputs get ".json" and binary ones ".out".
  const std::string ext = extension != nullptr ? extension : text_output ? ".json" : ".out";
  const std::string group_name = group.get_name();
  // Without its own check a command skips, under -r, the files that identification does not place
  // in its group.
  if (!accepts) accepts = kind_of_group(group_name);
  cmd->callback([&dispatch, args, group_name, convert, text_output, ext, accepts] {
    dispatch.action = [args, group_name, convert, text_output, ext, accepts] {
      return run_conversion(*args, group_name, convert, text_output, ext, accepts);
    };
  });
  return cmd;
}

}  // namespace zarv::cli
