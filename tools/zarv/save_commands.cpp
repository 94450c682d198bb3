// zarv save: a savegame as a player reads it (a table, or the summary
// document with --json), to its JSON document and back, checked.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <array>
#include <memory>

#include "cli_support.hpp"
#include "convert/detect_save.hpp"
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "edit_check.hpp"

namespace zarv::cli {
namespace {

// The party's facing, by the two bits the save-game buffer keeps.
constexpr std::array<std::string_view, 4> kDirections = {"north", "east", "south", "west"};

// The map index is checked against the maps the savegame carries; an index past them is still
// printed, marked as not in the savegame, instead of being used to index maps.
std::string party_line(const saves::SaveDump& d) {
  const auto& sgb = d.gameplay.savegamebuffer;
  const auto maps = convert::save_maps(d);
  const std::string map = sgb.player_map < maps.size()
                              ? fmt::format("map {} ({} x {} squares)", sgb.player_map, maps[sgb.player_map].width(),
                                            maps[sgb.player_map].height())
                              : fmt::format("map {} (not in the savegame)", sgb.player_map);
  // Only the low two bits of player_dir are used, so any stored value lands inside kDirections: 6
  // & 3 is 2, south.
  return fmt::format("party:     {}, square ({}, {}), facing {}\n", map, sgb.player_x, sgb.player_y,
                     kDirections[sgb.player_dir & 3u]);
}

// A header row, then one row per champion in list order, padded to fixed widths so the columns
// line up; each vital shows as current/maximum, such as 45/60.
std::string champion_rows(const saves::SaveDump& d) {
  std::string rows = fmt::format("  {:<8} {:<20} {:>11} {:>11} {:>11} {:>6} {:>6}\n", "champion", "title", "hit points",
                                 "stamina", "mana", "food", "water");
  const auto pair = [](unsigned current, unsigned maximum) { return fmt::format("{}/{}", current, maximum); };
  for (std::size_t i = 0; i < d.gameplay.champions.size(); ++i) {
    const auto& c = d.gameplay.champions[i];
    // Only the row whose list position equals active_hero_idx gets the star; an index past the
    // list marks no row.
    const bool active = i == d.gameplay.savegamebuffer.active_hero_idx;
    rows += fmt::format("{} {:<8} {:<20} {:>11} {:>11} {:>11} {:>6} {:>6}\n", active ? '*' : ' ',
                        convert::name_text(c.name1), convert::name_text(c.name2), pair(c.cur_hp, c.max_hp),
                        pair(c.cur_stamina, c.max_stamina), pair(c.cur_mp, c.max_mp), c.food, c.water);
  }
  return rows;
}

// What a player wants to know of a savegame, one fact per line, the party
// as a table (the active champion marked *), and what no game in progress
// could hold.
std::string info_table(const saves::SaveDump& d) {
  std::string text = fmt::format("variant:   {}\n", saves::variant_name(d.variant));
  if (d.header.save_name) text += fmt::format("name:      {}\n", *d.header.save_name);
  text += party_line(d);
  text += fmt::format("clock:     tick {}\n", d.gameplay.savegamebuffer.game_tick);
  text += fmt::format("timers:    {}\n", d.gameplay.timers.size());
  text += fmt::format("champions: {}\n", d.gameplay.champions.size());
  // The header row is printed only when there is at least one champion.
  if (!d.gameplay.champions.empty()) text += champion_rows(d);
  // Each value problem the library finds adds its own warning line after the table; the table is
  // shown either way.
  for (const auto& problem : convert::save_value_problems(d)) text += "warning: " + problem + "\n";
  return text;
}

// With --json the library's summary is returned as it comes; otherwise the variant is detected, a
// self-contained dump is built and rendered with info_table. A failure in either step is returned
// as the error.
Converted save_info(std::span<const std::uint8_t> bytes, bool json) {
  if (json) return from_output(convert::save_info_json(bytes));
  auto detected = convert::detect_save(bytes);
  if (!detected) return tl::unexpected(std::move(detected.error()));
  // The sections travel along for the map sizes; they are not written.
  auto dump = saves::SaveDump::self_contained(detected->save, detected->variant);
  if (!dump) return tl::unexpected(convert::ConvertError(std::move(dump.error())));
  const std::string table = info_table(*dump);
  // The table's characters become the output bytes unchanged, with no terminating null.
  return OutputBytes(codec::ByteBuffer(std::span(reinterpret_cast<const std::uint8_t*>(table.data()), table.size())));
}

}  // namespace

void add_save_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group =
      app.add_subcommand("save", "Savegames (DOS retail, Macintosh retail or DOS beta, detected from the file)");
  // A bare "zarv save" is refused: exactly one of its subcommands must follow.
  group->require_subcommand(1);
  // Shared between the flag below and the lambda, which is built before the flag exists; the
  // lambda reads *json only when it runs, after parsing has set it, and the pointer keeps the bool
  // alive past this function.
  auto json = std::make_shared<bool>(false);
  auto* info = add_conversion_with(
      *group, dispatch, "info",
      "Show a savegame as a player reads it: the party's map, square and facing, the clock, and each champion "
      "with hit points, stamina, mana, food and water (the active one marked *); impossible values are warned "
      "about. --json gives the summary document (variant, header, party, clocks, champions, timers)",
      "Write the table here", [json](std::span<const std::uint8_t> bytes) { return save_info(bytes, *json); }, true,
      ".info");
  // The flag writes straight into the shared bool that the info lambda reads.
  info->add_flag("--json", *json,
                 "The summary JSON document (what the library's save_info_json gives) instead of the table");
  add_conversion(*group, dispatch, "to-json",
                 "Convert a savegame to its self-contained JSON document (edit it, then convert it back)",
                 "Write the JSON here", convert::save_to_json, true);
  add_checked_from_json(*group, dispatch,
                        "Convert a savegame JSON document back to the savegame file; an inconsistent document "
                        "(header counts its sections contradict, a champion or timer list its count contradicts, "
                        "the party off its map, hit points above their maximum, an edit the file would not keep) is "
                        "refused unless --force is given",
                        "Write the savegame here",
                        {convert::save_from_json, convert::save_from_json_checked, DocumentKind::Savegame});
}

}  // namespace zarv::cli
