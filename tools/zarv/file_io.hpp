#pragma once
// How the command reads its inputs and writes its outputs, so that a file
// is never lost or left half written and no input can exhaust the machine.
//
// Reading: a regular file is mapped (a sparse 2 GB file costs nothing until
// a converter touches its bytes); standard input, pipes and devices are read
// up to a limit; directories and other non-files are refused.
//
// Writing: a file is written under a temporary name in its own directory,
// every write and the close are checked, and only a complete file is renamed
// over the target; on any failure the temporary file is removed and the old
// file stays as it was. A file that was read as an input of this run is
// never written over. SIGINT, SIGTERM and SIGHUP remove the temporary files
// being written before the command dies of the signal.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/result.hpp"
#include "codec/variant_error.hpp"

namespace zarv::cli {

// An input's name in messages: the path as given with its control
// characters and non-UTF-8 bytes escaped (see terminal_line), or "standard
// input".
std::string display_name(const std::string& input);

// The default limit for inputs that are not regular files: 1 GiB.
inline constexpr std::uint64_t kDefaultStreamLimit = std::uint64_t{1} << 30;

namespace file_error {

// What the command was doing with a file when a system call failed.
enum class Access : std::uint8_t { Open, Read, Map, Write };

// A system call failed on the file `name` with errno `error_number` (read
// first, before anything else can change errno): "cannot open x: ...".
struct SystemCall {
  int error_number = 0;
  Access access = Access::Open;
  std::string name;
};
// No temporary file can be made beside an output.
struct CannotCreateIn {
  int error_number = 0;
  std::string dir;
};
// A stream held more than --max-input allows.
struct StreamTooLong {
  std::string name;
  std::uint64_t limit = 0;
};
// A regular file larger than the address space.
struct TooLarge {
  std::string name;
};
// A directory, a socket or another thing that is not a file, as input.
struct NotAFile {
  std::string name;
  mode_t mode = 0;
};
// A directory where an output file should go.
struct WriteToDirectory {
  std::string name;
};
// An output that is a file read as an input of this run.
struct WouldOverwriteInput {
  std::string name;
};

}  // namespace file_error

// Why reading an input or writing an output failed; message() is one line
// that names the file ("cannot write out.json: No space left on device").
class FileError : public codec::VariantError<file_error::SystemCall, file_error::CannotCreateIn,
                                             file_error::StreamTooLong, file_error::TooLarge, file_error::NotAFile,
                                             file_error::WriteToDirectory, file_error::WouldOverwriteInput> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

// The bytes of one input: a read-only mapping of a regular file, or a buffer
// read from a stream. Movable, not copyable.
class InputBytes {
 public:
  InputBytes() = default;
  InputBytes(InputBytes&& other) noexcept;
  InputBytes& operator=(InputBytes&& other) noexcept;
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;
  ~InputBytes();

  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  std::span<const std::uint8_t> span() const { return view_; }
  operator std::span<const std::uint8_t>() const { return view_; }

  static InputBytes mapped(void* address, std::size_t size);
  static InputBytes owned(std::vector<std::uint8_t> bytes);

 private:
  void release() noexcept;

  std::span<const std::uint8_t> view_;
  void* mapping_ = nullptr;  // set when view_ is an mmap'ed region
  std::vector<std::uint8_t> owned_;
};

// What a command's result is. Text is a text file wherever it goes (a
// file, a pipe, a terminal): it ends with a newline. Binary never goes to a
// terminal.
enum class Content : bool { Text, Binary };
// What follows `bytes` written as `content`: the newline that a text
// without one lacks, or nothing.
std::span<const std::uint8_t> ending_of(std::span<const std::uint8_t> bytes, Content content);

// Which file a path names: two paths (a hard link, a symbolic link, "x" and
// "./x") name one file when they give the same identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file an input path names ("-": standard
// input), following symbolic links. Nothing for devices, pipes and paths
// that name nothing: those are never replaced by an output.
std::optional<FileIdentity> input_identity(const std::string& path);
// The same for an output path; empty or "-" stands for standard output.
std::optional<FileIdentity> output_identity(const std::string& path);

// Reads `path`, or standard input for "-". Streams (standard input, pipes,
// devices) are read up to `stream_limit` bytes. A regular file read here is
// remembered as an input of this run.
codec::Result<InputBytes, FileError> load_input(const std::string& path, std::uint64_t stream_limit);

// True when `path` names a regular file (not a link) that holds exactly
// `bytes`. Unlike load_input it does not count the file as an input of
// the run: a command that rewrites its own outputs compares each with its
// new content this way, and then may still write over it.
bool file_holds(const std::string& path, std::span<const std::uint8_t> bytes);

// An output file written piece by piece as its content is made (a song
// as it is rendered), so that memory need not hold the whole of it. It is
// written as store_file writes: under a temporary name beside the target,
// every write checked, renamed over the target only by keep(); a file not
// kept is removed when the OutputFile goes, and by SIGINT, SIGTERM and
// SIGHUP while it is being written. A path that names an existing device or
// pipe is written in place instead (where write_at fails: a pipe cannot go
// back). Movable, not copyable.
class OutputFile {
 public:
  // Opens the output for `path`; refuses a folder and a file read as an
  // input of this run, and fails when no temporary file can be made.
  static codec::Result<OutputFile, FileError> create(const std::string& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends `bytes`.
  codec::Result<void, FileError> write(std::span<const std::uint8_t> bytes);
  // Writes `bytes` at `offset`, over what was written there before (sizes
  // in a header, known only at the end); the end of the file stays put.
  codec::Result<void, FileError> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Closes the complete file and puts it in place of the target.
  codec::Result<void, FileError> keep();

 private:
  struct Open;
  explicit OutputFile(std::unique_ptr<Open> open);
  std::unique_ptr<Open> open_;
};

// True when an OutputFile written to `path` can go back to fill in its
// header: `path` names no standard output ("-" or empty), device or pipe.
bool can_write_back(const std::string& path);

// Writes `bytes` and then `ending` (a text's final newline, say) to `path`
// as described above. A path that names an existing device or pipe
// (/dev/null, a FIFO) is written in place, since it cannot be replaced.
codec::Result<void, FileError> store_file(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::span<const std::uint8_t> ending = {});

// Writes `bytes` and `ending` to standard output and flushes it; a failed
// write or flush is a FileError naming "standard output".
codec::Result<void, FileError> store_stdout(std::span<const std::uint8_t> bytes,
                                            std::span<const std::uint8_t> ending = {});

// From now on SIGINT, SIGTERM and SIGHUP remove every temporary file being
// written and then end the process by the same signal (a shell shows 130,
// 143 or 129); from the moment the signal arrives, no thread creates
// another (OutputFile::create fails with EINTR). A signal the process was
// started ignoring stays ignored.
void remove_temporary_files_on_signals();

}  // namespace zarv::cli
