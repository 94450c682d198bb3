/*
 * Renders each music error as one line of text: Error::message visits the held alternative with
 * RenderMessage, whose overload for that alternative formats its fields through fmt.
 */
#include "music/error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace zarv::music {
namespace {

// Byte lists are shown as decimal values: "[77, 84, 104, 100]".
template <std::size_t N>
std::string byte_list(const std::array<std::uint8_t, N>& bytes) {
  return fmt::format("[{}]", fmt::join(bytes, ", "));
}

struct RenderMessage {
  std::string operator()(const Truncated& e) const {
    return fmt::format("input ended before {} bytes were available (got {})", e.needed, e.got);
  }
  std::string operator()(const UnrecognizedFormat&) const { return "unrecognized music container format"; }
  std::string operator()(const OutOfRange& e) const {
    // The offset is shown in hex and the length in decimal: offset 32, what "x" and len 16 give
    // "offset 0x20 (x) is outside the 16-byte input".
    return fmt::format("offset 0x{:x} ({}) is outside the {}-byte input", e.offset, e.what, e.len);
  }
  // Told as the reference lists' bytes out of range, as callers know it;
  // the variant lets a host explain the count.
  std::string operator()(const ReferenceCountTooLarge& e) const {
    // For example, count 3 and len 30 render as offset 0x24 (36) for reference_list_entries,
    // outside the 30-byte input.
    return (*this)(OutOfRange{"reference_list_entries", e.count * 12, e.len});
  }
  std::string operator()(const ReferenceListsOverlap& e) const {
    // Each list's end is its offset plus 12 bytes per reference: first_at 0x20 with 2 references
    // shows as 0x20 to 0x38.
    return fmt::format(
        "the reference lists of types {} and {} overlap (0x{:x} to 0x{:x} and 0x{:x} to 0x{:x}); each type needs a "
        "list "
        "of its own",
        e.first_type, e.second_type, e.first_at, e.first_at + e.first_count * 12, e.second_at,
        e.second_at + e.second_count * 12);
  }
  std::string operator()(const SndFormat& e) const {
    return fmt::format("unsupported 'snd ' format: {} (only format 2 is decoded)", e.format);
  }
  std::string operator()(const SndEncoding& e) const {
    // The encoding prints as two lowercase hex digits, so 255 shows as 0xff.
    return fmt::format("unsupported 'snd ' encoding: 0x{:02x} (only stdSH / 0x00 is decoded)", e.encoding);
  }
  std::string operator()(const SndNoSoundCommand&) const { return "'snd ' resource has no soundCmd or bufferCmd"; }
  std::string operator()(const AppleDoubleVersion& e) const {
    return fmt::format("AppleDouble version is 0x{:08x}, not the expected 0x00020000 (v2)", e.version);
  }
  std::string operator()(const AppleDoubleNoResourceFork&) const {
    return "AppleDouble wrapper carries no resource fork (no entry id = 2)";
  }
  std::string operator()(const MacBinaryForkTooLarge& e) const {
    // declared is the fork length the MacBinary header gives, and input is the whole input's size,
    // as unwrap_mac_binary fills them.
    return fmt::format("MacBinary header matched but its declared {}-byte resource fork does not fit the {}-byte input",
                       e.declared, e.input);
  }
  std::string operator()(const HmpSignature& e) const {
    return fmt::format("HMP signature mismatch: expected HMIMIDIP, got {}", byte_list(e.bytes));
  }
  std::string operator()(const HmpVersion& e) const {
    return fmt::format("HMP version marker is {}, only 013195 is supported", byte_list(e.bytes));
  }
  std::string operator()(const HmpUnknownStatus& e) const {
    return fmt::format("HMP track {} has unknown status byte 0x{:02x} at offset 0x{:x}", e.track, e.status, e.offset);
  }
  std::string operator()(const HmpDeltaUnterminated& e) const {
    return fmt::format("HMP track {} delta-time at offset 0x{:x} did not terminate within {} bytes", e.track, e.offset,
                       e.limit);
  }
  std::string operator()(const HmpTooManyTracks& e) const {
    return fmt::format("HMP song has {} tracks, more than the 65535 a MIDI file can hold", e.count);
  }
  std::string operator()(const P41Invalid& e) const { return "Player 4.1A structure invalid: " + e.reason; }
  // The module player's error supplies its own message unchanged.
  std::string operator()(const Render& e) const { return e.error.message(); }
  std::string operator()(const UnexpectedFormat& e) const {
    // The name comes from the format table's display column, so Format::Mod shows as Mod.
    return fmt::format("unexpected music format for this operation: {}", display_name(e.format));
  }
};

}  // namespace

// std::visit needs an overload for every alternative, so an alternative added to Error without one
// here fails to compile.
std::string Error::message() const { return std::visit(RenderMessage{}, value_); }

}  // namespace zarv::music
