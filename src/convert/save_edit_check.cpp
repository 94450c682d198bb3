// The savegame import rebuilds the dungeon header's counts from the
// sections' lengths, writes the champion and timer lists whatever the
// save-game buffer counts, and keeps values that are only shown (a
// champion's hero flag, the save name's text) from the raw bytes, so such
// edits would vanish or garble the file without a word. These are the
// problems named for it.
#include <fmt/format.h>

#include "convert/detect_save.hpp"
#include "convert/edit_check.hpp"
#include "dungeon/header.hpp"

namespace zarv::convert {
namespace {

// A section's entries, or nothing when its Base64 did not decode (the
// conversion names that itself).
std::optional<std::size_t> entries(const saves::Base64Block& block, std::size_t entry_size) {
  auto bytes = block.bytes();
  if (!bytes) return std::nullopt;
  return bytes->size() / entry_size;
}

void check_count(Problems& problems, std::string_view field, std::size_t stated, std::string_view section,
                 const saves::Base64Block& block, std::size_t entry_size, std::string_view unit) {
  const auto held = entries(block, entry_size);
  if (!held || *held == stated) return;
  problems.push_back(
      fmt::format("dungeon_state.{}: the header says {} {}, raw.{} holds {}", field, stated, unit, section, *held));
}

void check_section_counts(Problems& problems, const saves::SaveDump& d) {
  if (!d.raw) return;
  const auto& state = d.dungeon_state;
  const auto& raw = *d.raw;
  check_count(problems, "n_maps", state.n_maps, "map_table", raw.map_table, dungeon::Map::kSize, "maps");
  check_count(problems, "text_data_size", state.text_data_size, "text_data", raw.text_data, 2, "words");
  check_count(problems, "obj_list_size", state.obj_list_size, "obj_list", raw.obj_list, 2, "words");
  check_count(problems, "map_data_size", state.map_data_size, "map_data", raw.map_data, 1, "bytes");
  for (std::size_t type = 0; type < raw.raw_record_arrays.size() && type < state.n_records.size(); ++type) {
    const std::size_t size = saves::save_record_size(type);
    if (size == 0) continue;
    check_count(problems, fmt::format("n_records[{}]", type), state.n_records[type],
                fmt::format("raw_record_arrays[{}]", type), raw.raw_record_arrays[type], size, "records");
  }
}

// The import writes the lists as they stand; the game reads as many as the
// save-game buffer counts, and takes the rest of the stream for them.
void check_list_counts(Problems& problems, const saves::SaveDump& d) {
  const auto& sgb = d.gameplay.savegamebuffer;
  const auto list = [&](std::string_view name, std::size_t listed, std::string_view count, unsigned counted) {
    if (listed == counted) return;
    problems.push_back(
        fmt::format("gameplay.{}: {} listed, but savegamebuffer.{} counts {}; the game reads as many as it counts",
                    name, listed, count, counted));
  };
  list("champions", d.gameplay.champions.size(), "heros_in_party_raw", sgb.heros_in_party_raw & 7u);
  list("timers", d.gameplay.timers.size(), "timer_count_raw", sgb.timer_count_raw & 0x1FFu);
}

void check_party(Problems& problems, const saves::SaveDump& d) {
  if (!d.raw) return;
  const auto table = d.raw->map_table.bytes();
  const auto maps = save_maps(d);
  // A table that does not read is the import's to refuse.
  if (!table || table->size() % dungeon::Map::kSize != 0 || maps.size() != table->size() / dungeon::Map::kSize) return;
  const auto& sgb = d.gameplay.savegamebuffer;
  if (sgb.player_map >= maps.size()) {
    problems.push_back(
        fmt::format("gameplay.savegamebuffer.player_map: the party is on map {}, but the savegame has {}",
                    sgb.player_map, maps.size() == 1 ? "1 map" : fmt::format("{} maps", maps.size())));
    return;
  }
  const dungeon::Map& map = maps[sgb.player_map];
  if (sgb.player_x >= map.width() || sgb.player_y >= map.height()) {
    problems.push_back(
        fmt::format("gameplay.savegamebuffer: the party stands at ({}, {}), outside map {} ({} x {} "
                    "squares)",
                    sgb.player_x, sgb.player_y, sgb.player_map, map.width(), map.height()));
  }
}

void check_hit_points(Problems& problems, const saves::SaveDump& d) {
  for (std::size_t i = 0; i < d.gameplay.champions.size(); ++i) {
    const auto& champion = d.gameplay.champions[i];
    if (champion.cur_hp <= champion.max_hp) continue;
    problems.push_back(fmt::format("gameplay.champions[{}] ({}): cur_hp {} is above max_hp {}", i,
                                   name_text(champion.name1), champion.cur_hp, champion.max_hp));
  }
}

// Where the written file, read back, differs from the document. The file
// is read in place: its sections are views into `written`, and its bit
// stream is only decoded.
std::optional<std::string> readback_problem(saves::SaveDump expected, Bytes written) {
  auto reread = detect_save_sections(written);
  if (!reread) return "the written file does not read back: " + reread.error().message();
  auto found = saves::SaveDump::base(reread->sections, reread->variant);
  if (!found) return "the written file does not read back: " + found.error().message();
  // The bit stream is rebuilt from the gameplay sections, which are compared
  // value by value; its old bytes in the document are not expected back,
  // and the file's are not taken into the document read back.
  found->raw = saves::RawSectionsJson::opaque_sections(reread->sections);
  if (expected.raw) expected.raw->bitstream.reset();
  // Parts the import reads and then ignores are left out of the comparison,
  // and a save name the document leaves out is no edit.
  expected.record_stream.reset();
  if (expected.raw) expected.raw->bitstream_pad.reset();
  if (!expected.header.save_name) found->header.save_name.reset();
  // A champion's record is expected as the import builds it: the names and
  // the written-back values put into the record the document carries.
  for (auto& champion : expected.gameplay.champions) {
    if (auto built = champion.to_wire(saves::variant_byte_order(expected.variant))) {
      champion.raw = saves::Base64Block(built->record);
    }
  }
  return documents_difference(expected, *found);
}

}  // namespace

std::vector<dungeon::Map> save_maps(const saves::SaveDump& d) {
  std::vector<dungeon::Map> maps;
  if (!d.raw) return maps;
  auto table = d.raw->map_table.bytes();
  if (!table) return maps;
  const auto order = saves::variant_byte_order(d.variant);
  for (std::size_t at = 0; at + dungeon::Map::kSize <= table->size(); at += dungeon::Map::kSize) {
    auto map = dungeon::Map::parse(table->subspan(at, dungeon::Map::kSize), order);
    if (!map) return {};
    maps.push_back(*map);
  }
  return maps;
}

Problems save_value_problems(const saves::SaveDump& document) {
  Problems problems;
  check_party(problems, document);
  check_hit_points(problems, document);
  return problems;
}

Problems save_document_problems(saves::SaveDump document, Bytes written) {
  Problems problems;
  // Names given as text reached the file (the conversion refuses those it
  // cannot hold): compared as the bytes they became.
  for (std::size_t i = 0; i < document.gameplay.champions.size(); ++i) {
    if (!document.gameplay.champions[i].settle_text_names(i)) return problems;
  }
  check_section_counts(problems, document);
  check_list_counts(problems, document);
  for (auto& problem : save_value_problems(document)) problems.push_back(std::move(problem));
  if (auto differs = readback_problem(std::move(document), written)) problems.push_back(std::move(*differs));
  return problems;
}

}  // namespace zarv::convert
