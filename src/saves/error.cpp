/*
 * Turns each alternative of the savegame Error variant into its one-line message through
 * std::visit. Record errors keep their own text, and every layout error has its byte position
 * appended in hex.
 */
#include "saves/error.hpp"

#include <fmt/format.h>

#include <variant>

namespace zarv::saves {
namespace {

// Layout failures read like a record check that failed at a byte position.
std::string at_position(std::string text, std::uint64_t position) {
  // For example, position 42 gives "... at 0x2a".
  return fmt::format("{} at 0x{:x}", text, position);
}

struct SaveErrorText {
  std::string operator()(const codec::RecordError& e) const { return e.message(); }
  std::string operator()(const SaveTooShort& e) const {
    // A file that is too short is always reported at position 0, because the header cannot be read
    // at all.
    return at_position(fmt::format("vosave too short: need at least {} header bytes, got {}", e.needed, e.length), 0);
  }
  std::string operator()(const MapTableTruncated& e) const {
    return at_position(fmt::format("vosave truncated in map_table: need {} bytes, got {}", e.needed, e.available),
                       e.table_offset);
  }
  std::string operator()(const MapEntryInvalid& e) const {
    return at_position(fmt::format("map_table entry {} failed to parse: {}", e.index, e.error.message()), e.position);
  }
  std::string operator()(const SectionsTruncated& e) const {
    // The position reported is the bitstream offset itself, since that is the first byte the file
    // lacks.
    return at_position(fmt::format("vosave truncated: bitstream_offset {} >= file_len {} (file too small for computed "
                                   "raw-section layout)",
                                   e.bitstream_offset, e.length),
                       e.bitstream_offset);
  }
};

}  // namespace

std::string Error::message() const { return std::visit(SaveErrorText{}, value_); }

}  // namespace zarv::saves
