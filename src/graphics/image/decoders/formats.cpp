// Which decoder a payload needs: the form the classifier finds, by archive
// format, header marks and flags.
#include "codec/result.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/decoders/header.hpp"
#include "graphics/image/decoders/passthrough.hpp"
#include "graphics/image/payload_codes.hpp"

namespace zarv::graphics {
namespace {

// Format 5, 8-bit compressed: the mode picks the reference split.
codec::Result<Image, ImageError> decode_format5_lz77(Payload payload, const ImageHeader& header, unsigned shift) {
  // The decoder must produce exactly width x height bytes; with the 10-bit header sides that is at
  // most 1023 x 1023 pixels.
  Image image;
  image.width = header.width();
  image.height = header.height();
  // The stream begins at lz77::kStreamStart, after the fixed fields. Shift 4 packs a 12-bit
  // distance with lengths 3 to 18; shift 5 packs an 11-bit distance with lengths 3 to 34.
  ZARV_TRY(pixels, decode_lz77(payload.subspan(lz77::kStreamStart), std::size_t{image.width} * image.height, shift));
  image.pixels = std::move(pixels);
  return image;
}

// The classifier picks the form from the header marks and flags, and its error returns at once
// through ZARV_TRY. The same payload then goes to decode_payload.
codec::Result<Image, ImageError> parse_format(Payload payload, ByteOrder order, std::uint16_t format_version,
                                              bool eight_bit, bool trailing_palette) {
  ZARV_TRY(form, classify_payload(payload, order, format_version, eight_bit));
  return decode_payload(form, payload, order, trailing_palette);
}

}  // namespace

codec::Result<Image, ImageError> decode_payload(PayloadForm form, Payload payload, ByteOrder order,
                                                bool trailing_palette) {
  // The classifier has checked the header and each form's fixed fields.
  const ImageHeader header = *ImageHeader::read(payload, order);
  // Body4 breaks out of the switch, so it and any value not listed reach the 4-bit body decoder
  // below.
  switch (form) {
    case PayloadForm::C4towns:
      return decode_c4towns(payload, header.width(), header.height());
    case PayloadForm::FmTownsU4:
      return decode_fm_towns_u4(payload, header);
    case PayloadForm::Bits4:
      return decode_bits4(payload, header);
    case PayloadForm::Bits8:
      return decode_bits8(payload, header);
    case PayloadForm::Lz77Mode2:
      return decode_format5_lz77(payload, header, 4);
    case PayloadForm::Lz77Mode3:
      return decode_format5_lz77(payload, header, 5);
    case PayloadForm::Body4:
      break;
  }
  // No underlay is passed here, so no run of this body is drawn over another image.
  return decode_4bit_body(payload, header.width(), header.height(), trailing_palette, nullptr);
}

// Format 4 payloads never take the 8-bit path or a trailing palette.
codec::Result<Image, ImageError> parse_format4(Payload payload, ByteOrder order) {
  return parse_format(payload, order, 4, false, false);
}

codec::Result<Image, ImageError> parse_format5(Payload payload, ByteOrder order, bool eight_bit,
                                               bool trailing_palette) {
  return parse_format(payload, order, 5, eight_bit, trailing_palette);
}

}  // namespace zarv::graphics
