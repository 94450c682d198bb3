#pragma once
// What kind of file zarv holds in its hands, as the command shows it: the
// library's detection with the kind's name and command group as text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zarv::cli {

struct FileKind {
  std::string kind;     // "dungeon", "graphics archive", "HMP song", ...
  std::string command;  // the command group that converts it: "dungeon", "graphics", ...
  std::string summary;  // one line for people
};

// Nothing when no reader recognises the bytes.
std::optional<FileKind> identify(std::span<const std::uint8_t> bytes);

// For a failed conversion: when the input is a kind another command group
// converts, the hint naming that group; otherwise empty.
std::string other_command_hint(std::span<const std::uint8_t> bytes, const std::string& group);

}  // namespace zarv::cli
