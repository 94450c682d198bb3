/*
 * Reads and writes the savegame header through the generic record codec, and works out a save's
 * variant and byte order from that header.
 */
#include "saves/header.hpp"

#include "codec/result.hpp"

namespace zarv::saves {

codec::Result<SaveHeader, codec::RecordError> SaveHeader::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  return codec::read_record<SaveHeader>(bytes, order);
}

void SaveHeader::write(codec::ByteBuffer& out, ByteOrder order) const { codec::write_record(out, *this, order); }

// The little-endian reading is tried first. A flag of 1 there means DOS retail whatever unknown_38
// holds. Both readings need the same 42 bytes, so if the little-endian parse fails the big-endian
// one fails too.
std::optional<IdentifiedSave> identify_save(std::span<const std::uint8_t> bytes) {
  if (auto little = SaveHeader::parse(bytes, ByteOrder::Little)) {
    if (little->w_timer_flag == 1) return IdentifiedSave{ByteOrder::Little, SaveVariant::DosRetail};
    if (little->is_beta()) return IdentifiedSave{ByteOrder::Little, SaveVariant::DosBetaV09};
  }
  if (auto big = SaveHeader::parse(bytes, ByteOrder::Big)) {
    // For example, flag bytes 00 01 read as 256 little-endian and 1 big-endian, so they match here
    // only if unknown_38 is 0.
    if (big->w_timer_flag == 1 && big->unknown_38 == 0) return IdentifiedSave{ByteOrder::Big, SaveVariant::MacRetail};
  }
  return std::nullopt;
}

}  // namespace zarv::saves
