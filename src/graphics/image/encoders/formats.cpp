// Which encoder a form needs, and what a re-encoded payload keeps of the
// payload it replaces.
#include <algorithm>

#include "graphics/image/encoders/encode_support.hpp"
#include "graphics/image/encoders/encoders.hpp"

namespace zarv::graphics {

// A payload shorter than the header yields all-zero marks and skipped bytes.
PayloadKeep PayloadKeep::of(std::span<const std::uint8_t> payload, codec::ByteOrder order, PayloadForm form) {
  PayloadKeep keep;
  const auto header = ImageHeader::read(payload, order);
  if (!header) return keep;
  // Only the top six bits are kept; the sides come from the new image.
  keep.x_mark_bits = header->word0 & ImageHeader::kMarkBits;
  keep.y_mark_bits = header->word1 & ImageHeader::kMarkBits;
  // Where each form's uninterpreted fixed-field bytes sit.
  std::size_t from = 0;
  if (form == PayloadForm::FmTownsU4) from = 4;
  if (form == PayloadForm::Bits4 || form == PayloadForm::Bits8) from = 6;
  if (form == PayloadForm::Lz77Mode2 || form == PayloadForm::Lz77Mode3) from = 4;
  // Forms with from still 0 (C4towns, Body4) keep no skipped bytes. A payload too short for all
  // four, for example a Bits4 payload under 10 bytes, leaves them zero.
  if (from != 0 && payload.size() >= from + keep.skipped.size()) {
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(from), keep.skipped.size(), keep.skipped.begin());
  }
  return keep;
}

// This mirrors decode_payload. LZ77 modes 2 and 3 become shifts 4 and 5 inside
// encode_lz77_payload.
codec::ByteBuffer encode_payload(PayloadForm form, const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                 bool trailing_palette, const Image* underlay) {
  switch (form) {
    case PayloadForm::C4towns:
      return encode_c4towns(image, order, keep);
    case PayloadForm::FmTownsU4:
      return encode_fm_towns_u4(image, order, keep);
    case PayloadForm::Bits4:
      return encode_bits4(image, order, keep);
    case PayloadForm::Bits8:
      return encode_bits8(image, order, keep);
    case PayloadForm::Lz77Mode2:
      return encode_lz77_payload(image, order, keep, 2);
    case PayloadForm::Lz77Mode3:
      return encode_lz77_payload(image, order, keep, 3);
    case PayloadForm::Body4:
      break;
  }
  // Only the Body4 form uses trailing_palette and underlay.
  return encode_4bit_body(image, order, keep, trailing_palette, underlay);
}

}  // namespace zarv::graphics
