// Which decoder a payload needs, by archive format, header marks and flags.
#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/decoders/header.hpp"
#include "graphics/image/decoders/passthrough.hpp"

namespace zarv::graphics {
namespace {

constexpr std::size_t kHeaderSize = ImageHeader::kSize;

tl::unexpected<ImageError> truncated(std::size_t needed, Payload payload) {
  return tl::unexpected(ImageError(image_error::Truncated{needed, payload.size()}));
}

// Format 5 passthrough: a bit-depth marker after the header picks the form.
codec::Result<Image, ImageError> decode_format5_passthrough(Payload payload, const ImageHeader& header,
                                                            ByteOrder order) {
  constexpr std::size_t kMinimum = 10;
  auto fields = codec::ByteCursor(payload).fixed_at<kMinimum>(0);
  if (!fields) return truncated(kMinimum, payload);
  const auto marker = fields->load<std::uint16_t, 4>(order);
  if (marker == 4) return decode_bits4(payload, header);
  if (marker == 8) return decode_bits8(payload, header);
  return tl::unexpected(ImageError(image_error::PassthroughBitDepth{marker}));
}

// Format 5, 8-bit compressed: byte 6 picks the reference split.
codec::Result<Image, ImageError> decode_format5_lz77(Payload payload, const ImageHeader& header) {
  constexpr std::size_t kStreamStart = 8;
  auto fields = codec::ByteCursor(payload).fixed_at<kStreamStart>(0);
  if (!fields) return truncated(kStreamStart, payload);
  const std::uint8_t mode = fields->byte<6>();
  if (mode != 2 && mode != 3) return tl::unexpected(ImageError(image_error::CompressionMode{mode}));
  Image image;
  image.width = header.width();
  image.height = header.height();
  auto pixels = decode_lz77(payload.subspan(kStreamStart), std::size_t{image.width} * image.height, mode == 2 ? 4 : 5);
  if (!pixels) return tl::unexpected(std::move(pixels.error()));
  image.pixels = std::move(*pixels);
  return image;
}

}  // namespace

codec::Result<Image, ImageError> parse_format4(Payload payload, ByteOrder order) {
  const auto header = ImageHeader::read(payload, order);
  if (!header) return truncated(kHeaderSize, payload);
  if (header->is_passthrough()) {
    constexpr std::size_t kMinimum = 8;
    if (payload.size() < kMinimum) return truncated(kMinimum, payload);
    return decode_fm_towns_u4(payload, *header);
  }
  return decode_c4towns(payload, header->width(), header->height());
}

codec::Result<Image, ImageError> parse_format5(Payload payload, ByteOrder order, bool eight_bit,
                                               bool trailing_palette) {
  const auto header = ImageHeader::read(payload, order);
  if (!header) return truncated(kHeaderSize, payload);
  if (header->is_passthrough()) return decode_format5_passthrough(payload, *header, order);
  if (eight_bit && header->is_eight_bit()) return decode_format5_lz77(payload, *header);
  return decode_4bit_body(payload, header->width(), header->height(), trailing_palette, nullptr);
}

std::string_view payload_form_name(Payload payload, ByteOrder order, std::uint16_t format_version, bool eight_bit) {
  const auto header = ImageHeader::read(payload, order);
  if (!header) return "truncated";
  if (format_version == 4) return header->is_passthrough() ? "FmTownsU4" : "C4towns";
  const codec::ByteCursor fields(payload);
  if (header->is_passthrough()) {
    const auto marker = fields.read_at<std::uint16_t>(4, order);
    if (!marker) return "truncated";
    return *marker == 4 ? "Bits4" : *marker == 8 ? "Bits8" : "passthrough of unknown depth";
  }
  if (eight_bit && header->is_eight_bit()) {
    const auto mode = fields.read_at<std::uint8_t>(6, order);
    if (!mode) return "truncated";
    return *mode == 2 ? "LZ77 mode 2" : *mode == 3 ? "LZ77 mode 3" : "LZ77 of unknown mode";
  }
  return "4-bit body";
}

}  // namespace zarv::graphics
