#include "convert/detect_save.hpp"

#include "codec/result.hpp"

namespace zarv::convert {

codec::Result<DetectedSave, ConvertError> detect_save(std::span<const std::uint8_t> bytes) {
  const auto identified = saves::identify_save(bytes);
  if (!identified) return tl::unexpected(ConvertError(UnrecognizedSave{}));
  ZARV_TRY(save, saves::SaveFile::parse(bytes, identified->order));
  return DetectedSave{identified->order, identified->variant, std::move(save)};
}

}  // namespace zarv::convert
