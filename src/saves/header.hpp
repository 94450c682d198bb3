#pragma once
// The 42-byte header every savegame begins with, and the three savegame
// formats that two of its words (read in the right byte order) tell apart.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "codec/byte_buffer.hpp"
#include "codec/byte_order.hpp"
#include "codec/record.hpp"
#include "codec/result.hpp"

namespace zarv::saves {

using codec::ByteOrder;

struct SaveHeader {
  std::uint16_t w_timer_flag = 0;  // 1 in both retail formats, 0 in the beta
  // The player's name for the save up to its first NUL; all 34 bytes, those
  // after the NUL too, are carried unchanged.
  std::array<std::uint8_t, 34> save_name_raw{};
  std::uint16_t unknown_36 = 0;
  std::uint16_t unknown_38 = 0;  // 0x9A82 in the beta, 0 in the Macintosh format
  std::uint16_t unknown_40 = 0;

  static constexpr std::size_t kSize = 42;
  static constexpr std::uint16_t kBetaMarker = 0x9A82;

  // Reads the first 42 bytes of `bytes`; a short input fails at the first
  // field that does not fit.
  static codec::Result<SaveHeader, codec::RecordError> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
  void write(codec::ByteBuffer& out, ByteOrder order) const;

  // The beta format's gameplay sections have layouts of their own; this
  // predicate, not the detected variant, selects them.
  bool is_beta() const { return w_timer_flag == 0 && unknown_38 == kBetaMarker; }
};
ZARV_RECORD(SaveHeader, w_timer_flag, save_name_raw, unknown_36, unknown_38, unknown_40)
static_assert(codec::binary_size<SaveHeader>() == SaveHeader::kSize);

enum class SaveVariant : std::uint8_t { DosRetail, MacRetail, DosBetaV09 };

inline constexpr std::array<std::string_view, 3> kSaveVariantNames = {"DosRetail", "MacRetail", "DosBetaV09"};
constexpr std::string_view variant_name(SaveVariant v) { return kSaveVariantNames[static_cast<std::size_t>(v)]; }
// The byte order a variant's files are written in.
constexpr ByteOrder variant_byte_order(SaveVariant v) {
  return v == SaveVariant::MacRetail ? ByteOrder::Big : ByteOrder::Little;
}

struct IdentifiedSave {
  ByteOrder order = ByteOrder::Little;
  SaveVariant variant = SaveVariant::DosRetail;
};

// The first matching of: little-endian header with w_timer_flag 1 (DOS
// retail); little-endian with w_timer_flag 0 and the beta marker at 38 (DOS
// beta); big-endian with w_timer_flag 1 and 0 at 38 (Macintosh). A header
// that cannot be read matches nothing.
std::optional<IdentifiedSave> identify_save(std::span<const std::uint8_t> bytes);

}  // namespace zarv::saves
