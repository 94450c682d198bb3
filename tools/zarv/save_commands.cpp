#include <memory>

#include "cli_support.hpp"
#include "edit_check.hpp"
#include "json/record_json.hpp"
#include "save_edit_check.hpp"

namespace zarv::cli {
namespace {

// The document back to a savegame, refused when it is inconsistent (unless
// forced): every problem is named, one per line.
Converted checked_from_json(std::span<const std::uint8_t> text, bool force) {
  Converted written = from_export(zarv_save_from_json(text.data(), text.size()));
  if (!written || force) return written;
  // The export has read the document already, so this cannot fail.
  auto document = json::from_json<saves::SaveDump>({reinterpret_cast<const char*>(text.data()), text.size()});
  if (!document) return tl::unexpected(document.error().message());
  auto problems = save_document_problems(*document);
  if (auto readback = save_readback_problem(*document, written->bytes())) problems.push_back(*readback);
  return refuse_if_inconsistent(std::move(written), problems);
}

}  // namespace

void add_save_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("save", "Savegames (DOS retail, Macintosh retail or DOS beta, detected from the file)");
  group->require_subcommand(1);
  add_conversion(*group, dispatch, "info",
                 "Summarise a savegame as JSON: variant, header, party position, clocks, champions, timers",
                 "Write the JSON here", zarv_save_info_json, true, ".info.json");
  add_conversion(*group, dispatch, "to-json",
                 "Convert a savegame to its self-contained JSON document (edit it, then convert it back)",
                 "Write the JSON here", zarv_save_to_json, true);
  auto force = std::make_shared<bool>(false);
  auto* from_json = add_conversion_with(
      *group, dispatch, "from-json",
      "Convert a savegame JSON document back to the savegame file; an inconsistent document (header counts its "
      "sections contradict, an edit the file would not keep) is refused unless --force is given",
      "Write the savegame here", [force](std::span<const std::uint8_t> text) { return checked_from_json(text, *force); },
      false, ".dat");
  from_json->add_flag("--force", *force, "Write the file even when the document is inconsistent");
}

}  // namespace zarv::cli
