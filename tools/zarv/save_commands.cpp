#include "cli_support.hpp"
#include "edit_check.hpp"
#include "save_edit_check.hpp"

namespace zarv::cli {

void add_save_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group =
      app.add_subcommand("save", "Savegames (DOS retail, Macintosh retail or DOS beta, detected from the file)");
  group->require_subcommand(1);
  add_conversion(*group, dispatch, "info",
                 "Summarise a savegame as JSON: variant, header, party position, clocks, champions, timers",
                 "Write the JSON here", zarv_save_info_json, true, ".info.json");
  add_conversion(*group, dispatch, "to-json",
                 "Convert a savegame to its self-contained JSON document (edit it, then convert it back)",
                 "Write the JSON here", zarv_save_to_json, true);
  add_checked_from_json<saves::SaveDump>(
      *group, dispatch,
      "Convert a savegame JSON document back to the savegame file; an inconsistent document (header counts its "
      "sections contradict, an edit the file would not keep) is refused unless --force is given",
      "Write the savegame here", {zarv_save_from_json, save_document_problems, check_save_readback});
}

}  // namespace zarv::cli
