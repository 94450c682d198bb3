#include "identify.hpp"

#include <fmt/format.h>

#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "graphics/archive.hpp"
#include "music/detect.hpp"
#include "ovn/ovn.hpp"

namespace zarv::cli {
namespace {

const char* order_name(codec::ByteOrder order) {
  return order == codec::ByteOrder::Little ? "little-endian" : "big-endian";
}

std::optional<FileKind> as_dungeon(std::span<const std::uint8_t> bytes) {
  auto dungeon = convert::parse_dungeon(bytes);
  if (!dungeon) return std::nullopt;
  std::size_t squares = 0;
  for (const auto& map : dungeon->maps) squares += std::size_t{map.width()} * map.height();
  return FileKind{"dungeon", "dungeon",
                  fmt::format("{}, {} maps, {} squares, {} object list entries", order_name(dungeon->byte_order),
                              dungeon->maps.size(), squares, dungeon->object_list.size())};
}

std::optional<FileKind> as_graphics(std::span<const std::uint8_t> bytes) {
  auto archive = graphics::Archive::parse(bytes);
  if (!archive) return std::nullopt;
  return FileKind{"graphics archive", "graphics",
                  fmt::format("format {}, {}, {} items, {} images", archive->format_version(),
                              order_name(archive->byte_order()), archive->entry_count(),
                              convert::archive_image_keys(*archive).size())};
}

std::optional<FileKind> as_music(std::span<const std::uint8_t> bytes) {
  auto format = music::detect(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case music::Format::Hmp: return FileKind{"HMP song", "music", fmt::format("{} bytes", bytes.size())};
    case music::Format::Smf: return FileKind{"Standard MIDI File", "music", fmt::format("{} bytes", bytes.size())};
    case music::Format::Mod: return FileKind{"ProTracker module", "music", fmt::format("{} bytes", bytes.size())};
    case music::Format::PackedMod:
      return FileKind{"packed tracker module", "music", fmt::format("{} bytes", bytes.size())};
  }
  return std::nullopt;
}

std::optional<FileKind> as_executable(std::span<const std::uint8_t> bytes) {
  auto ovn = ovn::Ovn::parse(bytes);
  if (!ovn) return std::nullopt;
  return FileKind{"hunk executable", "ovn",
                  fmt::format("{} hunks, checksums {}", ovn->header().n_hunks,
                              ovn->verify_checksums().all_valid() ? "valid" : "broken")};
}

}  // namespace

std::optional<FileKind> identify(std::span<const std::uint8_t> bytes) {
  // Magic bytes first (music, executables), then the formats told by
  // plausibility (graphics signature, dungeon header).
  for (auto probe : {as_music, as_executable, as_graphics, as_dungeon}) {
    if (auto kind = probe(bytes)) return kind;
  }
  return std::nullopt;
}

std::string other_command_hint(std::span<const std::uint8_t> bytes, const std::string& group) {
  const auto kind = identify(bytes);
  if (!kind || kind->command == group) return {};
  return fmt::format(" (this looks like a {}; see 'zarv {} --help')", kind->kind, kind->command);
}

}  // namespace zarv::cli
