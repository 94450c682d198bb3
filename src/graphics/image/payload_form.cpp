/*
 * Decides which stored form an image payload has, and names the forms for the image list.
 * classify_payload reads the header first. It then branches on the format version, the passthrough
 * mark and the 8-bit flag, and in each branch checks that the fixed fields it reads are present
 * before reading them. unclassified_payload_name turns the classifier's errors into list names.
 */
#include "graphics/image/payload_form.hpp"

#include "codec/byte_cursor.hpp"
#include "graphics/image/decoders/header.hpp"

namespace zarv::graphics {
namespace {

// The fixed fields each special form needs before its pixel data.
constexpr std::size_t kFmTownsFields = 8;
// Ten bytes cover the bit-depth marker that is read at offset 4.
constexpr std::size_t kPassthroughFields = 10;
// Eight bytes cover the mode byte that is read at offset 6.
constexpr std::size_t kLz77Fields = 8;

tl::unexpected<ImageError> truncated(std::size_t needed, std::size_t got) {
  return tl::unexpected(ImageError(image_error::Truncated{needed, got}));
}

}  // namespace

std::string_view payload_form_name(PayloadForm form) {
  switch (form) {
    case PayloadForm::C4towns:
      return "C4towns";
    case PayloadForm::FmTownsU4:
      return "FmTownsU4";
    case PayloadForm::Bits4:
      return "Bits4";
    case PayloadForm::Bits8:
      return "Bits8";
    case PayloadForm::Lz77Mode2:
      return "LZ77 mode 2";
    case PayloadForm::Lz77Mode3:
      return "LZ77 mode 3";
    case PayloadForm::Body4:
      return "4-bit body";
  }
  return "unknown";
}

codec::Result<PayloadForm, ImageError> classify_payload(std::span<const std::uint8_t> payload, codec::ByteOrder order,
                                                        std::uint16_t format_version, bool eight_bit) {
  const std::size_t length = payload.size();
  // A payload too short for the header gives Truncated, with the header's size as the needed
  // count.
  const auto header = ImageHeader::read(payload, order);
  if (!header) return truncated(ImageHeader::kSize, length);
  // In format 4 the 8-bit flag plays no part: anything that is not passthrough is C4towns.
  if (format_version == 4) {
    if (!header->is_passthrough()) return PayloadForm::C4towns;
    if (length < kFmTownsFields) return truncated(kFmTownsFields, length);
    return PayloadForm::FmTownsU4;
  }
  const codec::ByteCursor fields(payload);
  if (header->is_passthrough()) {
    if (length < kPassthroughFields) return truncated(kPassthroughFields, length);
    // The length check above guarantees that bytes 4 and 5 exist, so the read's result is used
    // without a test.
    const auto marker = *fields.read_at<std::uint16_t>(4, order);
    if (marker == 4) return PayloadForm::Bits4;
    if (marker == 8) return PayloadForm::Bits8;
    return tl::unexpected(ImageError(image_error::PassthroughBitDepth{marker}));
  }
  // Both the archive's flag and the header must say 8-bit; if either does not, the payload falls
  // through to Body4.
  if (eight_bit && header->is_eight_bit()) {
    if (length < kLz77Fields) return truncated(kLz77Fields, length);
    // The mode is a single byte, so byte order does not affect it.
    const std::uint8_t mode = payload[6];
    if (mode == 2) return PayloadForm::Lz77Mode2;
    if (mode == 3) return PayloadForm::Lz77Mode3;
    return tl::unexpected(ImageError(image_error::CompressionMode{mode}));
  }
  return PayloadForm::Body4;
}

// Every other error, including Truncated and any error not raised by the classifier, is named
// "truncated".
std::string_view unclassified_payload_name(const ImageError& error) {
  if (error.get_if<image_error::PassthroughBitDepth>() != nullptr) return "passthrough of unknown depth";
  if (error.get_if<image_error::CompressionMode>() != nullptr) return "LZ77 of unknown mode";
  return "truncated";
}

}  // namespace zarv::graphics
