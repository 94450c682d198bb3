/*
 * Finds a dungeon file's byte order by trying little-endian, then big-endian. It takes the first
 * order whose header parses, passes its plausibility check and declares sections that fit within
 * the bytes. parse_dungeon then parses the whole file in that order.
 */
#include "convert/detect_dungeon.hpp"

#include "codec/result.hpp"
#include "dungeon/header.hpp"

namespace zarv::convert {
namespace {

bool order_fits(std::span<const std::uint8_t> bytes, codec::ByteOrder order) {
  auto header = dungeon::FileHeader::parse(bytes, order);
  if (!header || !header->is_plausible()) return false;
  // Both sizes are counts of 16-bit words; 64-bit arithmetic cannot overflow.
  const std::uint64_t declared_end = std::uint64_t{dungeon::FileHeader::kSize} + header->map_data_size +
                                     2 * (std::uint64_t{header->text_data_size} + header->obj_list_size);
  // Example: a map data size of 100, 10 text words and 20 object list words need kSize + 100 + 60
  // bytes; a shorter file rejects this order.
  return declared_end <= bytes.size();
}

}  // namespace

codec::Result<codec::ByteOrder, ConvertError> detect_dungeon(std::span<const std::uint8_t> bytes) {
  // Little is tried first, so a file whose header fits both orders reads as little-endian.
  for (codec::ByteOrder order : {codec::ByteOrder::Little, codec::ByteOrder::Big}) {
    if (order_fits(bytes, order)) return order;
  }
  return tl::unexpected(ConvertError(UnrecognizedDungeon{}));
}

codec::Result<dungeon::Dungeon, ConvertError> parse_dungeon(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(order, detect_dungeon(bytes));
  ZARV_TRY(dungeon, dungeon::Dungeon::parse(bytes, order));
  return std::move(dungeon);
}

}  // namespace zarv::convert
