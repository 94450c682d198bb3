/*
 * Keeps a folder of generated files that the command owns, such as the atlas site or the map
 * pictures, and writes the pages' shared head, foot and stylesheet. A marker file in the folder
 * lists every path the command has written; open reads or creates it and keeps it open for
 * appending, each put adds a new path to it before writing, and finish rewrites it in sorted order
 * after removing files this run did not put. open must succeed before put, and finish ends the
 * run. A lock guards the list and the set of paths put, so puts may run at once.
 */
#include "atlas_site.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "cli_support.hpp"

namespace zarv::cli {

// Two kinds of folder: the atlas, whose special-file search also walks every level of its "files"
// subfolder, and the map folder, whose empty subfolder limits that search to the folder's own
// entries.
const SiteKind kAtlasSite{".zarv-atlas", "zarv atlas", "the site's folder", "files"};
const SiteKind kMapFolder{".zarv-maps", "zarv dungeon draw", "the folder for the pictures", ""};

namespace {

namespace fs = std::filesystem;

// A path of the marker's list that can only name a file inside the folder:
// relative, with no empty, "." or ".." part. Any other line is ignored, so
// that an edited list can never make the command remove a file elsewhere.
bool is_listable(std::string_view relative) {
  // A leading or trailing slash is refused here, because the loop below would otherwise see an
  // empty first or last part.
  if (relative.empty() || relative.front() == '/' || relative.back() == '/') return false;
  // The loop runs once past the last slash: for "a/b.png" the parts are "a" and then "b.png",
  // after which start is 8, beyond the size of 7, and the loop stops.
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

std::set<std::string> read_list(const fs::path& marker) {
  std::set<std::string> listed;
  std::ifstream in(marker, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Lines starting with '#', such as the heading, are comments; a line that is not listable is
    // dropped and so never written back by finish.
    if (!line.empty() && line.front() != '#' && is_listable(line)) listed.insert(line);
  }
  return listed;
}

std::string list_heading(const SiteKind& kind) {
  return "# '" + std::string(kind.command) +
         "' wrote the files listed below; it replaces and removes no other file here\n";
}

// Uses the status of the entry itself, so a link to a device is not counted; regular files,
// folders and links give an empty name.
std::string_view kind_of_special(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::fifo:
      return "a named pipe";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    default:
      return {};
  }
}

}  // namespace

SiteFolder::SiteFolder(std::filesystem::path root, const SiteKind& kind) : root_(std::move(root)), kind_(kind) {}

SiteFolder::~SiteFolder() {
  if (list_fd_ >= 0) ::close(list_fd_);
}

// The first FIFO, socket or device where the command writes: among the
// folder's own entries and anywhere below its subfolder. Writing to one
// would wait for a reader forever, or reach a device.
std::optional<std::string> SiteFolder::special_file() const {
  std::error_code ec;
  const auto refuse = [&](const fs::path& path, std::string_view kind) {
    return terminal_line(path.string()) + " is " + std::string(kind) + ", not a file '" + std::string(kind_.command) +
           "' writes; nothing written (remove it, or name another folder)";
  };
  // An error while reading the folder ends the search without a refusal.
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto kind = kind_of_special(it->symlink_status(ec)); !kind.empty()) return refuse(it->path(), kind);
  }
  // The subfolder is searched only when it is a real folder, not a link to one; the recursive walk
  // does not enter linked folders either.
  if (kind_.subfolder.empty() || !fs::is_directory(fs::symlink_status(root_ / kind_.subfolder, ec))) return {};
  for (fs::recursive_directory_iterator it(root_ / kind_.subfolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto kind = kind_of_special(it->symlink_status(ec)); !kind.empty()) return refuse(it->path(), kind);
  }
  return {};
}

std::optional<SiteFolder::Refusal> SiteFolder::open(bool force) {
  const std::string what(kind_.what);
  const std::string command(kind_.command);
  if (root_.empty()) return Refusal{"-d \"\" names no folder; -d names " + what};
  const std::string shown = terminal_line(root_.string());
  std::error_code ec;
  // Follows links, so a root that is a link to a folder is used as that folder.
  const auto status = fs::status(root_, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    return Refusal{shown + (fs::is_regular_file(status) ? " is a file" : " is not a folder") + "; -d names " + what +
                   " (nothing written)"};
  }
  const fs::path marker = root_ / kind_.marker;
  if (fs::is_directory(status)) {
    // The marker's own status is used, so a marker that is a link or a folder is refused rather
    // than read through.
    const auto marker_status = fs::symlink_status(marker, ec);
    if (fs::is_regular_file(marker_status)) {
      listed_ = read_list(marker);
    } else if (fs::exists(marker_status)) {
      return Refusal{terminal_line(marker.string()) + " is not the list of files '" + command +
                     "' keeps; nothing written (remove it, or name another folder)"};
    } else {
      // The empty check and --force matter only when there is no marker; a folder with a marker is
      // taken as already the command's own.
      const bool empty = fs::is_empty(root_, ec);
      if (ec) return Refusal{"cannot read " + shown + ": " + ec.message(), false};
      if (!empty && !force) {
        return Refusal{shown + " holds files that '" + command +
                       "' did not write; nothing written (name a new or empty folder, or add --force to write beside "
                       "them: files it did not write are never replaced)"};
      }
    }
    // Runs only for a folder that already existed; a folder created below cannot hold special
    // files yet.
    if (auto special = special_file()) return Refusal{*special};
  }
  fs::create_directories(root_, ec);
  if (ec) return Refusal{"cannot create " + shown + ": " + ec.message(), false};
  // A new folder, or one written with --force, gets a list holding just the heading.
  if (!fs::exists(fs::symlink_status(marker, ec))) {
    const std::string heading = list_heading(kind_);
    auto stored = store_file(marker.string(), {reinterpret_cast<const std::uint8_t*>(heading.data()), heading.size()});
    if (!stored) return Refusal{stored.error().message(), false};
  }
  // Opened for appending, so each new path is added at the end; O_NOFOLLOW makes the open fail if
  // the marker has become a link.
  list_fd_ = ::open(marker.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (list_fd_ < 0)
    return Refusal{"cannot write " + terminal_line(marker.string()) + ": " + std::strerror(errno), false};
  return {};
}

// True when a folder on the way from the root to `relative` is a link: the
// command writes and removes only inside folders of its own.
bool SiteFolder::through_link(const std::string& relative) const {
  fs::path dir = root_;
  const fs::path path(relative);
  std::error_code ec;
  // Checks every part but the last: for "files/a/b.png" it tests root/files and root/files/a. The
  // root and the file itself are not checked here.
  for (auto part = path.begin(); part != path.end() && std::next(part) != path.end(); ++part) {
    dir /= *part;
    if (fs::is_symlink(fs::symlink_status(dir, ec))) return true;
  }
  return false;
}

// Adds a file to the marker's list before it is first written. Called with
// the lock held.
std::string SiteFolder::add_to_list(const std::string& relative) {
  const std::string line = relative + "\n";
  for (std::string_view rest = line; !rest.empty();) {
    // Loops until the whole line is written, retrying after a signal and resuming after a short
    // write.
    const ssize_t n = ::write(list_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "cannot write " + terminal_line((root_ / kind_.marker).string()) + ": " + std::strerror(errno);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  listed_.insert(relative);
  return {};
}

std::string SiteFolder::put(const std::string& relative, std::span<const std::uint8_t> bytes) {
  const fs::path target = root_ / relative;
  const auto fail = [&](std::string why) {
    ++failed_;
    return why;
  };
  if (through_link(relative)) {
    return fail("cannot write " + terminal_line(target.string()) + ": a folder on its way is a link; '" +
                std::string(kind_.command) + "' writes only into folders of its own");
  }
  struct stat existing {};
  // Uses lstat, so a link at the target counts as existing and, being no regular file, is refused
  // below.
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  {
    const std::lock_guard lock(lock_);
    const bool listed = listed_.count(relative) != 0;
    if (exists && !listed) {
      return fail(terminal_line(target.string()) + " was not written by '" + std::string(kind_.command) +
                  "'; left as it is");
    }
    // The path is listed before the file is written, so if the run stops after the write, the next
    // run sees the file as its own rather than refusing it as foreign.
    if (!exists && !listed) {
      if (auto failed = add_to_list(relative); !failed.empty()) return fail(failed);
    }
    // Recorded as put even when a later check fails, so remove_stale leaves the entry in the list.
    put_.insert(relative);
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    return fail(terminal_line(target.string()) + " is no longer a file '" + std::string(kind_.command) +
                "' wrote; left as it is");
  }
  // Identical content is left untouched and counted as kept, so an unchanged file is not
  // rewritten.
  if (exists && file_holds(target.string(), bytes)) {
    ++kept_;
    return {};
  }
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail("cannot create " + terminal_line(target.parent_path().string()) + ": " + ec.message());
  auto stored = store_file(target.string(), bytes);
  if (!stored) return fail(stored.error().message());
  ++written_;
  return {};
}

std::string SiteFolder::put_text(const std::string& relative, std::string_view text) {
  return put(relative, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Removes the listed files this run did not put, and the folders that
// leaves empty; a file that became something else (a link, a folder) is
// left alone and dropped from the list. Called with the lock held.
std::string SiteFolder::remove_stale() {
  std::string problems;
  for (auto it = listed_.begin(); it != listed_.end();) {
    if (put_.count(*it) != 0) {
      ++it;
      continue;
    }
    const fs::path path = root_ / *it;
    struct stat existing {};
    // Only a regular file reached without a link is removed; anything else is just dropped from
    // the list.
    if (!through_link(*it) && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      if (::unlink(path.c_str()) != 0) {
        if (!problems.empty()) problems += "; ";
        problems += "cannot remove " + terminal_line(path.string()) + ": " + std::strerror(errno);
        // A file that cannot be removed stays listed, so a later run tries again.
        ++it;
        continue;
      }
      ++removed_;
      // Removes the emptied folders upward and stops at the first that will not go: for
      // "files/a/b.png" it tries root/files/a, then root/files.
      for (fs::path dir = fs::path(*it).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (::rmdir((root_ / dir).c_str()) != 0) break;
      }
    }
    it = listed_.erase(it);
  }
  return problems;
}

std::string SiteFolder::finish(bool complete) {
  const std::lock_guard lock(lock_);
  // A folder never opened, or already finished, has nothing to do, so a second call returns at
  // once.
  if (list_fd_ < 0) return {};
  ::close(std::exchange(list_fd_, -1));
  // A run that did not complete removes nothing, so every file from earlier runs stays listed.
  std::string problems = complete ? remove_stale() : std::string();
  std::string list = list_heading(kind_);
  // The set is sorted, so the rewritten list replaces the appended order with a sorted one under
  // the heading.
  for (const auto& relative : listed_) list += relative + "\n";
  const std::string marker = (root_ / kind_.marker).string();
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(list.data()), list.size()};
  // Unchanged, it stays as it is, like every file of the folder.
  if (file_holds(marker, bytes)) return problems;
  auto stored = store_file(marker, bytes);
  if (!stored) problems += (problems.empty() ? "" : "; ") + stored.error().message();
  return problems;
}

// The root is the way from the page back to the site's top: for a page at files/NAME.html, a root
// of "../" gives "../style.css".
std::string page_head(std::string_view title, std::string_view root) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(root) + "style.css\">\n</head>\n<body>\n";
}

std::string page_tail(std::string_view root) {
  // Ends every page with a link back to the index at the site's top, reached through the same root
  // as the head.
  return "<footer><a href=\"" + std::string(root) + "index.html\">back to the atlas</a></footer>\n</body>\n</html>\n";
}

// One stylesheet for all pages: pictures are drawn with sharp pixels on black, sheet thumbnails
// are capped at 96 pixels, and maps show a crosshair cursor.
std::string_view site_css() {
  return R"(body { font-family: sans-serif; background: #1e1f24; color: #e6e6e6; margin: 2em; line-height: 1.4; }
a { color: #8cc4ff; }
h1 { font-size: 1.6em; word-break: break-all; }
h2 { margin-top: 1.6em; border-bottom: 1px solid #444; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #444; padding: .2em .6em; text-align: left; vertical-align: top; }
th { background: #2c2e36; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .mono { font-family: monospace; }
.problem { color: #ff9a8c; }
.maps, .sheet { display: flex; flex-wrap: wrap; gap: 1.2em; align-items: flex-start; }
figure { margin: 0; }
figcaption { font-family: monospace; font-size: .9em; margin-top: .3em; }
img { image-rendering: pixelated; background: #000; }
.sheet img { max-width: 96px; max-height: 96px; }
.map img { cursor: crosshair; }
.legend { list-style: none; padding: 0; columns: 2; max-width: 40em; }
.swatch { display: inline-block; width: 1em; height: 1em; margin-right: .5em; vertical-align: middle; border: 1px solid #888; }
.square { white-space: pre-wrap; font-family: monospace; background: #2c2e36; padding: .6em; min-height: 3em; max-width: 60em; }
footer { margin-top: 3em; }
)";
}

}  // namespace zarv::cli
