#include "edit_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace zarv::cli {
namespace {

// The line of `text` starting at `start`, without its indentation; a long
// line (Base64 runs to megabytes) is cut to a window around `column`, where
// the two texts part.
std::string line_at(std::string_view text, std::size_t start, std::size_t column) {
  const std::size_t end = text.find('\n', start);
  std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
  constexpr std::size_t kShown = 60;
  constexpr std::size_t kBefore = 20;
  const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
  std::size_t from = indent;
  if (line.size() - indent > kShown && column > indent + kBefore) from = std::min(column - kBefore, line.size());
  std::string shown(line.substr(from, kShown));
  if (from > indent) shown.insert(0, "...");
  if (from + kShown < line.size()) shown += "...";
  return shown;
}

}  // namespace

std::string ReadbackProblem::message() const {
  struct Render {
    std::string operator()(const readback::Unreadable& e) const {
      return "the written file does not read back: " + e.error.message();
    }
    std::string operator()(const readback::Incomparable&) const {
      return "the written file cannot be compared with the document";
    }
    std::string operator()(const readback::Differs& e) const {
      return fmt::format(
          "the written file reads back differently from line {} of the document (as rewritten by {}): "
          "`{}` reads back as `{}`",
          e.line, e.rewriting_command, e.document_line, e.reread_line);
    }
  };
  return std::visit(Render{}, value());
}

codec::Result<void, ReadbackProblem> readback_difference(std::string_view document, std::string_view reread,
                                                         std::string_view rewriting_command) {
  if (document == reread) return {};
  std::size_t line = 1;
  std::size_t line_start = 0;
  std::size_t i = 0;
  for (; i < document.size() && i < reread.size() && document[i] == reread[i]; ++i) {
    if (document[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return tl::unexpected(readback::Differs{line, std::string(rewriting_command),
                                          line_at(document, line_start, i - line_start),
                                          line_at(reread, line_start, i - line_start)});
}

Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems) {
  if (problems.empty()) return written;
  return tl::unexpected(conversion_error::Inconsistent{problems});
}

}  // namespace zarv::cli
