#include "convert/edit_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "codec/result.hpp"
#include "json/key_path.hpp"
#include "json/record_json.hpp"
#include "json/writer.hpp"

namespace zarv::convert {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `at` moved back to the start of the UTF-8 character it falls in, so that
// a cut never splits one.
std::size_t char_start(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
  return at;
}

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
  if (line.size() - indent > kShown && column > indent + kBefore) {
    from = char_start(line, std::min(column - kBefore, line.size()));
  }
  const std::size_t to = char_start(line, std::min(from + kShown, line.size()));
  std::string shown(line.substr(from, to - from));
  if (from > indent) shown.insert(0, "...");
  if (to < line.size()) shown += "...";
  return shown;
}

std::string_view text_of(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

Output as_json(const Problems& problems) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  for (const auto& problem : problems) w.string_value(problem);
  w.end_array();
  return out;
}

// Keys the conversion skipped: whatever a user set under them would not
// reach the file, so each is named by its path, with the key most likely
// meant.
Problems unknown_key_problems(std::string_view text, const std::vector<json::UnknownKey>& unknown) {
  Problems problems;
  for (const auto& key : unknown) {
    std::string problem =
        "unknown key `" + json::key_path_at(text, key.offset) + "`: the file would not keep its value";
    if (!key.nearest.empty()) problem += " (did you mean `" + key.nearest + "`?)";
    problems.push_back(std::move(problem));
  }
  return problems;
}

// The document read once, converted as the conversion back to a file does
// it (with its failures), and checked against what it converted to.
template <typename Document, auto Rebuild>
codec::Result<CheckedFile, ConvertError> from_json_checked(Bytes text, Problems (*problems)(Document, Bytes)) {
  if (!json::is_valid_utf8(text)) return tl::unexpected(NotUtf8Json{});
  std::vector<json::UnknownKey> unknown;
  ZARV_TRY(document, json::from_json<Document>(text_of(text), &unknown));
  ZARV_TRY(written, ((document).*Rebuild)());
  Problems found = unknown_key_problems(text_of(text), unknown);
  for (auto& problem : problems(std::move(document), written.bytes())) found.push_back(std::move(problem));
  return CheckedFile{std::move(written), std::move(found)};
}

}  // namespace

std::string name_text(const saves::Base64Block& block) {
  auto bytes = block.bytes();
  if (!bytes) return "?";
  std::string text;
  for (const std::uint8_t b : *bytes) {
    if (b == 0) break;
    text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  }
  return text;
}

std::optional<std::string> readback_difference(std::string_view document, std::string_view reread) {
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
  return fmt::format(
      "the written file reads back differently from line {} of the document (as converting it to JSON lays it "
      "out): `{}` reads back as `{}`",
      line, line_at(document, line_start, i - line_start), line_at(reread, line_start, i - line_start));
}

codec::Result<CheckedFile, ConvertError> dungeon_from_json_checked(Bytes text) {
  return from_json_checked<dungeon::DungeonDump, &dungeon::DungeonDump::reconstruct>(text, dungeon_document_problems);
}

codec::Result<CheckedFile, ConvertError> save_from_json_checked(Bytes text) {
  return from_json_checked<saves::SaveDump, &saves::SaveDump::reconstruct_self_contained>(text, save_document_problems);
}

Output dungeon_json_problems(Bytes text) {
  ZARV_TRY(checked, dungeon_from_json_checked(text));
  return as_json(checked.problems);
}

Output save_json_problems(Bytes text) {
  ZARV_TRY(checked, save_from_json_checked(text));
  return as_json(checked.problems);
}

}  // namespace zarv::convert
