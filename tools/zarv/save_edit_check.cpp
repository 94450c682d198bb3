#include "save_edit_check.hpp"

#include <fmt/format.h>

#include "convert/detect_save.hpp"
#include "dungeon/dungeon.hpp"
#include "edit_check.hpp"

namespace zarv::cli {
namespace {

// A section's entries, or nothing when its Base64 did not decode (the
// conversion has named that already).
std::optional<std::size_t> entries(const saves::Base64Block& block, std::size_t entry_size) {
  auto bytes = block.bytes();
  if (!bytes) return std::nullopt;
  return bytes->size() / entry_size;
}

void check_count(std::vector<std::string>& problems, std::string_view field, std::size_t stated,
                 std::string_view section, const saves::Base64Block& block, std::size_t entry_size,
                 std::string_view unit) {
  const auto held = entries(block, entry_size);
  if (!held || *held == stated) return;
  problems.push_back(
      fmt::format("dungeon_state.{}: the header says {} {}, raw.{} holds {}", field, stated, unit, section, *held));
}

std::string_view text_of(const codec::ByteBuffer& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::vector<std::string> save_document_problems(const saves::SaveDump& d) {
  std::vector<std::string> problems;
  // The library writes the lists as they stand; the game reads as many as
  // the save-game buffer counts, and takes the rest of the stream for them.
  const auto& sgb = d.gameplay.savegamebuffer;
  const auto list = [&](std::string_view name, std::size_t listed, std::string_view count, unsigned counted) {
    if (listed == counted) return;
    problems.push_back(
        fmt::format("gameplay.{}: {} listed, but savegamebuffer.{} counts {}; the game reads as many as it counts",
                    name, listed, count, counted));
  };
  list("champions", d.gameplay.champions.size(), "heros_in_party_raw", sgb.heros_in_party_raw & 7u);
  list("timers", d.gameplay.timers.size(), "timer_count_raw", sgb.timer_count_raw & 0x1FFu);
  if (!d.raw) return problems;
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
  return problems;
}

codec::Result<void, ReadbackProblem> check_save_readback(const saves::SaveDump& document,
                                                         std::span<const std::uint8_t> written) {
  auto reread = convert::detect_save(written);
  if (!reread) return tl::unexpected(readback::Unreadable{std::move(reread.error())});
  auto found = saves::SaveDump::self_contained(reread->save, reread->variant);
  if (!found) return tl::unexpected(readback::Unreadable{convert::ConvertError(std::move(found.error()))});
  // Parts the import reads and then ignores are left out of the comparison,
  // and a save name the document leaves out is no edit.
  saves::SaveDump expected = document;
  expected.record_stream.reset();
  if (expected.raw) expected.raw->bitstream_pad.reset();
  // The bit stream is rebuilt from the gameplay sections, which are compared
  // value by value; its old bytes in the document are not expected back.
  if (expected.raw) expected.raw->bitstream.reset();
  if (found->raw) found->raw->bitstream.reset();
  if (!expected.header.save_name) found->header.save_name.reset();
  // A champion's record is expected as the import builds it: the names and
  // the written-back values put into the record the document carries.
  for (auto& champion : expected.gameplay.champions) {
    if (auto built = champion.to_wire(saves::variant_byte_order(expected.variant))) {
      champion.raw = saves::Base64Block(built->record);
    }
  }
  auto before = expected.to_pretty_json();
  auto after = found->to_pretty_json();
  if (!before || !after) return tl::unexpected(readback::Incomparable{});
  return readback_difference(text_of(*before), text_of(*after), "zarv save to-json");
}

}  // namespace zarv::cli
