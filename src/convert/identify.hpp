#pragma once
// What kind of file a byte string is, with a one-line summary for people.
// Each format's reader is tried in turn, from the most to the least telling;
// a reader gives up at its first header check, so a file of another kind
// costs little.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarv::convert {

enum class FileKind : std::uint8_t {
  Dungeon,
  Savegame,
  GraphicsArchive,
  HmpSong,
  StandardMidi,
  TrackerModule,
  PackedModule,
  ResourceFork,
  HunkExecutable,
  MacSound,
};

struct Identified {
  FileKind kind = FileKind::Dungeon;
  std::string summary;  // "little-endian, 3 maps, ..."
};

// The kind's name for people: "dungeon", "graphics archive", "HMP song", ...
std::string_view kind_name(FileKind kind);
// The command group that converts the kind: "dungeon", "graphics", ...
std::string_view kind_command(FileKind kind);

// Nothing when no reader recognises the bytes.
std::optional<Identified> identify(std::span<const std::uint8_t> bytes);

}  // namespace zarv::convert
