#include "saves/save_file.hpp"

#include <fmt/format.h>

#include <limits>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "dungeon/oid.hpp"

namespace zarv::saves {
namespace {

codec::RecordError layout_error(std::string message, std::uint64_t position) {
  return codec::RecordError::assertion(std::move(message), position);
}

// A section length turned into the count its header field holds. Lengths
// come from a parsed file (which always fit) or from an import that has
// checked them, so a count that does not fit is a broken invariant.
template <class T>
T header_count(std::size_t count) {
  if (count > std::numeric_limits<T>::max()) throw InternalFault("savegame section too long for its header count");
  return static_cast<T>(count);
}

void append_sections(codec::ByteBuffer& out, const SaveFile& save, std::span<const std::uint8_t> bitstream,
                     std::uint8_t flush_byte) {
  out.append(save.map_table.bytes());
  out.append(save.obj_link_arrays.bytes());
  out.append(save.obj_list.bytes());
  out.append(save.text_data.bytes());
  for (const auto& block : save.raw_record_arrays) out.append(block.bytes());
  out.append(save.map_data.bytes());
  out.append(bitstream);
  out.push_back(flush_byte);
}

codec::ByteBuffer write_file(const SaveFile& save, ByteOrder order, std::span<const std::uint8_t> bitstream,
                             std::uint8_t flush_byte) {
  dungeon::FileHeader header = save.dungeon_state;
  header.n_maps = header_count<std::uint8_t>(save.map_table.size() / dungeon::Map::kSize);
  header.obj_list_size = header_count<std::uint16_t>(save.obj_list.size() / 2);
  header.text_data_size = header_count<std::uint16_t>(save.text_data.size() / 2);
  header.map_data_size = header_count<std::uint16_t>(save.map_data.size());
  std::size_t total = kMapTableOffset + save.map_table.size() + save.obj_link_arrays.size() + save.obj_list.size() +
                      save.text_data.size() + save.map_data.size() + bitstream.size() + 1;
  for (std::size_t type = 0; type < 16; ++type) {
    total += save.raw_record_arrays[type].size();
    if (const std::size_t size = save_record_size(type); size != 0) {
      header.n_records[type] = header_count<std::uint16_t>(save.raw_record_arrays[type].size() / size);
    }
  }
  codec::ByteBuffer out;
  out.reserve(total);
  save.header.write(out, order);
  codec::write_record(out, header, order);
  append_sections(out, save, bitstream, flush_byte);
  return out;
}

}  // namespace

std::size_t save_record_size(std::size_t type) {
  // Text, creature and cloud records travel in the bit stream, not here.
  if (type >= 11 && type <= 13) return 0;
  return dungeon::kRecordSizes[type];
}

codec::Result<SaveFile, Error> SaveFile::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  const std::size_t length = bytes.size();
  if (length < kMinSaveSize) {
    return tl::unexpected(
        layout_error(fmt::format("vosave too short: need at least {} header bytes, got {}", kMinSaveSize, length), 0));
  }
  SaveFile save;
  save.byte_order = order;
  auto header = SaveHeader::parse(bytes, order);
  if (!header) return tl::unexpected(std::move(header.error()));
  save.header = *header;
  auto dungeon_header = dungeon::FileHeader::parse(bytes.subspan(SaveHeader::kSize), order);
  if (!dungeon_header) return tl::unexpected(std::move(dungeon_header.error()));
  save.dungeon_state = *dungeon_header;

  const std::size_t table_size = dungeon::Map::kSize * save.dungeon_state.n_maps;
  if (length < kMapTableOffset + table_size) {
    return tl::unexpected(layout_error(
        fmt::format("vosave truncated in map_table: need {} bytes, got {}", table_size, length - kMapTableOffset),
        kMapTableOffset));
  }
  // The table's extent is checked, so every 16-byte entry reads.
  std::uint64_t columns = 0;
  for (std::size_t i = 0; i < save.dungeon_state.n_maps; ++i) {
    auto map =
        dungeon::Map::parse(bytes.subspan(kMapTableOffset + dungeon::Map::kSize * i, dungeon::Map::kSize), order);
    if (!map) {
      return tl::unexpected(layout_error(
          fmt::format("map_table entry {} failed to parse: {}", i, map.error().message()), dungeon::Map::kSize * i));
    }
    columns += map->width();
  }

  // Every size below is bounded by 16-bit counts, so 64-bit sums cannot overflow.
  const std::uint64_t links_size = 2 * columns;
  const std::uint64_t obj_list_size = 2 * std::uint64_t{save.dungeon_state.obj_list_size};
  const std::uint64_t text_size = 2 * std::uint64_t{save.dungeon_state.text_data_size};
  std::array<std::uint64_t, 16> block_sizes{};
  std::uint64_t blocks_size = 0;
  for (std::size_t type = 0; type < 16; ++type) {
    block_sizes[type] = std::uint64_t{save.dungeon_state.n_records[type]} * save_record_size(type);
    blocks_size += block_sizes[type];
  }
  const std::uint64_t map_data_size = save.dungeon_state.map_data_size;
  const std::uint64_t bitstream_offset =
      kMapTableOffset + table_size + links_size + obj_list_size + text_size + blocks_size + map_data_size;
  if (length < bitstream_offset + 1) {
    return tl::unexpected(layout_error(
        fmt::format("vosave truncated: bitstream_offset {} >= file_len {} (file too small for computed raw-section "
                    "layout)",
                    bitstream_offset, length),
        bitstream_offset));
  }

  std::size_t at = kMapTableOffset;
  const auto take = [&](codec::ByteBuffer& section, std::uint64_t size) {
    section = codec::ByteBuffer(bytes.subspan(at, static_cast<std::size_t>(size)));
    at += static_cast<std::size_t>(size);
  };
  take(save.map_table, table_size);
  take(save.obj_link_arrays, links_size);
  take(save.obj_list, obj_list_size);
  take(save.text_data, text_size);
  for (std::size_t type = 0; type < 16; ++type) take(save.raw_record_arrays[type], block_sizes[type]);
  take(save.map_data, map_data_size);
  take(save.bitstream, length - 1 - at);
  save.flush_byte = bytes[length - 1];
  return save;
}

codec::ByteBuffer SaveFile::to_bytes(ByteOrder order) const {
  return write_file(*this, order, bitstream.bytes(), flush_byte);
}

codec::Result<codec::ByteBuffer, SuppressionError> SaveFile::to_bytes_from_gameplay(
    const GameplaySections& gameplay) const {
  return SaveFileFull{gameplay, *this, dungeon_state, header}.to_bytes_from_fields();
}

codec::Result<codec::ByteBuffer, SuppressionError> SaveFileFull::to_bytes_from_fields() const {
  const bool beta = header.is_beta();
  // The old stream with its flush byte is `rest`; it is spliced from two
  // pieces rather than copied into one.
  const std::span<const std::uint8_t> old_stream = save.bitstream.bytes();
  const std::span<const std::uint8_t> old_last(&save.flush_byte, 1);
  const std::size_t rest_bits = 8 * (old_stream.size() + 1);

  SuppressionEncoder encoder(old_stream.size() + 1);
  if (beta) {
    encoder.write_bits(kBetaStreamMarker >> 8, 8);
    encoder.write_bits(kBetaStreamMarker & 0xFF, 8);
  }
  if (auto r = gameplay.encode(encoder, save.byte_order, beta); !r) return tl::unexpected(std::move(r.error()));

  const std::size_t from = encoder.bit_length();
  if (from > rest_bits) return tl::unexpected(SuppressionError(SourceTooShort{from, rest_bits}));
  if (from <= 8 * old_stream.size()) {
    if (auto r = encoder.splice_remaining_from(old_stream, from); !r) return tl::unexpected(std::move(r.error()));
    encoder.write_bits(save.flush_byte, 8);
  } else if (auto r = encoder.splice_remaining_from(old_last, from - 8 * old_stream.size()); !r) {
    return tl::unexpected(std::move(r.error()));
  }
  // The splice leaves exactly as many bits as the old stream had: whole bytes.
  const codec::ByteBuffer stream = std::move(encoder).finish();
  const auto bytes = stream.bytes();
  return write_file(save, save.byte_order, bytes.first(bytes.size() - 1), bytes.back());
}

}  // namespace zarv::saves
