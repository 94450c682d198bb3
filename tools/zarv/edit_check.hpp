#pragma once
// What the document checks of the converting commands share: an edited
// document is converted by the library's export as it stands, then checked
// (the counts it states against its lists, and what the written file reads
// back as) and refused, naming every problem, unless --force is given.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch.hpp"
#include "cli_support.hpp"
#include "codec/result.hpp"
#include "codec/variant_error.hpp"
#include "convert/convert_error.hpp"
#include "json/record_json.hpp"

namespace zarv::cli {

namespace readback {

// The written file does not read back.
struct Unreadable {
  convert::ConvertError error;
};
// The document or the file read back cannot be written as JSON.
struct Incomparable {};
// The file reads back as another document: where the two pretty texts
// first part, with both lines as shown.
struct Differs {
  std::size_t line = 0;
  std::string rewriting_command;  // "zarv save to-json"
  std::string document_line;
  std::string reread_line;
};

}  // namespace readback

// Why a written file is not the document it was written from ("... from
// line 12 of the document (as rewritten by zarv save to-json): `"cur_hp":
// 900,` reads back as `"cur_hp": 120,`").
class ReadbackProblem : public codec::VariantError<readback::Unreadable, readback::Incomparable, readback::Differs> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

// Success when the two pretty texts agree, else where they first part.
codec::Result<void, ReadbackProblem> readback_difference(std::string_view document, std::string_view reread,
                                                         std::string_view rewriting_command);

// `written` when there are no problems, else the refusal naming each one on
// its own line.
Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems);

// How one kind of document is converted and checked.
template <typename Document>
struct DocumentCheck {
  ZarvBuffer (*to_file)(const std::uint8_t*, std::size_t);
  std::vector<std::string> (*problems)(const Document&);
  // Success when the written file reads back as the document.
  codec::Result<void, ReadbackProblem> (*check_readback)(const Document&, std::span<const std::uint8_t>);
};

// The document back to a file, refused when it is inconsistent (unless
// forced).
template <typename Document>
Converted checked_from_json(std::span<const std::uint8_t> text, bool force, const DocumentCheck<Document>& check) {
  Converted written = from_export(check.to_file(text.data(), text.size()));
  if (!written || force) return written;
  // The export has read the document already, so this cannot fail.
  auto document = json::from_json<Document>({reinterpret_cast<const char*>(text.data()), text.size()});
  if (!document) return tl::unexpected(std::move(document.error()));
  auto problems = check.problems(*document);
  if (auto same = check.check_readback(*document, written->bytes()); !same) {
    problems.push_back(same.error().message());
  }
  return refuse_if_inconsistent(std::move(written), problems);
}

// `zarv GROUP from-json` with --force, writing files named NAME.dat.
template <typename Document>
void add_checked_from_json(CLI::App& group, Dispatch& dispatch, const char* help, const char* output_help,
                           DocumentCheck<Document> check) {
  auto force = std::make_shared<bool>(false);
  auto* command = add_conversion_with(
      group, dispatch, "from-json", help, output_help,
      [force, check](std::span<const std::uint8_t> text) { return checked_from_json(text, *force, check); }, false,
      ".dat");
  command->add_flag("--force", *force, "Write the file even when the document is inconsistent");
}

}  // namespace zarv::cli
