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
// file stays as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace zarv::cli {

// The default limit for inputs that are not regular files: 1 GiB.
inline constexpr std::uint64_t kDefaultStreamLimit = std::uint64_t{1} << 30;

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

// Reads `path`, or standard input for "-". Streams (standard input, pipes,
// devices) are read up to `stream_limit` bytes. The error is a one-line
// message that names the file.
tl::expected<InputBytes, std::string> load_input(const std::string& path, std::uint64_t stream_limit);

// Writes `bytes` to `path` as described above. A path that names an existing
// device or pipe (/dev/null, a FIFO) is written in place, since it cannot be
// replaced. The error is a one-line message that names the file.
tl::expected<void, std::string> store_file(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes `bytes` to standard output and flushes it; a failed write or flush
// is an error message.
tl::expected<void, std::string> store_stdout(std::span<const std::uint8_t> bytes);

}  // namespace zarv::cli
