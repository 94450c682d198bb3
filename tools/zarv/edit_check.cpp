/*
 * Provides the from-json command that turns an edited document into a file. When forced, it writes
 * through the plain conversion. Otherwise it runs the checked conversion and refuses the file if
 * any problem is reported. A failure is then renamed when the text is recognised as a document of
 * another kind.
 */
#include "edit_check.hpp"

#include <CLI/CLI.hpp>
#include <memory>

namespace zarv::cli {

Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems) {
  if (problems.empty()) return written;
  return tl::unexpected(conversion_error::Inconsistent{problems});
}

namespace {

// A failure, named better when the document is of another kind.
Converted named_failure(std::span<const std::uint8_t> text, Converted failed, DocumentKind expected) {
  // Successes pass through unchanged.
  if (failed) return failed;
  if (auto wrong = wrong_document(text, expected)) return tl::unexpected(conversion_error::Refused{*wrong});
  return failed;
}

Converted checked_conversion(std::span<const std::uint8_t> text, bool force, const DocumentCheck& check) {
  if (force) return from_output(check.to_file(text));
  auto checked = check.checked(text);
  // The library's message, as the C interface returns it.
  if (!checked) return tl::unexpected(conversion_error::Refused{checked.error().message()});
  return refuse_if_inconsistent(OutputBytes(std::move(checked->file)), checked->problems);
}

}  // namespace

Converted checked_from_json(std::span<const std::uint8_t> text, bool force, const DocumentCheck& check) {
  return named_failure(text, checked_conversion(text, force, check), check.kind);
}

void add_checked_from_json(CLI::App& group, Dispatch& dispatch, const char* help, const char* output_help,
                           DocumentCheck check) {
  // The flag is shared so the copied lambda reads the value that parsing sets later.
  auto force = std::make_shared<bool>(false);
  auto* command = add_conversion_with(
      group, dispatch, "from-json", help, output_help,
      [force, check](std::span<const std::uint8_t> text) { return checked_from_json(text, *force, check); }, false,
      ".dat", not_json);
  command->add_flag("--force", *force, "Write the file even when the document is inconsistent");
}

}  // namespace zarv::cli
