/*
 * Holds the table of readable formats. Each row pairs a kind with its display name, its music tag,
 * an optional cheap probe, a summary reader and the exports that accept it. Each summary parses
 * the bytes with that format's reader and returns nothing when they do not read, so rows can be
 * tried one after another. kRowOfKind maps every FileKind to its row at compile time, which is
 * what format_of looks up.
 */
#include "convert/formats.hpp"

#include <fmt/format.h>

#include <array>
#include <set>

#include "convert/detect_dungeon.hpp"
#include "convert/detect_save.hpp"
#include "convert/operations.hpp"
#include "graphics/archive.hpp"
#include "graphics/signature.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"
#include "music/detect.hpp"
#include "music/format.hpp"
#include "ovn/ovn.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Example: plural(1, "champion", "champions") gives "1 champion", and plural(3, ...) gives "3
// champions"; zero takes the plural form, as in "0 champions".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Any order other than Little is named big-endian.
const char* order_name(codec::ByteOrder order) {
  return order == codec::ByteOrder::Little ? "little-endian" : "big-endian";
}

// Readers and their summaries, one per format.

std::optional<std::string> dungeon_summary(Bytes bytes) {
  auto dungeon = convert::parse_dungeon(bytes);
  if (!dungeon) return std::nullopt;
  std::size_t squares = 0;
  // Widened to size_t before multiplying, so the product is computed at full width. Example: maps
  // of 32 x 32 and 16 x 8 give 1152 squares.
  for (const auto& map : dungeon->maps) squares += std::size_t{map.width()} * map.height();
  return fmt::format("{}, {} maps, {} squares, {} object list entries", order_name(dungeon->byte_order),
                     dungeon->maps.size(), squares, dungeon->object_list.size());
}

std::optional<std::string> save_summary(Bytes bytes) {
  auto detected = convert::detect_save(bytes);
  if (!detected) return std::nullopt;
  const auto variant = saves::variant_name(detected->variant);
  const char* order = order_name(detected->order);
  // A savegame whose gameplay fails to decode still gets a summary naming its variant, its order
  // and the decode error. Only a failed detection returns nothing.
  auto summary = saves::SaveDump::gameplay_only(detected->save, detected->variant);
  if (!summary)
    return fmt::format("{}, {}, its gameplay does not decode: {}", variant, order, summary.error().message());
  const auto& party = summary->gameplay.savegamebuffer;
  // The party's position comes from the gameplay's savegame buffer: its map number and its x, y
  // coordinates. The game tick passes through plural like the champion count.
  return fmt::format("{}, {}, {}, party on map {} at ({}, {}), {}", variant, order,
                     plural(summary->gameplay.champions.size(), "champion", "champions"), party.player_map,
                     party.player_x, party.player_y, plural(party.game_tick, "tick", "ticks"));
}

// Reads only the signature; graphics_summary parses the whole archive.
bool graphics_probe(Bytes bytes) { return graphics::read_signature(bytes).has_value(); }

std::optional<std::string> graphics_summary(Bytes bytes) {
  auto archive = graphics::Archive::parse(bytes);
  if (!archive) return std::nullopt;
  // The image count is the number of distinct image class keys, which can be fewer than the
  // archive's item count.
  return fmt::format("format {}, {}, {} items, {} images", archive->format_version(), order_name(archive->byte_order()),
                     archive->entry_count(), convert::archive_image_keys(*archive).size());
}

// A music container is told by its magic bytes alone.
template <music::Format F>
bool music_probe(Bytes bytes) {
  // detect names at most one format, so each instantiation accepts only bytes whose magic names
  // its own F. All four music rows share this template.
  const auto format = music::detect(bytes);
  return format && *format == F;
}

// Music is not parsed here: the summary is the length alone, and it never returns nothing.
std::optional<std::string> music_summary(Bytes bytes) { return fmt::format("{} bytes", bytes.size()); }

const char* wrapper_name(mac::ForkWrapper wrapper) {
  switch (wrapper) {
    case mac::ForkWrapper::Raw:
      return "bare";
    case mac::ForkWrapper::AppleDouble:
      return "in AppleDouble";
    case mac::ForkWrapper::MacBinary:
      return "in MacBinary";
  }
  // Reached only for a value outside the three enumerators; it falls back to the bare spelling.
  return "bare";
}

// Zeros read as a fork of one empty resource: a fork needs headers that
// agree as a fork's do.
bool fork_probe(Bytes bytes) {
  // Bare forks and both wrappers go through the same unwrap. The probe checks only the header,
  // leaving the resource map to fork_summary.
  const auto unwrapped = mac::unwrap_resource_fork_tagged(bytes);
  return unwrapped && mac::plausible_fork_header(unwrapped->fork);
}

std::optional<std::string> fork_summary(Bytes bytes) {
  auto unwrapped = mac::unwrap_resource_fork_tagged(bytes);
  if (!unwrapped) return std::nullopt;
  auto fork = mac::ResourceFork::parse(unwrapped->fork);
  if (!fork) return std::nullopt;
  // The set counts each type code once. Example: ten resources of two types read "10 resources of
  // 2 types".
  std::set<mac::TypeCode> types;
  for (const auto& resource : fork->resources) types.insert(resource.type_code);
  return fmt::format("{}, {} of {}", wrapper_name(unwrapped->wrapper),
                     plural(fork->resources.size(), "resource", "resources"), plural(types.size(), "type", "types"));
}

std::optional<std::string> executable_summary(Bytes bytes) {
  auto ovn = ovn::Ovn::parse(bytes);
  if (!ovn) return std::nullopt;
  // Checksums are verified for every summary, and one failing checksum makes the whole file read
  // as "broken".
  return fmt::format("{} hunks, checksums {}", ovn->header().n_hunks,
                     ovn->verify_checksums().all_valid() ? "valid" : "broken");
}

std::optional<std::string> sound_summary(Bytes bytes) {
  auto sound = mac::Snd::parse(bytes);
  // A zero sample rate is refused because it would divide the duration by zero. Example: 22050
  // samples at 11025 Hz print as 2.00 s.
  if (!sound || sound->sample_rate == 0) return std::nullopt;
  return fmt::format("8-bit, {} Hz, {}, {:.2f} s", sound->sample_rate,
                     plural(sound->samples.size(), "sample", "samples"),
                     static_cast<double>(sound->samples.size()) / sound->sample_rate);
}

// Export lists per kind. kModuleExports serves both the TrackerModule and PackedModule rows, and
// zarv_music_detect appears in every music container's list.
constexpr std::string_view kDungeonExports[] = {"zarv_dungeon_to_json", "zarv_dungeon_voproject_json"};
constexpr std::string_view kSaveExports[] = {"zarv_save_to_json", "zarv_save_info_json"};
constexpr std::string_view kGraphicsExports[] = {"zarv_graphics_header_json", "zarv_graphics_list_json",
                                                 "zarv_graphics_decode_png", "zarv_graphics_replace_png"};
constexpr std::string_view kHmpExports[] = {"zarv_music_detect", "zarv_music_hmp_to_smf"};
constexpr std::string_view kSmfExports[] = {"zarv_music_detect"};
constexpr std::string_view kModuleExports[] = {"zarv_music_detect", "zarv_music_render_mod_wav",
                                               "zarv_music_render_mod_wav_with"};
constexpr std::string_view kForkExports[] = {"zarv_resfork_list_json", "zarv_resfork_extract"};
constexpr std::string_view kExecutableExports[] = {"zarv_ovn_info_json", "zarv_ovn_roundtrip_ok"};
constexpr std::string_view kSoundExports[] = {"zarv_music_snd_to_wav"};

// Both helpers are constexpr, so the music rows take their names and tags from music::names_of at
// compile time.
constexpr std::string_view kind_of(music::Format format) { return music::names_of(format).kind; }
constexpr std::string_view tag_of(music::Format format) { return music::names_of(format).tag; }

using music::Format::Hmp, music::Format::Smf, music::Format::Mod, music::Format::PackedMod;

// Rows sit in identification order. The savegame row precedes the dungeon row because a savegame
// also holds a plausible dungeon header. Rows with a null probe rely on their summary alone to
// reject other files.
constexpr Format kFormats[] = {
    {FileKind::HmpSong, kind_of(Hmp), tag_of(Hmp), music_probe<Hmp>, music_summary, kHmpExports},
    {FileKind::StandardMidi, kind_of(Smf), tag_of(Smf), music_probe<Smf>, music_summary, kSmfExports},
    {FileKind::TrackerModule, kind_of(Mod), tag_of(Mod), music_probe<Mod>, music_summary, kModuleExports},
    {FileKind::PackedModule, kind_of(PackedMod), tag_of(PackedMod), music_probe<PackedMod>, music_summary,
     kModuleExports},
    {FileKind::HunkExecutable, "hunk executable", {}, nullptr, executable_summary, kExecutableExports},
    {FileKind::ResourceFork, "resource fork", {}, fork_probe, fork_summary, kForkExports},
    {FileKind::Savegame, "savegame", {}, nullptr, save_summary, kSaveExports},
    {FileKind::GraphicsArchive, "graphics archive", {}, graphics_probe, graphics_summary, kGraphicsExports},
    {FileKind::Dungeon, "dungeon", {}, nullptr, dungeon_summary, kDungeonExports},
    {FileKind::MacSound, "Macintosh sound", {}, nullptr, sound_summary, kSoundExports},
};

// The row of each kind, found once.
constexpr std::array<std::size_t, std::size(kFormats)> kRowOfKind = [] {
  // Each row writes its own index into the slot of its kind. With this table, Dungeon maps to row
  // 8 and HmpSong to row 0.
  std::array<std::size_t, std::size(kFormats)> rows{};
  for (std::size_t i = 0; i < std::size(kFormats); ++i) rows[static_cast<std::size_t>(kFormats[i].kind)] = i;
  return rows;
}();

}  // namespace

// A view of the static table, valid for the whole run of the program.
std::span<const Format> formats() { return kFormats; }

// Two array lookups and no search: kind to row, then row to format.
const Format& format_of(FileKind kind) { return kFormats[kRowOfKind[static_cast<std::size_t>(kind)]]; }

}  // namespace zarv::convert
