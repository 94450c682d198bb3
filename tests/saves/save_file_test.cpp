/*
 * Checks SaveFile::parse and to_bytes. Section sizes follow the dungeon header at offset 42,
 * layout errors are reported in the order the sections are laid out, and the smallest file
 * round-trips. When the file is written, the stored counts are recomputed from the section
 * lengths, except those for types 11 to 13.
 */
#include "saves/save_file.hpp"

#include <gtest/gtest.h>

#include "saves/save_support.hpp"

namespace zarv::saves {
namespace {

using test::Bytes;
using test::put16;
using test::to_vector;

TEST(SaveFileParse, LayoutFailuresInOrder) {
  // bare_save(14) is 100 bytes, but 3 maps need 48 table bytes and only 14 follow offset 86
  // (0x56).
  Bytes three_maps = test::bare_save(14);  // 100 bytes
  three_maps[42 + 4] = 3;
  // bare_save(4) is 90 bytes; 2 object-list words take 4 bytes and place the bitstream at 90,
  // which equals the file length, so the error is at 0x5a.
  Bytes one_short = test::bare_save(4);  // zero maps, 2 object-list words: B = 90
  put16(one_short, 42 + 10, 2, ByteOrder::Little);
  // The first two cases fall short of 87 bytes, the smallest file SmallestFileRoundTrips accepts.
  const struct {
    Bytes file;
    std::string message;
  } cases[] = {
      {Bytes(86, 0), "vosave too short: need at least 87 header bytes, got 86 at 0x0"},
      {Bytes(42, 0), "vosave too short: need at least 87 header bytes, got 42 at 0x0"},
      {three_maps, "vosave truncated in map_table: need 48 bytes, got 14 at 0x56"},
      {one_short,
       "vosave truncated: bitstream_offset 90 >= file_len 90 (file too small for computed raw-section layout) at "
       "0x5a"},
  };
  for (const auto& c : cases) {
    auto save = SaveFile::parse(c.file, ByteOrder::Little);
    ASSERT_FALSE(save) << c.message;
    EXPECT_EQ(save.error().message(), c.message);
  }
}

TEST(SaveFileParse, SmallestFileRoundTrips) {
  Bytes file = test::bare_save();
  // With every section empty, byte 86 is the flush byte.
  file[86] = 0xA7;
  auto save = SaveFile::parse(file, ByteOrder::Little);
  ASSERT_TRUE(save) << save.error().message();
  EXPECT_TRUE(save->map_table.empty());
  EXPECT_TRUE(save->bitstream.empty());
  EXPECT_EQ(save->flush_byte, 0xA7);
  EXPECT_EQ(to_vector(save->to_bytes(ByteOrder::Little)), file);
}

// Two maps 32 and 1 columns wide, one block per record size, counts for the
// three types a savegame does not store, and a sizeable map data block.
TEST(SaveFileParse, SectionSizesFollowTheEmbeddedHeader) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    Bytes header(86, 0);
    put16(header, 0, 1, order);
    header[42 + 4] = 2;
    put16(header, 42 + 2, 300, order);  // map_data_size
    put16(header, 42 + 6, 3, order);    // text words
    put16(header, 42 + 10, 5, order);   // object list words
    for (std::size_t type = 0; type < 16; ++type)
      put16(header, 42 + 12 + 2 * type, static_cast<std::uint16_t>(type + 1), order);
    Bytes table(32, 0);
    // Bits 6 to 10 of 0x07C0 are 31, so 32 columns; for 0xF800 those bits are 0, so 1 column, and
    // bits 11 to 15 are 31.
    put16(table, 8, 0x07C0, order);       // width 32
    put16(table, 16 + 8, 0xF800, order);  // width 1, height 32
    std::size_t blocks = 0;
    for (std::size_t type = 0; type < 16; ++type) blocks += (type + 1) * save_record_size(type);
    // 2*33 bytes of link words for 32+1 columns, 10 for 5 object-list words, 6 for 3 text words,
    // then the record blocks and 300 bytes of map data.
    const std::size_t sections = 2 * 33 + 10 + 6 + blocks + 300;
    Bytes file = header;
    file.insert(file.end(), table.begin(), table.end());
    // Nine bytes beyond the sections: eight bitstream bytes and the flush byte.
    for (std::size_t i = 0; i < sections + 9; ++i) file.push_back(static_cast<std::uint8_t>(i * 13));
    auto save = SaveFile::parse(file, order);
    ASSERT_TRUE(save) << save.error().message();
    EXPECT_EQ(save->obj_link_arrays.size(), 66u);
    EXPECT_EQ(save->obj_list.size(), 10u);
    EXPECT_EQ(save->text_data.size(), 6u);
    EXPECT_EQ(save->raw_record_arrays[4].size(), 5u * 16);
    // Type 12 has a count of 13 but no bytes in the file.
    EXPECT_TRUE(save->raw_record_arrays[12].empty());
    EXPECT_EQ(save->map_data.size(), 300u);
    EXPECT_EQ(save->bitstream.size(), 8u);
    EXPECT_EQ(to_vector(save->to_bytes(order)), file);  // counts of 11 to 13 written back as they were
  }
}

TEST(SaveFileWrite, CountsAreTheSectionLengths) {
  auto save = SaveFile::parse(test::bare_save(), ByteOrder::Little).value();
  // 3 bytes give 3/2 = 1 word in the count, and all three bytes are written.
  save.obj_list = codec::ByteBuffer(Bytes{1, 2, 3});  // an odd length: one word counted, three bytes written
  save.dungeon_state.n_records[11] = 9;
  // Overwritten on writing, since the count is taken from the empty block and becomes 0.
  save.dungeon_state.n_records[0] = 77;  // recomputed from the empty block
  const Bytes out = to_vector(save.to_bytes(ByteOrder::Little));
  // 86 header bytes, 3 object-list bytes and the flush byte.
  ASSERT_EQ(out.size(), 90u);
  EXPECT_EQ(out[42 + 10], 1);
  EXPECT_EQ(out[42 + 12], 0);
  // Offset 42+12+22 holds the type 11 count, which is written as set rather than recomputed.
  EXPECT_EQ(out[42 + 12 + 22], 9);
  // With every other section empty, the object list starts right after the 86 header bytes.
  EXPECT_EQ((Bytes{out[86], out[87], out[88]}), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace zarv::saves
