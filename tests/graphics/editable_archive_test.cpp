// The editable archive: items replaced or appended, and the header and item
// table recomputed on write.
#include "graphics/editable_archive.hpp"

#include <gtest/gtest.h>

#include "graphics/archive.hpp"
#include "graphics/archive_builder.hpp"

namespace zarv::graphics {
namespace {

using codec::ByteOrder;
using testing::ArchiveBuilder;
using testing::ByteVector;

// Builds an archive in the given byte order whose item 1 holds the bytes 1, 2, 3 and whose item 2
// holds 4, 5, as the checks after the edits read them.
ByteVector two_item_archive(ByteOrder order) {
  ArchiveBuilder b;
  b.order = order;
  b.image(1, 1, 0, {1, 2, 3});
  b.palette(1, 0, 0, {4, 5});
  return b.bytes();
}

TEST(EditableArchive, ReplacedAndAppendedItemsMoveTheLaterItemsAndUpdateTheTable) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const ByteVector input = two_item_archive(order);
    auto editable = EditableArchive::read(input);
    ASSERT_TRUE(editable) << editable.error().message();
    // An unedited archive must write back byte for byte, so any difference later comes only from
    // the edits.
    EXPECT_EQ(editable->to_bytes(), codec::ByteBuffer(input));
    ASSERT_TRUE(editable->replace_item(1, codec::ByteBuffer(ByteVector{8})));
    // Taken between the two replacements, so the check below shows that a later replacement does
    // not disturb a view already handed out.
    const auto first = editable->item(1);
    ASSERT_TRUE(editable->replace_item(1, codec::ByteBuffer(ByteVector{9, 9, 9, 9, 9})));
    // A view taken before the item was replaced again still holds its bytes.
    EXPECT_EQ(ByteVector(first.begin(), first.end()), ByteVector{8});
    EXPECT_TRUE(editable->replaced(1));
    EXPECT_FALSE(editable->replaced(2));
    // With items 1 and 2 present, the appended item gets number 3.
    auto appended = editable->append_item(codec::ByteBuffer(ByteVector{7}));
    ASSERT_TRUE(appended);
    EXPECT_EQ(*appended, 3);
    const auto written = editable->to_bytes();

    // The written bytes go through the plain reader, so the recomputed header and item table must
    // stand on their own and keep the input's byte order.
    auto archive = Archive::parse(written.bytes());
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(archive->byte_order(), order);
    EXPECT_EQ(archive->entry_count(), 4);
    EXPECT_EQ(ByteVector(archive->item(1).begin(), archive->item(1).end()), (ByteVector{9, 9, 9, 9, 9}));
    // Item 2 still reads 4, 5 although item 1 before it grew from three bytes to five, which needs
    // the table's later entries to be recomputed.
    EXPECT_EQ(ByteVector(archive->item(2).begin(), archive->item(2).end()), (ByteVector{4, 5}));
    EXPECT_EQ(ByteVector(archive->item(3).begin(), archive->item(3).end()), (ByteVector{7}));
  }
}

TEST(EditableArchive, ItemsAtTheSizeLimitAreTakenAndLargerOnesRefusedByNumber) {
  const ByteVector input = two_item_archive(ByteOrder::Little);
  auto editable = EditableArchive::read(input);
  ASSERT_TRUE(editable);
  // 65535 is the largest value a 16-bit size field holds, so it is accepted and one byte more is
  // refused.
  ASSERT_TRUE(editable->replace_item(2, codec::ByteBuffer(65535)));
  const auto replaced = editable->replace_item(2, codec::ByteBuffer(65536));
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message(), "item 2 is 65536 bytes, more than the 65535 its size field can hold");
  const auto appended = editable->append_item(codec::ByteBuffer(65536));
  ASSERT_FALSE(appended);
  // The refused append names the number the item would have had, 3.
  EXPECT_EQ(appended.error().message(), "item 3 is 65536 bytes, more than the 65535 its size field can hold");
  // The refused bytes changed nothing.
  EXPECT_EQ(editable->item(2).size(), 65535u);
  // The refused append added no item, and the refused replacement left item 2 at the 65535 bytes
  // of the accepted one.
  EXPECT_EQ(editable->item_count(), 3u);
  EXPECT_EQ(Archive::parse(editable->to_bytes().bytes())->item(2).size(), 65535u);
}

TEST(EditableArchive, ParseErrorsAreTheArchiveReadersOwn) {
  // The first two bytes read little-endian give the 0x3412 in the message, which comes unchanged
  // from the archive reader.
  const ByteVector input{0x12, 0x34, 0, 0};
  auto editable = EditableArchive::read(input);
  ASSERT_FALSE(editable);
  EXPECT_EQ(editable.error().message(), "unrecognized graphics.dat signature: 0x3412");
}

}  // namespace
}  // namespace zarv::graphics
