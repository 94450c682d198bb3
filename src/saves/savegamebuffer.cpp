/*
 * Converts between the 60 decoded buffer bytes and their named field values; both directions go
 * through the kSgbSlots table, in the byte order the buffer was read in.
 */
#include "saves/savegamebuffer.hpp"

#include "codec/result.hpp"

namespace zarv::saves {

codec::Result<SaveGameBuffer, SuppressionError> SaveGameBuffer::from_decoded_bytes(std::span<const std::uint8_t> bytes,
                                                                                   ByteOrder order) {
  // Only exactly 60 bytes pass, so a 56-byte beta buffer fails here with SizeMismatch{60, 56}.
  if (bytes.size() != kSgbSize) return tl::unexpected(SuppressionError(SizeMismatch{kSgbSize, bytes.size()}));
  return SaveGameBuffer{read_slots<SgbJson>(bytes.data(), order, kSgbSlots), order};
}

std::array<std::uint8_t, kSgbSize> SaveGameBuffer::as_bytes() const {
  std::array<std::uint8_t, kSgbSize> bytes{};
  write_slots(bytes.data(), order, kSgbSlots, values);
  return bytes;
}

}  // namespace zarv::saves
