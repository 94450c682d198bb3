/*
 * Identifies a savegame's variant and byte order, then parses its sections in that order.
 * detect_save builds on detect_save_sections and copies the resulting views into an owned
 * SaveFile.
 */
#include "convert/detect_save.hpp"

#include "codec/result.hpp"

namespace zarv::convert {

codec::Result<DetectedSave, ConvertError> detect_save(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(detected, detect_save_sections(bytes));
  return DetectedSave{detected.order, detected.variant, saves::SaveFile::copy_of(detected.sections)};
}

codec::Result<DetectedSaveSections, ConvertError> detect_save_sections(std::span<const std::uint8_t> bytes) {
  const auto identified = saves::identify_save(bytes);
  // When identification fails, the error carries no detail about why.
  if (!identified) return tl::unexpected(ConvertError(UnrecognizedSave{}));
  ZARV_TRY(sections, saves::SaveSections::parse(bytes, identified->order));
  return DetectedSaveSections{identified->order, identified->variant, sections};
}

}  // namespace zarv::convert
