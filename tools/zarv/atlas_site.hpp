#pragma once
// A folder of files that one command writes and owns: the atlas's site, the
// pictures of `zarv dungeon draw`. Every file is written only when its bytes
// differ from what the folder holds already, so that a second run over an
// unchanged input rewrites nothing, and a changed file is replaced whole
// (temporary name, then rename). Safe to use from several threads.
//
// The folder holds a small marker file that names it as the command's own
// and lists every file the command wrote there. A file not on that list is
// never replaced or removed; a file on it that a run no longer writes (the
// page of a game file since removed or renamed) is removed at the end of a
// complete run. A new file is added to the list before it is written, so
// that an interrupted run still knows its files.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace zarv::cli {

// Who owns a folder, and how the messages name it.
struct SiteKind {
  std::string_view marker;     // the marker file's name inside the folder: ".zarv-atlas"
  std::string_view command;    // "zarv atlas"
  std::string_view what;       // "the site's folder", in "-d names ..."
  std::string_view subfolder;  // a folder below it that the command fills ("files"), or ""
};

// The atlas's site and the folder of `zarv dungeon draw`.
extern const SiteKind kAtlasSite;
extern const SiteKind kMapFolder;

class SiteFolder {
 public:
  SiteFolder(std::filesystem::path root, const SiteKind& kind);
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;
  ~SiteFolder();

  // Why a folder cannot be used: `usage` for a refusal of the command line
  // (exit 2), otherwise a failure to create it (exit 1).
  struct Refusal {
    std::string message;
    bool usage = true;
  };
  // Makes the folder ready before anything is written into it, or says why
  // it is refused: an empty name, a file where the folder should be, a
  // folder holding files of someone else's (unless `force`: then the
  // command writes beside them and still never replaces them), a FIFO,
  // socket or device where the command writes. Creates the folder and its
  // marker file.
  std::optional<Refusal> open(bool force);

  // Writes `bytes` to `relative` (a path with '/' inside the folder) unless
  // the file there holds exactly these bytes. On failure returns the
  // error's message; an empty string means the file is in place.
  std::string put(const std::string& relative, std::span<const std::uint8_t> bytes);
  std::string put_text(const std::string& relative, std::string_view text);

  // Ends the run. After a `complete` run, the files of earlier runs that
  // this one did not put are removed (with the folders they leave empty);
  // then the marker lists what the folder holds. Returns what went wrong,
  // or an empty string.
  std::string finish(bool complete);

  const std::filesystem::path& root() const { return root_; }
  std::size_t written() const { return written_; }
  std::size_t kept() const { return kept_; }
  std::size_t failed() const { return failed_; }
  std::size_t removed() const { return removed_; }

 private:
  std::optional<std::string> special_file() const;
  bool through_link(const std::string& relative) const;
  std::string add_to_list(const std::string& relative);
  std::string remove_stale();

  std::filesystem::path root_;
  const SiteKind& kind_;
  std::mutex lock_;
  std::set<std::string> listed_;  // on the marker's list: the command's own
  std::set<std::string> put_;     // put by this run
  int list_fd_ = -1;              // the marker, open for adding to the list
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> kept_{0};
  std::atomic<std::size_t> failed_{0};
  std::atomic<std::size_t> removed_{0};
};

// The start of an atlas page, down to the opening of <body>: `title` is
// escaped here; `root` is the way back to the site's top ("" or "../").
std::string page_head(std::string_view title, std::string_view root);
// The end of a page, with the way back to the index.
std::string page_tail(std::string_view root);
// The site's one style sheet.
std::string_view site_css();

}  // namespace zarv::cli
