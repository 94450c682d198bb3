#pragma once
// The document checks of the converting commands: an edited document is
// converted as the library's export converts it, then the library names
// what the written file would lose or garble, and the command refuses,
// naming every problem, unless --force is given.
#include <span>
#include <string>
#include <vector>

#include "batch.hpp"
#include "cli_support.hpp"
#include "codec/result.hpp"
#include "convert/edit_check.hpp"
#include "document_kind.hpp"

namespace zarv::cli {

// `written` when there are no problems, else the refusal naming each one on
// its own line.
Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems);

// How one kind of document is converted and checked.
struct DocumentCheck {
  // The library's conversion, which writes the document as it stands
  // (--force).
  Operation to_file;
  // The same conversion with the problems of the edit, the document read
  // once for both.
  codec::Result<convert::CheckedFile, convert::ConvertError> (*checked)(convert::Bytes text);
  // The kind of document the command takes: a failed document of another
  // kind is named as such, with the command that takes it.
  DocumentKind kind;
};

// The document back to a file, refused when it is inconsistent (unless
// forced). Fails with the export's own message when the conversion fails.
Converted checked_from_json(std::span<const std::uint8_t> text, bool force, const DocumentCheck& check);

// `zarv GROUP from-json` with --force, writing files named NAME.dat.
void add_checked_from_json(CLI::App& group, Dispatch& dispatch, const char* help, const char* output_help,
                           DocumentCheck check);

}  // namespace zarv::cli
