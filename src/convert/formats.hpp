#pragma once
// The formats the library reads, one row each: identification, music
// container detection, the command's kind names and the atlas's list of
// kinds all read this table. A new format is one row here and its reader.
// Which command converts a kind is the command's business, not this table's.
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

struct Format {
  FileKind kind;
  // The kind's name for people: "dungeon", "graphics archive", "HMP song".
  std::string_view name;
  // For a music container, the tag music detection gives ("hmp", "smf",
  // "mod", "modplayer41a"); empty for the other formats.
  std::string_view music_tag;
  // A look at a few header bytes that rules most other files out before
  // the reader runs; null where the reader's own first checks are as cheap.
  bool (*probe)(std::span<const std::uint8_t> bytes);
  // Reads the file and summarises it in one line for people ("little-endian,
  // 3 maps, ..."); nothing when the bytes do not read as this format.
  std::optional<std::string> (*summary)(std::span<const std::uint8_t> bytes);
  // The exports of the public header that take such a file.
  std::span<const std::string_view> exports;
};

// Every format, in the order identification tries them: magic bytes first
// (music, executables, wrapped forks), then the formats told by their
// structure (a fork's map agreeing with its header, a savegame's header
// with one variant), then the graphics signature and the plausible dungeon
// header (which a savegame also holds); a sound's few header fields tell
// least.
std::span<const Format> formats();

// The row of a kind.
const Format& format_of(FileKind kind);

}  // namespace zarv::convert
