/*
 * Reads a map's body from its slice of the tile data block and writes it back. Both directions use
 * the same order: tiles, then allowed creature types, then wall, floor and door decoration
 * graphics. parse checks the whole size first, so the unchecked take helper never reads past the
 * slice.
 */
#include "dungeon/body.hpp"

#include <cstring>

#include "codec/result.hpp"

namespace zarv::dungeon {
namespace {

// Copies `n` bytes starting at `at` and advances `at` past them. There is no bounds check; the
// caller's size check must come first.
std::vector<std::uint8_t> take(std::span<const std::uint8_t> slice, std::size_t& at, std::size_t n) {
  std::vector<std::uint8_t> out(slice.begin() + static_cast<std::ptrdiff_t>(at),
                                slice.begin() + static_cast<std::ptrdiff_t>(at + n));
  at += n;
  return out;
}

// The copy is skipped for an empty list, whose data() may be null. Returns the position just after
// the copied bytes, which lets calls chain.
std::uint8_t* put(std::uint8_t* out, const std::vector<std::uint8_t>& list) {
  if (!list.empty()) std::memcpy(out, list.data(), list.size());
  return out + list.size();
}

}  // namespace

codec::Result<MapBody, Error> MapBody::parse(std::span<const std::uint8_t> slice, const Map& map,
                                             std::size_t map_index) {
  // For example, a 32 x 32 map with 3 creature types, 4 wall, 5 floor and 2 door decoration
  // graphics needs 1024 + 14 = 1038 bytes.
  const std::size_t needed = map.body_size();
  if (slice.size() < needed) {
    return tl::unexpected(Error(BodyTooShort{map_index, needed, map.map_offset, slice.size()}));
  }
  MapBody body;
  // width() and height() are always 1 to 32, so the casts keep the value.
  body.width = static_cast<std::uint8_t>(map.width());
  body.height = static_cast<std::uint8_t>(map.height());
  std::size_t at = 0;
  body.tiles = take(slice, at, std::size_t{map.width()} * map.height());
  body.allowed_creature_types = take(slice, at, map.allowed_creature_types_count());
  body.wall_graphics = take(slice, at, map.wall_graphics_count());
  body.floor_graphics = take(slice, at, map.floor_graphics_count());
  body.door_decoration_graphics = take(slice, at, map.door_decoration_count());
  return body;
}

std::size_t MapBody::byte_size() const {
  return tiles.size() + allowed_creature_types.size() + wall_graphics.size() + floor_graphics.size() +
         door_decoration_graphics.size();
}

// `out` must have room for byte_size() bytes. The order matches parse, so an unedited body writes
// back the bytes it was read from.
void MapBody::write(std::uint8_t* out) const {
  out = put(out, tiles);
  out = put(out, allowed_creature_types);
  out = put(out, wall_graphics);
  out = put(out, floor_graphics);
  put(out, door_decoration_graphics);
}

}  // namespace zarv::dungeon
