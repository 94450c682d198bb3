/*
 * Reads the file header and the map descriptors as fixed-size records, and judges whether a header
 * was read in a plausible byte order.
 */
#include "dungeon/header.hpp"

#include <numeric>

#include "codec/result.hpp"

namespace zarv::dungeon {

codec::Result<FileHeader, codec::RecordError> FileHeader::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  return codec::read_record<FileHeader>(bytes, order);
}

bool FileHeader::is_plausible() const {
  // Summed as uint32_t: 16 counts of at most 65535 total at most 1048560, so the sum cannot
  // overflow.
  const std::uint32_t total_records = std::accumulate(n_records.begin(), n_records.end(), std::uint32_t{0});
  return n_maps >= 1 && n_maps <= 128 && total_records <= 10000;
}

codec::Result<Map, codec::RecordError> Map::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  return codec::read_record<Map>(bytes, order);
}

}  // namespace zarv::dungeon
