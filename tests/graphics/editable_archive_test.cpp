// The editable archive: items owned, replaced or appended, and the header
// and item table recomputed on write.
#include "graphics/editable_archive.hpp"

#include <gtest/gtest.h>

#include "graphics/archive.hpp"
#include "graphics/archive_builder.hpp"

namespace zarv::graphics {
namespace {

using codec::ByteOrder;
using testing::ArchiveBuilder;
using testing::ByteVector;

ByteVector two_item_archive(ByteOrder order) {
  ArchiveBuilder b;
  b.order = order;
  b.image(1, 1, 0, {1, 2, 3});
  b.palette(1, 0, 0, {4, 5});
  return b.bytes();
}

TEST(EditableArchive, ReplacedAndAppendedItemsMoveTheLaterItemsAndUpdateTheTable) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    auto editable = EditableArchive::read(two_item_archive(order));
    ASSERT_TRUE(editable) << editable.error().message();
    editable->replace_item(1, codec::ByteBuffer(ByteVector{9, 9, 9, 9, 9}));
    auto appended = editable->append_item(codec::ByteBuffer(ByteVector{7}));
    ASSERT_TRUE(appended);
    EXPECT_EQ(*appended, 3);
    auto written = editable->to_bytes();
    ASSERT_TRUE(written) << written.error().message();

    auto archive = Archive::parse(written->bytes());
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(archive->byte_order(), order);
    EXPECT_EQ(archive->entry_count(), 4);
    EXPECT_EQ(ByteVector(archive->item(1).begin(), archive->item(1).end()), (ByteVector{9, 9, 9, 9, 9}));
    EXPECT_EQ(ByteVector(archive->item(2).begin(), archive->item(2).end()), (ByteVector{4, 5}));
    EXPECT_EQ(ByteVector(archive->item(3).begin(), archive->item(3).end()), (ByteVector{7}));
  }
}

TEST(EditableArchive, ItemsAtTheSizeLimitAreWrittenAndLargerOnesRefusedByNumber) {
  auto editable = EditableArchive::read(two_item_archive(ByteOrder::Little));
  ASSERT_TRUE(editable);
  editable->replace_item(2, codec::ByteBuffer(65535));
  ASSERT_TRUE(editable->to_bytes());
  editable->replace_item(2, codec::ByteBuffer(65536));
  auto written = editable->to_bytes();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "item 2 is 65536 bytes, more than the 65535 its size field can hold");
}

TEST(EditableArchive, ParseErrorsAreTheArchiveReadersOwn) {
  auto editable = EditableArchive::read(ByteVector{0x12, 0x34, 0, 0});
  ASSERT_FALSE(editable);
  EXPECT_EQ(editable.error().message(), "unrecognized graphics.dat signature: 0x3412");
}

}  // namespace
}  // namespace zarv::graphics
