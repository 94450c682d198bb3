#pragma once
#include <cstdint>
#include <span>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "convert/convert_error.hpp"
#include "saves/header.hpp"
#include "saves/save_file.hpp"

namespace zarv::convert {

struct DetectedSave {
  codec::ByteOrder order = codec::ByteOrder::Little;
  saves::SaveVariant variant = saves::SaveVariant::DosRetail;
  saves::SaveFile save;
};

// The savegame's variant and byte order, and the savegame parsed in that
// order. The first variant whose header predicate matches decides: its
// parse error is final (Save), and when none matches the result is
// UnrecognizedSave.
codec::Result<DetectedSave, ConvertError> detect_save(std::span<const std::uint8_t> bytes);

// The same with the sections left in `bytes` (views; `bytes` must outlive
// them), for readers that only look.
struct DetectedSaveSections {
  codec::ByteOrder order = codec::ByteOrder::Little;
  saves::SaveVariant variant = saves::SaveVariant::DosRetail;
  saves::SaveSections sections;
};
codec::Result<DetectedSaveSections, ConvertError> detect_save_sections(std::span<const std::uint8_t> bytes);

}  // namespace zarv::convert
