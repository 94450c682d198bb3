/*
 * Reads and writes the per-type object records block, and sizes it from the header's counts. Both
 * directions walk ObjectKinds in type-number order through one cursor or buffer, so each kind's
 * records follow the previous kind's with no separator between them.
 */
#include "dungeon/object_tables.hpp"

#include <optional>

#include "codec/result.hpp"

namespace zarv::dungeon {

codec::Result<ObjectTables, codec::RecordError> ObjectTables::parse(std::span<const std::uint8_t> block,
                                                                    const std::array<std::uint16_t, 16>& counts,
                                                                    ByteOrder order) {
  ObjectTables tables;
  codec::ByteCursor cursor(block);
  std::optional<codec::RecordError> failure;
  // The kinds are listed in type-number order, which is the block's order.
  boost::mp11::mp_for_each<ObjectKinds>([&](auto kind) {
    using Kind = decltype(kind);
    // After the first failure the remaining kinds are skipped, so that error is the one returned.
    if (failure) return;
    auto records = codec::read_record_list<typename Kind::Record>(cursor, counts[Kind::type], order);
    if (!records) {
      failure = std::move(records.error());
      return;
    }
    Kind::list(tables) = std::move(*records);
  });
  if (failure) return tl::unexpected(std::move(*failure));
  return tables;
}

void ObjectTables::write(codec::ByteBuffer& out, ByteOrder order) const {
  boost::mp11::mp_for_each<ObjectKinds>([&](auto kind) {
    for (const auto& record : decltype(kind)::list(*this)) codec::write_record(out, record, order);
  });
}

std::size_t per_type_records_size(const FileHeader& header) {
  std::size_t total = 0;
  // Kinds without records have size 0, so their counts add nothing: 3 doors and 2 actuators give
  // 3*4 + 2*8 = 28 bytes.
  for (unsigned type = 0; type < kObjectTypes; ++type)
    total += std::size_t{kRecordSizes[type]} * header.n_records[type];
  return total;
}

}  // namespace zarv::dungeon
