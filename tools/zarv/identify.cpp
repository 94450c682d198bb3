/*
 * Wraps the library's file detection for the command line. identify gives the detected kind's
 * display name and the zarv command group that converts it, and other_command_hint uses this to
 * point a failed conversion at the right group.
 */
#include "identify.hpp"

#include <fmt/format.h>

#include "convert/identify.hpp"

namespace zarv::cli {
namespace {

// The command group that converts each kind of the library's registry.
std::string_view command_group(convert::FileKind kind) {
  // Four music formats share one group; a value matching none of the cases falls through to
  // "info".
  switch (kind) {
    case convert::FileKind::Dungeon:
      return "dungeon";
    case convert::FileKind::Savegame:
      return "save";
    case convert::FileKind::GraphicsArchive:
      return "graphics";
    case convert::FileKind::HmpSong:
    case convert::FileKind::StandardMidi:
    case convert::FileKind::TrackerModule:
    case convert::FileKind::PackedModule:
      return "music";
    case convert::FileKind::ResourceFork:
      return "resfork";
    case convert::FileKind::HunkExecutable:
      return "ovn";
    case convert::FileKind::MacSound:
      return "sound";
  }
  return "info";
}

}  // namespace

std::optional<FileKind> identify(std::span<const std::uint8_t> bytes) {
  auto found = convert::identify(bytes);
  if (!found) return std::nullopt;
  return FileKind{std::string(convert::kind_name(found->kind)), std::string(command_group(found->kind)),
                  std::move(found->summary)};
}

std::string other_command_hint(std::span<const std::uint8_t> bytes, const std::string& group) {
  const auto kind = identify(bytes);
  // Example: a savegame given to a dungeon command yields " (this looks like a …; see 'zarv save
  // --help')", with a leading space so it can be appended to the error message.
  if (!kind || kind->command == group) return {};
  return fmt::format(" (this looks like a {}; see 'zarv {} --help')", kind->kind, kind->command);
}

}  // namespace zarv::cli
