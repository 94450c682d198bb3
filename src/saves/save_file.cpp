#include "saves/save_file.hpp"

#include <fmt/format.h>

#include <limits>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "dungeon/oid.hpp"

namespace zarv::saves {
namespace {

// A section length turned into the count its header field holds. Lengths
// come from a parsed file (which always fit) or from an import that has
// checked them, so a count that does not fit is a broken invariant.
template <class T>
T header_count(std::size_t count) {
  if (count > std::numeric_limits<T>::max()) throw InternalFault("savegame section too long for its header count");
  return static_cast<T>(count);
}

// The file up to its bit stream (the two headers and every raw section),
// in a buffer reserved for the whole file with a stream of `stream_size`
// bytes and the flush byte.
codec::ByteBuffer file_before_stream(const SaveFile& save, ByteOrder order, std::size_t stream_size) {
  dungeon::FileHeader header = save.dungeon_state;
  header.n_maps = header_count<std::uint8_t>(save.map_table.size() / dungeon::Map::kSize);
  header.obj_list_size = header_count<std::uint16_t>(save.obj_list.size() / 2);
  header.text_data_size = header_count<std::uint16_t>(save.text_data.size() / 2);
  header.map_data_size = header_count<std::uint16_t>(save.map_data.size());
  std::size_t total = kMapTableOffset + save.map_table.size() + save.obj_link_arrays.size() + save.obj_list.size() +
                      save.text_data.size() + save.map_data.size() + stream_size + 1;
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
  out.append(save.map_table.bytes());
  out.append(save.obj_link_arrays.bytes());
  out.append(save.obj_list.bytes());
  out.append(save.text_data.bytes());
  for (const auto& block : save.raw_record_arrays) out.append(block.bytes());
  out.append(save.map_data.bytes());
  return out;
}

codec::ByteBuffer write_file(const SaveFile& save, ByteOrder order, std::span<const std::uint8_t> bitstream,
                             std::uint8_t flush_byte) {
  codec::ByteBuffer out = file_before_stream(save, order, bitstream.size());
  out.append(bitstream);
  out.push_back(flush_byte);
  return out;
}

// The sizes of the raw sections, in file order, as the dungeon header and
// the map table count them.
struct SectionLayout {
  std::uint64_t map_table = 0;
  std::uint64_t obj_link_arrays = 0;
  std::uint64_t obj_list = 0;
  std::uint64_t text_data = 0;
  std::array<std::uint64_t, 16> record_arrays{};
  std::uint64_t map_data = 0;
};

// The columns of all maps in the table, which must lie within the file.
codec::Result<std::uint64_t, Error> map_table_columns(std::span<const std::uint8_t> bytes,
                                                      const dungeon::FileHeader& header, ByteOrder order) {
  const std::size_t table_size = dungeon::Map::kSize * header.n_maps;
  if (bytes.size() < kMapTableOffset + table_size) {
    return tl::unexpected(Error(MapTableTruncated{kMapTableOffset, table_size, bytes.size() - kMapTableOffset}));
  }
  // The table's extent is checked, so every 16-byte entry reads.
  std::uint64_t columns = 0;
  for (std::size_t i = 0; i < header.n_maps; ++i) {
    auto map =
        dungeon::Map::parse(bytes.subspan(kMapTableOffset + dungeon::Map::kSize * i, dungeon::Map::kSize), order);
    if (!map) return tl::unexpected(Error(MapEntryInvalid{i, dungeon::Map::kSize * i, std::move(map.error())}));
    columns += map->width();
  }
  return columns;
}

// The section sizes, checked to leave room for the flush byte at least.
codec::Result<SectionLayout, Error> section_layout(std::span<const std::uint8_t> bytes,
                                                   const dungeon::FileHeader& header, ByteOrder order) {
  ZARV_TRY(columns, map_table_columns(bytes, header, order));
  // Every size is bounded by 16-bit counts, so 64-bit sums cannot overflow.
  SectionLayout layout;
  layout.map_table = dungeon::Map::kSize * header.n_maps;
  layout.obj_link_arrays = 2 * columns;
  layout.obj_list = 2 * std::uint64_t{header.obj_list_size};
  layout.text_data = 2 * std::uint64_t{header.text_data_size};
  std::uint64_t blocks_size = 0;
  for (std::size_t type = 0; type < 16; ++type) {
    layout.record_arrays[type] = std::uint64_t{header.n_records[type]} * save_record_size(type);
    blocks_size += layout.record_arrays[type];
  }
  layout.map_data = header.map_data_size;
  const std::uint64_t bitstream_offset = kMapTableOffset + layout.map_table + layout.obj_link_arrays + layout.obj_list +
                                         layout.text_data + blocks_size + layout.map_data;
  if (bytes.size() < bitstream_offset + 1) {
    return tl::unexpected(Error(SectionsTruncated{bitstream_offset, bytes.size()}));
  }
  return layout;
}

// The sections as the layout places them; the bit stream runs to the flush
// byte, the file's last.
void take_sections(SaveSections& save, std::span<const std::uint8_t> bytes, const SectionLayout& layout) {
  std::size_t at = kMapTableOffset;
  const auto take = [&](std::span<const std::uint8_t>& section, std::uint64_t size) {
    section = bytes.subspan(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
  };
  take(save.map_table, layout.map_table);
  take(save.obj_link_arrays, layout.obj_link_arrays);
  take(save.obj_list, layout.obj_list);
  take(save.text_data, layout.text_data);
  for (std::size_t type = 0; type < 16; ++type) take(save.raw_record_arrays[type], layout.record_arrays[type]);
  take(save.map_data, layout.map_data);
  take(save.bitstream, bytes.size() - 1 - at);
  save.flush_byte = bytes.back();
}

// Every section of `from` put into `to` through `convert` (a copy or a
// view), the headers and the flush byte as they are.
template <class From, class To, class Convert>
void copy_sections(const From& from, To& to, Convert convert) {
  to.map_table = convert(from.map_table);
  to.obj_link_arrays = convert(from.obj_link_arrays);
  to.obj_list = convert(from.obj_list);
  to.text_data = convert(from.text_data);
  for (std::size_t type = 0; type < 16; ++type) to.raw_record_arrays[type] = convert(from.raw_record_arrays[type]);
  to.map_data = convert(from.map_data);
  to.bitstream = convert(from.bitstream);
  to.dungeon_state = from.dungeon_state;
  to.header = from.header;
  to.byte_order = from.byte_order;
  to.flush_byte = from.flush_byte;
}

}  // namespace

std::size_t save_record_size(std::size_t type) {
  // Text, creature and cloud records travel in the bit stream, not here.
  if (type >= 11 && type <= 13) return 0;
  return dungeon::kRecordSizes[type];
}

codec::Result<SaveSections, Error> SaveSections::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  if (bytes.size() < kMinSaveSize) return tl::unexpected(Error(SaveTooShort{kMinSaveSize, bytes.size()}));
  SaveSections save;
  save.byte_order = order;
  ZARV_TRY(header, SaveHeader::parse(bytes, order));
  save.header = header;
  ZARV_TRY(dungeon_header, dungeon::FileHeader::parse(bytes.subspan(SaveHeader::kSize), order));
  save.dungeon_state = dungeon_header;
  ZARV_TRY(layout, section_layout(bytes, save.dungeon_state, order));
  take_sections(save, bytes, layout);
  return save;
}

codec::Result<SaveFile, Error> SaveFile::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  ZARV_TRY(view, SaveSections::parse(bytes, order));
  return copy_of(view);
}

SaveFile SaveFile::copy_of(const SaveSections& view) {
  SaveFile save;
  copy_sections(view, save, [](std::span<const std::uint8_t> section) { return codec::ByteBuffer(section); });
  return save;
}

SaveSections SaveFile::sections() const {
  SaveSections view;
  copy_sections(*this, view, [](const codec::ByteBuffer& section) { return section.bytes(); });
  return view;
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

  // The new stream, flush byte included, is as long as the old one and ends
  // the file, so it is encoded straight behind the rest of the file.
  SuppressionEncoder encoder(file_before_stream(save, save.byte_order, old_stream.size()), old_stream.size() + 1);
  if (beta) {
    encoder.write_bits(kBetaStreamMarker >> 8, 8);
    encoder.write_bits(kBetaStreamMarker & 0xFF, 8);
  }
  ZARV_TRY_VOID(gameplay.encode(encoder, save.byte_order, beta));

  const std::size_t from = encoder.bit_length();
  if (from > rest_bits) return tl::unexpected(SuppressionError(SourceTooShort{from, rest_bits}));
  if (from <= 8 * old_stream.size()) {
    ZARV_TRY_VOID(encoder.splice_remaining_from(old_stream, from));
    encoder.write_bits(save.flush_byte, 8);
  } else {
    ZARV_TRY_VOID(encoder.splice_remaining_from(old_last, from - 8 * old_stream.size()));
  }
  // The splice leaves exactly as many bits as the old stream had: whole bytes.
  return std::move(encoder).finish();
}

}  // namespace zarv::saves
