#pragma once
// What kind of file a byte string is, with a one-line summary for people:
// each format of the registry (convert/formats.hpp) is tried in its order,
// its cheap probe first, then its reader, which gives up at its first
// header check, so a file of another kind costs little.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/formats.hpp"

namespace zarv::convert {

struct Identified {
  FileKind kind = FileKind::Dungeon;
  std::string summary;  // "little-endian, 3 maps, ..."
};

// The kind's name for people: "dungeon", "graphics archive", "HMP song", ...
std::string_view kind_name(FileKind kind);

// Nothing when no reader recognises the bytes.
std::optional<Identified> identify(std::span<const std::uint8_t> bytes);

}  // namespace zarv::convert
