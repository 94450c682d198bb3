#pragma once
// Converting many files at once: `zarv GROUP COMMAND FILE... -d DIR`
// writes one output per input into DIR, named after it, on all cores. A
// failure of one file does not stop the others; they are summarised at the
// end and the exit status says whether any failed.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "conversion_error.hpp"
#include "file_io.hpp"

// The parser's interface stays out of this header: only the files that
// declare commands pay for compiling it.
namespace CLI {
class App;
}  // namespace CLI

namespace zarv::convert {
class ConvertError;
}  // namespace zarv::convert

namespace zarv::cli {

struct BatchOptions {
  std::string dir;         // -d: where the outputs go; empty for one input to -o or stdout
  bool recursive = false;  // -r: folders among the inputs stand for the files below them
  unsigned jobs = 0;       // -j: files converted at once; 0 means one per core
};

// Adds -d, -r and -j to a command (-q and -v are every command's).
void add_batch_options(CLI::App& command, BatchOptions& options);

// Whether a file found below a folder given with -r is of the kind a
// command converts: the others are skipped, not failed. Nothing when the
// file is of that kind; otherwise what it is ("a graphics archive").
using KindCheck = std::function<std::optional<std::string>(std::span<const std::uint8_t>)>;
// The check for files that the command group `group` reads ("dungeon",
// "graphics", ...), by what the library's identification says they are.
KindCheck kind_of_group(const std::string& group);
// The check for JSON documents: text that opens with '{'.
std::optional<std::string> not_json(std::span<const std::uint8_t> bytes);

// An output the conversion wrote to its file as it made it: the file,
// complete but not yet in place, or why writing it failed.
using WrittenFile = codec::Result<OutputFile, ConversionError>;

// One file's output: bytes the library or the command made, or a file
// already written (and then no bytes).
class OutputBytes {
 public:
  explicit OutputBytes(codec::ByteBuffer bytes) : owned_(std::move(bytes)) {}
  explicit OutputBytes(WrittenFile file) : file_(std::move(file)) {}
  std::span<const std::uint8_t> bytes() const { return owned_.bytes(); }
  // True for an output the conversion wrote to its file itself.
  bool written() const { return file_.has_value(); }
  // Puts a written output's file in place of its target, or says why it
  // could not be written.
  codec::Result<void, ConversionError> keep_written();
  // What the user should know of a conversion that succeeded ("1,234
  // samples clipped; try --gain -6"); empty for nothing. Shown after the
  // file is written: on standard error for one file, beside the file's line
  // in a batch listing.
  const std::string& note() const { return note_; }
  OutputBytes&& with_note(std::string note) && {
    note_ = std::move(note);
    return std::move(*this);
  }

 private:
  codec::ByteBuffer owned_;
  std::optional<WrittenFile> file_;
  std::string note_;
};

// One file's conversion: its output, or why it failed.
using Converted = codec::Result<OutputBytes, ConversionError>;
using Converter = std::function<Converted(std::span<const std::uint8_t>)>;
// Opens the file one conversion's output goes to (making its folder first),
// for a conversion that writes its output as it makes it. Empty where the
// output must be written whole (standard output, a device, a pipe).
using OpenOutput = std::function<WrittenFile()>;
// A conversion that may write its output itself through OpenOutput.
using WritingConverter = std::function<Converted(std::span<const std::uint8_t>, const OpenOutput&)>;

// A library operation's result as a Converted.
Converted from_output(codec::Result<codec::ByteBuffer, convert::ConvertError> output);

// Converts every input into options.dir, each output named after its input
// with `extension` (".json", ".mid", ...) and written as `content`. Files
// below a folder given with -r keep their place relative to that folder.
// Refuses the whole batch (exit 2) before converting anything when an
// output would be written over an input of the batch. Returns the exit
// status.
// Files found below folders that `accepts` refuses are skipped, and counted
// apart from failures in the summary.
int run_batch(const std::vector<std::string>& inputs, const BatchOptions& options, const std::string& extension,
              const WritingConverter& convert, Content content, const KindCheck& accepts);

}  // namespace zarv::cli
