#include "identify.hpp"

#include <fmt/format.h>

#include "convert/identify.hpp"

namespace zarv::cli {

std::optional<FileKind> identify(std::span<const std::uint8_t> bytes) {
  auto found = convert::identify(bytes);
  if (!found) return std::nullopt;
  return FileKind{std::string(convert::kind_name(found->kind)), std::string(convert::kind_command(found->kind)),
                  std::move(found->summary)};
}

std::string other_command_hint(std::span<const std::uint8_t> bytes, const std::string& group) {
  const auto kind = identify(bytes);
  if (!kind || kind->command == group) return {};
  return fmt::format(" (this looks like a {}; see 'zarv {} --help')", kind->kind, kind->command);
}

}  // namespace zarv::cli
