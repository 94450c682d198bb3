#pragma once
// Shared habits of every zarv subcommand: FILE or "-" for stdin, -o FILE or
// stdout, errors on stderr as "zarv: <message>", exit 0 / 1 (conversion
// failed) / 2 (usage).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch.hpp"
#include "file_io.hpp"

// The parser's interface stays out of this header: only the files that
// declare commands pay for compiling it.
namespace CLI {
class App;
}  // namespace CLI

namespace zarv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The action chosen on the command line, run after parsing succeeded.
struct Dispatch {
  std::function<int()> action;
};

// The most a stream input (standard input, a pipe, a device) may hold;
// set by the --max-input option.
void set_stream_limit(std::uint64_t bytes);
std::uint64_t stream_limit();

// -q and -v, which every command takes: -q leaves out progress bars and
// summaries (errors are still said), -v lists every file a command writes
// or skips.
void set_quiet(bool quiet);
bool quiet();
void set_verbose(bool verbose);
bool verbose();
// A command's closing summary ("converted 3 of 4 files into out"), left out
// with -q.
void print_summary(std::string_view line);
// One file of a listing ("a.dat -> out/a.json"), shown only with -v.
void print_listed(std::string_view line);

// Reads a whole file, or stdin for "-" (see file_io.hpp); prints the error
// and returns nothing when it cannot.
std::optional<InputBytes> read_input(const std::string& path);
// Writes bytes (then `ending`) to a file (complete or not at all), or to
// stdout when the path is empty or "-"; prints the error and returns false
// when it cannot.
bool write_output(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::span<const std::uint8_t> ending = {});

// Writes a command's result to `path` (stdout when empty or "-") as its
// content requires (see Content in file_io.hpp). Returns the exit status: kExitUsage, after saying why,
// for binary bound for a terminal (nothing written), kExitFailed when the
// write failed.
int write_result(const std::string& path, std::span<const std::uint8_t> bytes, Content content);

// Prints "zarv: <message>" on stderr, with control characters shown as
// escapes: messages quote the input, and the input must not drive the
// terminal. The bold on and off of the library's record errors reach a
// terminal as they are and are left out elsewhere.
void report_error(std::string_view message);
// The message as report_error shows it in a file or a pipe: control
// characters other than the line breaks and tabs of multi-line messages
// become \xNN (C1 controls \u00NN), as do bytes that are not UTF-8, and the
// bold sequences are left out. Names inside a message are escaped whole
// (terminal_line) before it is put together, so that a line break in a
// name cannot start a line of its own.
std::string terminal_safe(std::string_view message);
// One line of the command's own output that shows names (a file name, a
// folder): every control character, line breaks and tabs included, escaped
// as terminal_safe does, so that a name neither drives the terminal nor
// fakes a line.
std::string terminal_line(std::string_view line);
// `text` with every byte that is not part of well-formed UTF-8 written as
// \xNN and the rest as it is: a name from the file system made fit for a
// JSON document or a page, whose own escaping takes care of the controls.
std::string utf8_text(std::string_view text);
// Prints terminal_line(line) and a newline on standard output.
void print_line(std::string_view line);

// What a command read: the input's name as given and its bytes, for
// messages that name the file and the command that fits it.
struct InputFile {
  const std::string& name;
  std::span<const std::uint8_t> bytes;
};
// "FILE: message", then the command group that fits the file when it is of
// another kind than `group` reads (see other_command_hint), or else
// `next_step` when there is one ("; see 'zarv graphics list FILE'").
void report_failure(const InputFile& input, const std::string& group, std::string_view message,
                    std::string_view next_step = {});
// A library operation's result made from `input`: its bytes written with
// write_result, or its error reported with report_failure. Returns the exit
// status.
int finish(const codec::Result<codec::ByteBuffer, convert::ConvertError>& output, const InputFile& input,
           const std::string& group, const std::string& output_path, bool is_text);

// True, after saying why, when an output would be written over an input
// of the run, or two outputs are one file: a command checks its outputs
// this way before it writes any. Outputs that name standard output (empty
// or "-") count when it is redirected to a file; devices and pipes never
// collide.
bool refuse_overwriting_inputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);
// The same check for the command line of any command: the positional
// "input" or "inputs" of the chosen subcommand against its -o/--output (or
// standard output when it has none). An -o that names a folder is refused
// here too.
bool refuse_overwriting_inputs(const CLI::App& app);

// Text for an HTML page, with &, <, > and " escaped.
std::string html_escape(std::string_view text);
// "1 image", "2 images".
std::string plural(std::size_t n, std::string_view one, std::string_view many);

// `name` made safe as one path component inside an output folder: only
// letters, digits, '.', '-', '_' and '+' are kept (others become '_'), it
// never starts with '.', so "..", "." and hidden names cannot arise, and it
// is never empty or longer than 120 bytes.
std::string safe_file_name(std::string_view name);

// Hands out distinct names within one output folder: the second "graphics"
// becomes "graphics-2", and so on.
class UniqueNames {
 public:
  std::string claim(const std::string& name);

 private:
  std::set<std::string> taken_;
};

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
 public:
  Progress(std::string label, std::size_t total);
  ~Progress();
  void advance(std::size_t done);
  // Ends the bar's line, so that what follows starts on a fresh one.
  void finish();

 private:
  std::string label_;
  std::size_t total_;
  bool enabled_;
};

// Adds the usual "input file" positional and "-o" option to a subcommand.
void add_io_options(CLI::App& command, std::string& input, std::string& output, std::string_view output_help);

// True, after saying why, when binary output would go to a terminal: every
// command that writes binary data refuses that the same way (exit 2).
// write_result checks it for every binary result; a command that works
// long before writing asks first as well.
bool refuse_binary_on_terminal(const std::string& output_path);

// The signature every plain conversion of the library shares.
using Operation = codec::Result<codec::ByteBuffer, convert::ConvertError> (*)(std::span<const std::uint8_t>);

// Adds a subcommand that runs one conversion on its inputs: one input to -o
// OUTPUT or standard output, or any number of files and folders to -d DIR
// (see batch.hpp), each output named after its input with `extension`.
void add_conversion(CLI::App& group, Dispatch& dispatch, const char* name, const char* help, const char* output_help,
                    Operation convert, bool text_output, const char* extension = nullptr);
// The same for a conversion of the command's own (a library operation plus
// checks);
// returns the command so that it can take options of its own.
// Files found below folders are converted when `accepts` takes them (by
// default: when the library identifies them as the group's kind).
CLI::App* add_conversion_with(CLI::App& group, Dispatch& dispatch, const char* name, const char* help,
                              const char* output_help, Converter convert, bool text_output,
                              const char* extension = nullptr, KindCheck accepts = nullptr);

// The same for a conversion that may write its output to the file itself as
// it makes it (a song as it is rendered), so that memory need not hold it.
CLI::App* add_writing_conversion(CLI::App& group, Dispatch& dispatch, const char* name, const char* help,
                                 const char* output_help, WritingConverter convert, bool text_output,
                                 const char* extension = nullptr, KindCheck accepts = nullptr);

// Each group of subcommands registers itself here.
void add_dungeon_commands(CLI::App& app, Dispatch& dispatch);
void add_graphics_commands(CLI::App& app, Dispatch& dispatch);
void add_music_commands(CLI::App& app, Dispatch& dispatch);
void add_ovn_commands(CLI::App& app, Dispatch& dispatch);
void add_info_command(CLI::App& app, Dispatch& dispatch);
void add_resfork_commands(CLI::App& app, Dispatch& dispatch);
void add_save_commands(CLI::App& app, Dispatch& dispatch);
void add_atlas_command(CLI::App& app, Dispatch& dispatch);

}  // namespace zarv::cli
