#pragma once
// The atlas's output folder: every file is written only when its bytes
// differ from what the folder holds already, so that a second run over an
// unchanged game folder rewrites nothing, and a changed file is replaced
// whole (temporary name, then rename). Safe to use from several threads.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zarv::cli {

class SiteFolder {
 public:
  explicit SiteFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // Writes `bytes` to `relative` (a path with '/' inside the site) unless
  // the file there holds exactly these bytes. On failure returns the
  // error's message; an empty string means the file is in place.
  std::string put(const std::string& relative, std::span<const std::uint8_t> bytes);
  std::string put_text(const std::string& relative, std::string_view text);

  const std::filesystem::path& root() const { return root_; }
  std::size_t written() const { return written_; }
  std::size_t kept() const { return kept_; }
  std::size_t failed() const { return failed_; }

 private:
  std::filesystem::path root_;
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> kept_{0};
  std::atomic<std::size_t> failed_{0};
};

// The start of an atlas page, down to the opening of <body>: `title` is
// escaped here; `root` is the way back to the site's top ("" or "../").
std::string page_head(std::string_view title, std::string_view root);
// The end of a page, with the way back to the index.
std::string page_tail(std::string_view root);
// The site's one style sheet.
std::string_view site_css();

}  // namespace zarv::cli
