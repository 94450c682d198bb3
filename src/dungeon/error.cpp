/*
 * Turns each dungeon parse error into its one-line message by visiting the error's alternatives
 * with one overload each. The four section truncations share the sentence built by `truncated`.
 */
#include "dungeon/error.hpp"

#include <fmt/format.h>

namespace zarv::dungeon {
namespace {

// For example, "object list" with end 600 and length 580 gives "dungeon.dat truncated: object list
// ends at 600 but file is 580 bytes".
std::string truncated(std::string_view section, std::size_t end, std::size_t length) {
  return fmt::format("dungeon.dat truncated: {} ends at {} but file is {} bytes", section, end, length);
}

struct DungeonErrorText {
  // Record errors keep their own message without any dungeon prefix.
  std::string operator()(const codec::RecordError& e) const { return e.message(); }
  std::string operator()(const MapsTruncated& e) const {
    return fmt::format("Dungeon::parse: file too short for {} map records (need {} bytes, have {})", e.count, e.needed,
                       e.length);
  }
  std::string operator()(const ColumnsTruncated& e) const { return truncated("columns array", e.end, e.length); }
  std::string operator()(const ObjectListTruncated& e) const { return truncated("object list", e.end, e.length); }
  std::string operator()(const TextTruncated& e) const { return truncated("text data section", e.end, e.length); }
  std::string operator()(const RecordsTruncated& e) const {
    return truncated("per-type records block", e.end, e.length);
  }
  std::string operator()(const BodyTooShort& e) const {
    return fmt::format("map {}: body needs {} bytes at map_offset={} but only {} remain in the tile-data block",
                       e.map_index, e.needed, e.map_offset, e.available);
  }
};

}  // namespace

// std::visit needs an overload for every alternative, so a new error type does not compile until
// DungeonErrorText handles it.
std::string Error::message() const { return std::visit(DungeonErrorText{}, value_); }

}  // namespace zarv::dungeon
