#include "edit_check.hpp"

#include <fmt/format.h>

namespace zarv::cli {
namespace {

std::string_view line_at(std::string_view text, std::size_t start) {
  const std::size_t end = text.find('\n', start);
  std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  // A line of Base64 can run to megabytes; its start tells which it is.
  constexpr std::size_t kShown = 60;
  return line.size() > kShown ? line.substr(0, kShown) : line;
}

}  // namespace

std::optional<std::string> readback_difference(std::string_view document, std::string_view reread,
                                               std::string_view rewriting_command) {
  if (document == reread) return std::nullopt;
  std::size_t line = 1;
  std::size_t line_start = 0;
  std::size_t i = 0;
  for (; i < document.size() && i < reread.size() && document[i] == reread[i]; ++i) {
    if (document[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("the written file reads back differently from line {} of the document (as rewritten by {}): "
                     "`{}` reads back as `{}`",
                     line, rewriting_command, line_at(document, line_start), line_at(reread, line_start));
}

Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems) {
  if (problems.empty()) return written;
  std::string message = "the document is inconsistent; nothing written (--force writes it as it stands):";
  for (const auto& p : problems) message += "\n  " + p;
  return tl::unexpected(std::move(message));
}

}  // namespace zarv::cli
