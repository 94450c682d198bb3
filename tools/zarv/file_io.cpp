#include "file_io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>
#include <variant>

#include "cli_support.hpp"

namespace zarv::cli {

std::string display_name(const std::string& input) { return input == "-" ? "standard input" : terminal_line(input); }

// What an OutputFile holds lives outside the unnamed namespace of this
// file's other helpers.
namespace owned {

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

}  // namespace owned

namespace {

using owned::Descriptor;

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

FileIdentity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::optional<FileIdentity> regular_file_identity(int stat_result, const struct stat& info) {
  if (stat_result != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_of(info);
}

// The regular files read as inputs of this run (a batch reads them on
// several threads): the last guard against writing over one of them.
std::mutex inputs_lock;
std::vector<FileIdentity> inputs_read;

void remember_input(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return;
  const std::lock_guard lock(inputs_lock);
  inputs_read.push_back(identity_of(info));
}

bool is_an_input(const FileIdentity& file) {
  const std::lock_guard lock(inputs_lock);
  return std::find(inputs_read.begin(), inputs_read.end(), file) != inputs_read.end();
}

}  // namespace

// ---- Temporary files and signals ----
//
// The temporary files being written are listed in a fixed table, so that a
// signal handler can remove them: it may neither allocate nor lock, only
// read and write atomics and call unlink, nanosleep and gettid. A slot is
// Claimed while its name is being made, Opening while its file is being
// created, Live from then until the file is renamed or removed.
//
// Once the handler has begun, no temporary file may come into being that
// it would miss: it raises `interrupted` first and only then looks at the
// slots, while a writer marks its slot Opening first and only then looks at
// `interrupted` (both sequentially consistent), so at least one of them
// sees the other. A writer that sees the flag creates nothing; a slot the
// handler finds Opening is waited for until its file exists and is removed.
// Other threads keep running until the process dies, and they too create
// nothing more.

namespace owned {

enum class SlotState : int { Free, Claimed, Opening, Live };
static_assert(std::atomic<SlotState>::is_always_lock_free);

struct TemporarySlot {
  std::atomic<SlotState> state{SlotState::Free};
  // Raised before each name is written into `path`.
  std::atomic<std::uint32_t> generation{0};
  // The thread that creates the file: the handler does not wait for the
  // very thread it interrupted.
  std::atomic<pid_t> owner{0};
  char path[PATH_MAX]{};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// More than the most files a batch writes at once (-j is never above 1024)
// plus the main thread. The table must be constant-initialised: then it is
// zero-filled memory that costs nothing until a slot is used. Initialised at
// start-up instead, it would touch all of its 4 MB before every command.
constexpr std::size_t kTemporarySlots = 1040;
constinit TemporarySlot temporary_slots[kTemporarySlots];
constinit std::atomic<bool> interrupted{false};

bool is_listed(SlotState state) { return state == SlotState::Live || state == SlotState::Opening; }

// Removes the file a slot names. The name is copied out first and trusted
// only when the slot named a file before and after the copy and no new name
// was begun meanwhile (a writer raises the generation before it writes a
// name, and marks the slot Opening after).
void remove_listed(TemporarySlot& slot) {
  const std::uint32_t generation = slot.generation.load();
  if (!is_listed(slot.state.load())) return;
  char path[PATH_MAX];
  std::memcpy(path, slot.path, sizeof path);
  path[PATH_MAX - 1] = '\0';
  if (is_listed(slot.state.load()) && slot.generation.load() == generation) ::unlink(path);
}

extern "C" void remove_temporaries_and_die(int signal_number) {
  interrupted.store(true);
  const auto self = static_cast<pid_t>(::gettid());
  for (TemporarySlot& slot : temporary_slots) {
    // A file being created on another thread exists within microseconds;
    // a second is the most this waits for one, should that thread not run.
    for (int waited = 0; slot.state.load() == SlotState::Opening && slot.owner.load() != self && waited < 20000;
         ++waited) {
      const struct timespec pause { 0, 50'000 };
      ::nanosleep(&pause, nullptr);
    }
    remove_listed(slot);
  }
  // The handler was reset to the default on entry (SA_RESETHAND) and the
  // signal is not blocked (SA_NODEFER): this ends the process, so that the
  // parent sees how it ended.
  ::raise(signal_number);
}

// Six characters for a temporary name, as mkstemp would choose them.
void fill_random_suffix(char* suffix) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy at hand: a mix of the process, the time and a counter is
    // still unique enough, since O_EXCL refuses a name already taken.
    bits = (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(::time(nullptr)) ^
           (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
  }
  for (int i = 0; i < 6; ++i, bits /= 62) suffix[i] = kAlphabet[bits % 62];
}

// A temporary file beside an output, listed in the table while it exists.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_ && !path_.empty()) ::unlink(path_.c_str());
    if (slot_ != nullptr) slot_->state.store(SlotState::Free);
  }

  // Creates "{dir}/.{name}.zarv-XXXXXX" with mode 0600; false (errno set)
  // when it cannot, EINTR once the process is being interrupted, and
  // EMFILE when every slot of the table is taken (a file the handler
  // cannot see would be left behind).
  bool create(const std::string& dir, const std::string& name) {
    path_ = dir + "/." + name + ".zarv-XXXXXX";
    if (path_.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      path_.clear();
      return false;
    }
    slot_ = claim_slot();
    if (slot_ == nullptr) {
      errno = EMFILE;
      path_.clear();
      return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      fill_random_suffix(path_.data() + path_.size() - 6);
      slot_->generation.fetch_add(1);
      std::memcpy(slot_->path, path_.c_str(), path_.size() + 1);
      slot_->state.store(SlotState::Opening);
      if (interrupted.load()) {
        slot_->state.store(SlotState::Claimed);
        errno = EINTR;
        break;
      }
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const int error_number = errno;
      slot_->state.store(fd_ >= 0 ? SlotState::Live : SlotState::Claimed);
      if (fd_ >= 0) return true;
      errno = error_number;
      if (errno != EEXIST) break;
    }
    path_.clear();
    return false;
  }
  int fd() const { return fd_; }
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  bool rename_to(const std::string& target) {
    renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
    return renamed_;
  }

 private:
  // A free slot, marked as this thread's, or nothing when every slot is
  // taken.
  static TemporarySlot* claim_slot() {
    for (TemporarySlot& slot : temporary_slots) {
      SlotState expected = SlotState::Free;
      if (slot.state.compare_exchange_strong(expected, SlotState::Claimed)) {
        slot.owner.store(static_cast<pid_t>(::gettid()));
        return &slot;
      }
    }
    return nullptr;
  }

  TemporarySlot* slot_ = nullptr;
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace owned

std::string FileError::message() const {
  using namespace file_error;
  // Names are shown escaped (a name may hold a line break or an escape
  // sequence); escaping an escaped name again changes nothing.
  struct Render {
    std::string operator()(const SystemCall& e) const {
      return fmt::format("cannot {} {}: {}", verb(e.access), terminal_line(e.name), std::strerror(e.error_number));
    }
    std::string operator()(const CannotCreateIn& e) const {
      return "cannot create a file in " + terminal_line(e.dir) + ": " + std::strerror(e.error_number);
    }
    std::string operator()(const StreamTooLong& e) const {
      return terminal_line(e.name) + ": more than " + std::to_string(e.limit) +
             " bytes from a stream; raise --max-input to read more";
    }
    std::string operator()(const TooLarge& e) const { return terminal_line(e.name) + ": too large to read"; }
    std::string operator()(const NotAFile& e) const { return terminal_line(e.name) + ": " + describe_kind(e.mode); }
    std::string operator()(const WriteToDirectory& e) const {
      return "cannot write " + terminal_line(e.name) + ": is a directory";
    }
    std::string operator()(const WouldOverwriteInput& e) const {
      return "cannot write " + terminal_line(e.name) + ": it was read as an input; nothing written over it";
    }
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
  remember_input(info);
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

bool file_holds(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Not through a link, and without waiting for a writer should a FIFO
  // have taken the file's place.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != bytes.size())
    return false;
  std::uint8_t chunk[1 << 16];
  while (!bytes.empty()) {
    const ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !std::equal(chunk, chunk + n, bytes.begin())) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::span<const std::uint8_t> ending_of(std::span<const std::uint8_t> bytes, Content content) {
  static constexpr std::uint8_t kNewline[] = {'\n'};
  if (content == Content::Binary || bytes.empty() || bytes.back() == '\n') return {};
  return kNewline;
}

std::optional<FileIdentity> input_identity(const std::string& path) {
  struct stat info {};
  const int result = path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
  return regular_file_identity(result, info);
}

std::optional<FileIdentity> output_identity(const std::string& path) {
  struct stat info {};
  const int result = path.empty() || path == "-" ? ::fstat(STDOUT_FILENO, &info) : ::stat(path.c_str(), &info);
  return regular_file_identity(result, info);
}

// The file an OutputFile writes: a temporary file beside its target, or the
// target itself when that is a device or a pipe.
struct OutputFile::Open {
  std::string target;
  owned::TemporaryFile temporary;
  std::optional<owned::Descriptor> in_place;
  int fd() const { return in_place ? in_place->get() : temporary.fd(); }
};

OutputFile::OutputFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept = default;
OutputFile::~OutputFile() = default;

codec::Result<OutputFile, FileError> OutputFile::create(const std::string& path) {
  namespace fs = std::filesystem;
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return tl::unexpected(file_error::WriteToDirectory{path});
  auto open = std::make_unique<Open>();
  open->target = path;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe cannot be replaced: it is written as it is.
    open->in_place.emplace(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (open->fd() < 0) return tl::unexpected(failed(file_error::Access::Open, path));
    return OutputFile(std::move(open));
  }
  if (exists && is_an_input(identity_of(existing))) return tl::unexpected(file_error::WouldOverwriteInput{path});

  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Hidden, beside the target (so the rename stays on one file system), and
  // recognisable as ours.
  if (!open->temporary.create(dir.string(), target.filename().string())) {
    return tl::unexpected(file_error::CannotCreateIn{errno, dir.string()});
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
  if (::fchmod(open->fd(), mode) != 0) return tl::unexpected(failed(file_error::Access::Write, path));
  return OutputFile(std::move(open));
}

codec::Result<void, FileError> OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!write_all(open_->fd(), bytes)) return tl::unexpected(failed(file_error::Access::Write, open_->target));
  return {};
}

codec::Result<void, FileError> OutputFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(open_->fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tl::unexpected(failed(file_error::Access::Write, open_->target));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

codec::Result<void, FileError> OutputFile::keep() {
  const std::unique_ptr<Open> open = std::move(open_);
  // A delayed write error can surface only at the close.
  const bool closed = open->in_place ? open->in_place->close() : open->temporary.close();
  if (!closed || (!open->in_place && !open->temporary.rename_to(open->target)))
    return tl::unexpected(failed(file_error::Access::Write, open->target));
  return {};
}

bool can_write_back(const std::string& path) {
  if (path.empty() || path == "-") return false;
  struct stat existing {};
  return ::stat(path.c_str(), &existing) != 0 || S_ISREG(existing.st_mode) || S_ISDIR(existing.st_mode);
}

codec::Result<void, FileError> store_file(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::span<const std::uint8_t> ending) {
  ZARV_TRY(file, OutputFile::create(path));
  ZARV_TRY_VOID(file.write(bytes));
  ZARV_TRY_VOID(file.write(ending));
  return file.keep();
}

codec::Result<void, FileError> store_stdout(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> ending) {
  // Unbuffered and checked: a closed pipe or a full disk behind a redirect
  // is reported, not only reflected in the exit status.
  std::fflush(stdout);
  if (!write_all(STDOUT_FILENO, bytes) || !write_all(STDOUT_FILENO, ending)) {
    return tl::unexpected(failed(file_error::Access::Write, "standard output"));
  }
  return {};
}

void remove_temporary_files_on_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = owned::remove_temporaries_and_die;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace zarv::cli
