#include "convert/identify.hpp"

#include <fmt/format.h>

#include <set>

#include "convert/detect_dungeon.hpp"
#include "convert/detect_save.hpp"
#include "convert/operations.hpp"
#include "graphics/archive.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"
#include "music/detect.hpp"
#include "music/format.hpp"
#include "ovn/ovn.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {
namespace {

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

const char* order_name(codec::ByteOrder order) {
  return order == codec::ByteOrder::Little ? "little-endian" : "big-endian";
}

std::optional<Identified> as_dungeon(std::span<const std::uint8_t> bytes) {
  auto dungeon = convert::parse_dungeon(bytes);
  if (!dungeon) return std::nullopt;
  std::size_t squares = 0;
  for (const auto& map : dungeon->maps) squares += std::size_t{map.width()} * map.height();
  return Identified{FileKind::Dungeon,
                    fmt::format("{}, {} maps, {} squares, {} object list entries", order_name(dungeon->byte_order),
                                dungeon->maps.size(), squares, dungeon->object_list.size())};
}

std::optional<Identified> as_graphics(std::span<const std::uint8_t> bytes) {
  auto archive = graphics::Archive::parse(bytes);
  if (!archive) return std::nullopt;
  return Identified{
      FileKind::GraphicsArchive,
      fmt::format("format {}, {}, {} items, {} images", archive->format_version(), order_name(archive->byte_order()),
                  archive->entry_count(), convert::archive_image_keys(*archive).size())};
}

std::optional<Identified> as_music(std::span<const std::uint8_t> bytes) {
  auto format = music::detect(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case music::Format::Hmp:
      return Identified{FileKind::HmpSong, fmt::format("{} bytes", bytes.size())};
    case music::Format::Smf:
      return Identified{FileKind::StandardMidi, fmt::format("{} bytes", bytes.size())};
    case music::Format::Mod:
      return Identified{FileKind::TrackerModule, fmt::format("{} bytes", bytes.size())};
    case music::Format::PackedMod:
      return Identified{FileKind::PackedModule, fmt::format("{} bytes", bytes.size())};
  }
  return std::nullopt;
}

std::optional<Identified> as_executable(std::span<const std::uint8_t> bytes) {
  auto ovn = ovn::Ovn::parse(bytes);
  if (!ovn) return std::nullopt;
  return Identified{FileKind::HunkExecutable, fmt::format("{} hunks, checksums {}", ovn->header().n_hunks,
                                                          ovn->verify_checksums().all_valid() ? "valid" : "broken")};
}

std::optional<Identified> as_save(std::span<const std::uint8_t> bytes) {
  auto detected = convert::detect_save(bytes);
  if (!detected) return std::nullopt;
  const auto variant = saves::variant_name(detected->variant);
  const char* order = order_name(detected->order);
  auto summary = saves::SaveDump::gameplay_only(detected->save, detected->variant);
  if (!summary) {
    return Identified{FileKind::Savegame, fmt::format("{}, {}, its gameplay does not decode: {}", variant, order,
                                                      summary.error().message())};
  }
  const auto& party = summary->gameplay.savegamebuffer;
  return Identified{FileKind::Savegame,
                    fmt::format("{}, {}, {}, party on map {} at ({}, {}), {}", variant, order,
                                plural(summary->gameplay.champions.size(), "champion", "champions"), party.player_map,
                                party.player_x, party.player_y, plural(party.game_tick, "tick", "ticks"))};
}

const char* wrapper_name(mac::ForkWrapper wrapper) {
  switch (wrapper) {
    case mac::ForkWrapper::Raw:
      return "bare";
    case mac::ForkWrapper::AppleDouble:
      return "in AppleDouble";
    case mac::ForkWrapper::MacBinary:
      return "in MacBinary";
  }
  return "bare";
}

std::optional<Identified> as_resource_fork(std::span<const std::uint8_t> bytes) {
  auto unwrapped = mac::unwrap_resource_fork_tagged(bytes);
  if (!unwrapped || !mac::plausible_fork_header(unwrapped->fork)) return std::nullopt;
  auto fork = mac::ResourceFork::parse(unwrapped->fork);
  if (!fork) return std::nullopt;
  std::set<mac::TypeCode> types;
  for (const auto& resource : fork->resources) types.insert(resource.type_code);
  return Identified{FileKind::ResourceFork, fmt::format("{}, {} of {}", wrapper_name(unwrapped->wrapper),
                                                        plural(fork->resources.size(), "resource", "resources"),
                                                        plural(types.size(), "type", "types"))};
}

std::optional<Identified> as_sound(std::span<const std::uint8_t> bytes) {
  auto sound = mac::Snd::parse(bytes);
  if (!sound || sound->sample_rate == 0) return std::nullopt;
  return Identified{FileKind::MacSound, fmt::format("8-bit, {} Hz, {}, {:.2f} s", sound->sample_rate,
                                                    plural(sound->samples.size(), "sample", "samples"),
                                                    static_cast<double>(sound->samples.size()) / sound->sample_rate)};
}

}  // namespace

std::string_view kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::Dungeon:
      return "dungeon";
    case FileKind::Savegame:
      return "savegame";
    case FileKind::GraphicsArchive:
      return "graphics archive";
    case FileKind::HmpSong:
      return music::names_of(music::Format::Hmp).kind;
    case FileKind::StandardMidi:
      return music::names_of(music::Format::Smf).kind;
    case FileKind::TrackerModule:
      return music::names_of(music::Format::Mod).kind;
    case FileKind::PackedModule:
      return music::names_of(music::Format::PackedMod).kind;
    case FileKind::ResourceFork:
      return "resource fork";
    case FileKind::HunkExecutable:
      return "hunk executable";
    case FileKind::MacSound:
      return "Macintosh sound";
  }
  return "file";
}

std::string_view kind_command(FileKind kind) {
  switch (kind) {
    case FileKind::Dungeon:
      return "dungeon";
    case FileKind::Savegame:
      return "save";
    case FileKind::GraphicsArchive:
      return "graphics";
    case FileKind::HmpSong:
    case FileKind::StandardMidi:
    case FileKind::TrackerModule:
    case FileKind::PackedModule:
      return "music";
    case FileKind::ResourceFork:
      return "resfork";
    case FileKind::HunkExecutable:
      return "ovn";
    case FileKind::MacSound:
      return "sound";
  }
  return "info";
}

std::optional<Identified> identify(std::span<const std::uint8_t> bytes) {
  // Magic bytes first (music, executables, wrapped forks), then the
  // formats told by their structure: a fork's map must agree with its
  // header, a savegame's header with one variant; last the graphics
  // signature and the plausible dungeon header, which a savegame also holds;
  // a sound's few header fields tell least.
  for (auto probe : {as_music, as_executable, as_resource_fork, as_save, as_graphics, as_dungeon, as_sound}) {
    if (auto kind = probe(bytes)) return kind;
  }
  return std::nullopt;
}

}  // namespace zarv::convert
