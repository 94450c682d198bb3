/*
 * Parses a whole dungeon file section by section with one cursor, and writes it back. parse reads
 * the header, the map descriptors, the column, object list and text sections, and the per-type
 * records block. It then reads each map body at its offset in the tile data block that fills the
 * rest of the input. The descriptors must come before the columns because that section's length is
 * the sum of the map widths. to_bytes writes the sections in the same order, copies the original
 * tile data block from `raw`, and writes the bodies over it.
 */
#include "dungeon/dungeon.hpp"

#include <fmt/format.h>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "codec/record.hpp"
#include "codec/result.hpp"
#include "codec/words.hpp"

namespace zarv::dungeon {
namespace {

// This sum is the number of words in the columns section; for example, maps 32 and 16 wide give 48
// words, or 96 bytes.
std::size_t total_width(std::span<const Map> maps) {
  std::size_t w = 0;
  for (const Map& m : maps) w += m.width();
  return w;
}

// The next `size` bytes, or the section's error naming the end it would
// have and the file's length.
template <class Truncated>
codec::Result<std::span<const std::uint8_t>, Error> next_section(codec::ByteCursor& cursor, std::size_t size) {
  // Computed before the take so that the error names where the section would have ended.
  const std::size_t end = cursor.position() + size;
  auto section = cursor.take(size);
  if (!section) return tl::unexpected(Error(Truncated{end, section.error().length}));
  return *section;
}

// The map records the header counts, refused whole when the file cannot
// hold them all.
codec::Result<std::vector<Map>, Error> read_maps(codec::ByteCursor& cursor, std::size_t n, ByteOrder order) {
  // Dividing the remaining length avoids multiplying `n` and so cannot overflow. For example, 40
  // bytes left hold only 2 descriptors, so n = 3 is refused.
  if (cursor.remaining() / Map::kSize < n) {
    return tl::unexpected(
        Error(MapsTruncated{n, FileHeader::kSize + Map::kSize * n, cursor.position() + cursor.remaining()}));
  }
  ZARV_TRY(maps, codec::read_record_list<Map>(cursor, n, order));
  return std::move(maps);
}

// The column index, the object list and the text database: word sections
// taken whole before they are read, a short one reported with the end it
// would have.
codec::Result<void, Error> read_word_sections(codec::ByteCursor& cursor, Dungeon& d) {
  // Section sizes are counted in words, so each byte length is doubled.
  ZARV_TRY(columns, next_section<ColumnsTruncated>(cursor, 2 * total_width(d.maps)));
  d.columns = codec::decode_u16_words(columns, d.byte_order);
  ZARV_TRY(object_list, next_section<ObjectListTruncated>(cursor, 2 * std::size_t{d.header.obj_list_size}));
  d.object_list = codec::decode_u16_words(object_list, d.byte_order);
  ZARV_TRY(text, next_section<TextTruncated>(cursor, 2 * std::size_t{d.header.text_data_size}));
  d.text_database = codec::decode_u16_words(text, d.byte_order);
  return {};
}

// Each map's body, read at its offset into the tile data block.
codec::Result<std::vector<MapBody>, Error> read_bodies(std::span<const std::uint8_t> block, std::span<const Map> maps) {
  std::vector<MapBody> bodies;
  bodies.reserve(maps.size());
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const std::size_t offset = maps[i].map_offset;
    // An offset past the block gives an empty slice instead of an out-of-range subspan, so
    // MapBody::parse reports it as BodyTooShort.
    auto slice = offset <= block.size() ? block.subspan(offset) : std::span<const std::uint8_t>{};
    ZARV_TRY(body, MapBody::parse(slice, maps[i], i));
    bodies.push_back(std::move(body));
  }
  return bodies;
}

}  // namespace

std::size_t per_type_records_start(const FileHeader& header, std::span<const Map> maps) {
  // For example, 2 maps with a total width of 48, 100 text words and 20 object-list words give 44
  // + 32 + 96 + 200 + 40 = 412.
  return FileHeader::kSize + Map::kSize * std::size_t{header.n_maps} + 2 * total_width(maps) +
         2 * std::size_t{header.text_data_size} + 2 * std::size_t{header.obj_list_size};
}

std::size_t tile_data_block_start(const FileHeader& header, std::span<const Map> maps) {
  return per_type_records_start(header, maps) + per_type_records_size(header);
}

codec::Result<Dungeon, Error> Dungeon::parse(std::span<const std::uint8_t> bytes, ByteOrder order) {
  Dungeon d;
  d.byte_order = order;
  codec::ByteCursor cursor(bytes);
  ZARV_TRY(header, codec::read_record<FileHeader>(cursor, order));
  d.header = header;
  ZARV_TRY(maps, read_maps(cursor, d.header.n_maps, order));
  d.maps = std::move(maps);
  ZARV_TRY_VOID(read_word_sections(cursor, d));
  ZARV_TRY(records, next_section<RecordsTruncated>(cursor, per_type_records_size(d.header)));
  ZARV_TRY(objects, ObjectTables::parse(records, d.header.n_records, order));
  d.objects = std::move(objects);
  // The tile data block runs from the end of the records block to the end of the input. Body
  // offsets are relative to its start.
  ZARV_TRY(bodies, read_bodies(bytes.subspan(cursor.position()), d.maps));
  d.map_bodies = std::move(bodies);
  // A view of the input, not a copy: to_bytes later reads the tile data block back from it.
  d.raw = bytes;
  return d;
}

codec::ByteBuffer Dungeon::to_bytes() const {
  // The start is recomputed from the current header and descriptors. Editing widths or section
  // sizes therefore moves where the block is taken from in `raw`.
  const std::size_t block_start = tile_data_block_start(header, maps);
  const auto file = raw;
  if (file.size() < block_start) throw InternalFault("dungeon raw bytes shorter than the tile data block start");
  return write_file(header, maps, columns, object_list, text_database, objects, map_bodies, file.subspan(block_start),
                    byte_order);
}

codec::ByteBuffer Dungeon::write_file(const FileHeader& header, std::span<const Map> maps,
                                      std::span<const std::uint16_t> columns, std::span<const Oid> object_list,
                                      std::span<const std::uint16_t> text_database, const ObjectTables& objects,
                                      std::span<const MapBody> map_bodies, std::span<const std::uint8_t> tile_block,
                                      ByteOrder order) {
  codec::ByteBuffer out;
  out.reserve(tile_data_block_start(header, maps) + tile_block.size());
  codec::write_record(out, header, order);
  for (const Map& m : maps) codec::write_record(out, m, order);
  codec::append_u16_words(out, columns, order);
  codec::append_u16_words(out, object_list, order);
  codec::append_u16_words(out, text_database, order);
  objects.write(out, order);

  // Body offsets count from where the written sections actually end in the output.
  const std::size_t block_at = out.size();
  out.append(tile_block);
  // Bodies overwrite their own place in the copied block; later ones win
  // where they overlap.
  const std::size_t n = std::min(map_bodies.size(), maps.size());
  // A descriptor without a body, or a body without a descriptor, is skipped.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t offset = maps[i].map_offset;
    const std::size_t size = map_bodies[i].byte_size();
    // For example, a 1038-byte body at offset 1000 needs a block of at least 2038 bytes.
    if (!codec::fits(tile_block.size(), offset, size)) throw InternalFault("map body outside the tile data block");
    map_bodies[i].write(out.data() + block_at + offset);
  }
  return out;
}

std::optional<Oid> Dungeon::first_object_on_tile(std::size_t map_index, unsigned x, unsigned y) const {
  if (map_index >= maps.size() || map_index >= map_bodies.size()) return std::nullopt;
  const MapBody& body = map_bodies[map_index];
  // The tile count check keeps body.tile in range for a body edited to hold fewer than width x
  // height tiles.
  if (x >= body.width || y >= body.height || body.tiles.size() < std::size_t{body.width} * body.height) {
    return std::nullopt;
  }
  std::size_t base = 0;
  // The map's first column in `columns` follows all earlier maps' columns. With maps 32 and 16
  // wide, column 3 of map 2 is entry 51.
  for (std::size_t i = 0; i < map_index; ++i) base += maps[i].width();
  if (base + x >= columns.size()) return std::nullopt;
  // The column's entry is the object-list index of its first square with objects, and each such
  // square above row y adds one. If rows 0 and 2 have objects and y = 4, the index is the entry
  // plus 2.
  std::size_t index = columns[base + x];
  for (unsigned r = 0; r < y; ++r) {
    if (tile_has_objects(body.tile(x, r))) ++index;
  }
  // The square itself must have objects; otherwise the counted index would belong to a later
  // square.
  if (!tile_has_objects(body.tile(x, y)) || index >= object_list.size()) return std::nullopt;
  return object_list[index];
}

}  // namespace zarv::dungeon
