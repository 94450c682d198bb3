#pragma once
// A savegame split into its sections: the header, the dungeon's header and
// sections as they stood when the game was saved (carried as opaque bytes;
// only their sizes are computed, from the embedded dungeon header and map
// descriptors), and the gameplay bit stream, whose last byte is kept apart.
//
//   0    42            SaveHeader
//   42   44            dungeon FileHeader
//   86   16 x n_maps   map table
//        2 x columns   obj_link_arrays (columns: every map's width, summed)
//        2 x words     obj_list, then text_data
//                      sixteen per-type record blocks (types 11 to 13 empty)
//        map_data_size map_data
//   B    L - B - 1     bitstream
//   L-1  1             flush_byte
#include <array>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "dungeon/header.hpp"
#include "saves/error.hpp"
#include "saves/gameplay.hpp"
#include "saves/header.hpp"
#include "saves/suppression.hpp"

namespace zarv::saves {

// The shortest savegame: both headers and the flush byte.
inline constexpr std::size_t kMinSaveSize = SaveHeader::kSize + dungeon::FileHeader::kSize + 1;
inline constexpr std::size_t kMapTableOffset = SaveHeader::kSize + dungeon::FileHeader::kSize;

// Bytes per record of each object type in a savegame's record blocks.
std::size_t save_record_size(std::size_t type);

// A savegame's sections as views into its bytes, which must outlive them:
// what SaveFile copies, for readers that only look (the edit check reads
// a file it has just written without copying it).
struct SaveSections {
  std::span<const std::uint8_t> map_table;
  std::span<const std::uint8_t> obj_link_arrays;
  std::span<const std::uint8_t> obj_list;
  std::span<const std::uint8_t> text_data;
  std::array<std::span<const std::uint8_t>, 16> raw_record_arrays;
  std::span<const std::uint8_t> map_data;
  std::span<const std::uint8_t> bitstream;
  dungeon::FileHeader dungeon_state;
  SaveHeader header;
  ByteOrder byte_order = ByteOrder::Little;
  std::uint8_t flush_byte = 0;

  // Splits a whole savegame read in `order`, each section's extent checked
  // against the input; fails as SaveFile::parse does.
  static codec::Result<SaveSections, Error> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
};

struct SaveFile {
  codec::ByteBuffer map_table;
  codec::ByteBuffer obj_link_arrays;
  codec::ByteBuffer obj_list;
  codec::ByteBuffer text_data;
  std::array<codec::ByteBuffer, 16> raw_record_arrays;
  codec::ByteBuffer map_data;
  codec::ByteBuffer bitstream;
  dungeon::FileHeader dungeon_state;
  SaveHeader header;
  ByteOrder byte_order = ByteOrder::Little;
  std::uint8_t flush_byte = 0;

  // Splits a whole savegame read in `order`. Each section's extent is
  // checked against the input before anything is copied.
  static codec::Result<SaveFile, Error> parse(std::span<const std::uint8_t> bytes, ByteOrder order);
  // A savegame owning copies of the sections `view` shows.
  static SaveFile copy_of(const SaveSections& view);
  // The sections as views into this savegame's buffers.
  SaveSections sections() const;

  // All sections in file order, the dungeon header rebuilt from the section
  // lengths (record counts of types 11 to 13, the seed, the party start and
  // the padding from dungeon_state). A length whose count does not fit its
  // header field is a caller's fault (InternalFault): the document import
  // refuses such sections before it writes.
  codec::ByteBuffer to_bytes(ByteOrder order) const;

  // Re-encodes the gameplay sections at the start of the bit stream and
  // splices the old stream's remaining bits in behind them.
  codec::Result<codec::ByteBuffer, SuppressionError> to_bytes_from_gameplay(const GameplaySections& gameplay) const;
};

// What the writer works from: the sections to re-encode, the savegame whose
// other sections are written back, and the two headers it consults.
struct SaveFileFull {
  const GameplaySections& gameplay;
  const SaveFile& save;
  dungeon::FileHeader dungeon_state;
  SaveHeader header;

  // The new bit stream holds the gameplay sections (after the marker 0x7F
  // 0x49 for a beta header) and then the bits of the old bit stream and
  // flush byte from the position where the new sections end; it is exactly
  // as long as the old one. Fails with SourceTooShort when the sections need
  // more bits than the old stream held.
  codec::Result<codec::ByteBuffer, SuppressionError> to_bytes_from_fields() const;
};

}  // namespace zarv::saves
