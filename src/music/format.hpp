#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarv::music {

// The music containers the library tells apart by their magic bytes.
enum class Format : std::uint8_t {
  Hmp,        // "HMIMIDIP" at 0: the DOS release's songs
  Mod,        // "M.K." at 1080: a four-channel ProTracker module
  PackedMod,  // "P41A" at 0: a module packed with The Player 4.1A
  Smf,        // "MThd" at 0: a Standard MIDI File
};

// Every name a container goes by, in one table.
struct FormatNames {
  Format format;
  std::string_view tag;      // the short tag music detection reports
  std::string_view display;  // the name inside error messages
  std::string_view kind;     // what file identification calls such a file
};

inline constexpr std::array<FormatNames, 4> kFormatNames = {{
    {Format::Hmp, "hmp", "Hmp", "HMP song"},
    {Format::Mod, "mod", "Mod", "ProTracker module"},
    {Format::PackedMod, "modplayer41a", "Mod (packed with The Player 4.1A)", "packed tracker module"},
    {Format::Smf, "smf", "Smf", "Standard MIDI File"},
}};

constexpr const FormatNames& names_of(Format format) { return kFormatNames[static_cast<std::size_t>(format)]; }

static_assert(names_of(Format::Hmp).format == Format::Hmp && names_of(Format::Mod).format == Format::Mod &&
                  names_of(Format::PackedMod).format == Format::PackedMod &&
                  names_of(Format::Smf).format == Format::Smf,
              "the name table follows the enum's order");

// The name shown inside error messages ("Hmp", "Mod",
// "Mod (packed with The Player 4.1A)", "Smf").
constexpr std::string_view display_name(Format format) { return names_of(format).display; }

}  // namespace zarv::music
