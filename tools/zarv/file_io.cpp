#include "file_io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <variant>

namespace zarv::cli {
namespace {

std::string display_name(const std::string& path) { return path == "-" ? "standard input" : path; }

// Closes a descriptor on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a delayed write
  // error can surface only here).
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string describe_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a file";
}

// The failure of the system call just made on `name`, with its errno.
file_error::SystemCall failed(file_error::Access access, std::string_view name) {
  return {errno, access, std::string(name)};
}

std::string_view verb(file_error::Access access) {
  switch (access) {
    case file_error::Access::Open:
      return "open";
    case file_error::Access::Read:
      return "read";
    case file_error::Access::Map:
      return "map";
    case file_error::Access::Write:
      return "write";
  }
  return "use";
}

bool is_stream(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode); }

codec::Result<InputBytes, FileError> read_stream(int fd, const std::string& name, std::uint64_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(failed(file_error::Access::Read, name));
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > limit - bytes.size()) {
      return tl::unexpected(file_error::StreamTooLong{name, limit});
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return InputBytes::owned(std::move(bytes));
}

codec::Result<InputBytes, FileError> map_file(int fd, const std::string& name, std::size_t size) {
  if (size == 0) return InputBytes::owned({});
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return tl::unexpected(failed(file_error::Access::Map, name));
  return InputBytes::mapped(address, size);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The permission bits a new file gets from this process's umask. The umask
// can only be read by setting it, so that is done once, before any thread
// of a batch could create files.
mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

codec::Result<void, FileError> write_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return tl::unexpected(failed(file_error::Access::Open, path));
  if (!write_all(fd.get(), bytes)) return tl::unexpected(failed(file_error::Access::Write, path));
  if (!fd.close()) return tl::unexpected(failed(file_error::Access::Write, path));
  return {};
}

}  // namespace

std::string FileError::message() const {
  using namespace file_error;
  struct Render {
    std::string operator()(const SystemCall& e) const {
      return fmt::format("cannot {} {}: {}", verb(e.access), e.name, std::strerror(e.error_number));
    }
    std::string operator()(const CannotCreateIn& e) const {
      return "cannot create a file in " + e.dir + ": " + std::strerror(e.error_number);
    }
    std::string operator()(const StreamTooLong& e) const {
      return e.name + ": more than " + std::to_string(e.limit) + " bytes from a stream; raise --max-input to read more";
    }
    std::string operator()(const TooLarge& e) const { return e.name + ": too large to read"; }
    std::string operator()(const NotAFile& e) const { return e.name + ": " + describe_kind(e.mode); }
    std::string operator()(const WriteToDirectory& e) const { return "cannot write " + e.name + ": is a directory"; }
  };
  return std::visit(Render{}, value());
}

InputBytes::InputBytes(InputBytes&& other) noexcept
    : view_(std::exchange(other.view_, {})),
      mapping_(std::exchange(other.mapping_, nullptr)),
      owned_(std::move(other.owned_)) {}

InputBytes& InputBytes::operator=(InputBytes&& other) noexcept {
  if (this != &other) {
    release();
    view_ = std::exchange(other.view_, {});
    mapping_ = std::exchange(other.mapping_, nullptr);
    owned_ = std::move(other.owned_);
  }
  return *this;
}

InputBytes::~InputBytes() { release(); }

void InputBytes::release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, view_.size());
  mapping_ = nullptr;
  view_ = {};
}

InputBytes InputBytes::mapped(void* address, std::size_t size) {
  InputBytes input;
  input.mapping_ = address;
  input.view_ = {static_cast<const std::uint8_t*>(address), size};
  return input;
}

InputBytes InputBytes::owned(std::vector<std::uint8_t> bytes) {
  InputBytes input;
  input.owned_ = std::move(bytes);
  input.view_ = input.owned_;
  return input;
}

codec::Result<InputBytes, FileError> load_input(const std::string& path, std::uint64_t stream_limit) {
  const std::string name = display_name(path);
  const bool from_stdin = path == "-";
  Descriptor owned_fd(from_stdin ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = from_stdin ? STDIN_FILENO : owned_fd.get();
  if (fd < 0) return tl::unexpected(failed(file_error::Access::Open, name));
  struct stat info {};
  if (::fstat(fd, &info) != 0) return tl::unexpected(failed(file_error::Access::Read, name));
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > SIZE_MAX) return tl::unexpected(file_error::TooLarge{name});
    return map_file(fd, name, static_cast<std::size_t>(info.st_size));
  }
  if (is_stream(info.st_mode) && !S_ISSOCK(info.st_mode)) return read_stream(fd, name, stream_limit);
  // Standard input may be a socket (a host that spawns us over one); a
  // named socket cannot be opened at all.
  if (from_stdin && S_ISSOCK(info.st_mode)) return read_stream(fd, name, stream_limit);
  return tl::unexpected(file_error::NotAFile{name, info.st_mode});
}

codec::Result<void, FileError> store_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  namespace fs = std::filesystem;
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return tl::unexpected(file_error::WriteToDirectory{path});
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(path, bytes);

  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Hidden, beside the target (so the rename stays on one file system), and
  // recognisable as ours.
  std::string temp_name(1, '.');
  temp_name.append(target.filename().string()).append(".zarv-XXXXXX");
  std::string temp = (dir / temp_name).string();
  Descriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return tl::unexpected(file_error::CannotCreateIn{errno, dir.string()});
  // Removes the temporary file, keeping the errno of the failed call.
  auto fail = [&temp, &path]() -> codec::Result<void, FileError> {
    const int error_number = errno;
    ::unlink(temp.c_str());
    return tl::unexpected(file_error::SystemCall{error_number, file_error::Access::Write, path});
  };
  // A replaced file keeps its permissions; a new one gets the usual ones.
  const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd.get(), mode) != 0) return fail();
  if (!write_all(fd.get(), bytes)) return fail();
  if (!fd.close()) return fail();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail();
  return {};
}

codec::Result<void, FileError> store_stdout(std::span<const std::uint8_t> bytes) {
  // Unbuffered and checked: a closed pipe or a full disk behind a redirect
  // is reported, not only reflected in the exit status.
  std::fflush(stdout);
  if (!write_all(STDOUT_FILENO, bytes)) return tl::unexpected(failed(file_error::Access::Write, "standard output"));
  return {};
}

}  // namespace zarv::cli
