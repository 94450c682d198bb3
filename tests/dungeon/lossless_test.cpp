/*
 * Tests the lossless JSON form of a dungeon. DungeonDump::from_dungeon captures a parsed dungeon,
 * to_pretty_json writes it, from_json reads it back and reconstruct rebuilds the file bytes. The
 * tile data block travels as a Base64 string in tile_block_seed. Reconstruct checks the tag,
 * version, body count, block start and body offsets in a fixed order, but writes edited record
 * lists without comparing them to the header counts. lossless_json streams the same text straight
 * from a Dungeon.
 */
#include "dungeon/json/lossless.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dungeon/dungeon.hpp"
#include "dungeon/json/lossless_writer.hpp"
#include "json/record_json.hpp"
#include "samples/dungeon_samples.hpp"

namespace zarv::dungeon {
namespace {

using samples::Order;

ByteOrder to_order(Order o) { return o == Order::Little ? ByteOrder::Little : ByteOrder::Big; }

// EXPECT is used because gtest's ASSERT macros only work in functions returning void.
DungeonDump dump_of(const std::vector<std::uint8_t>& file, ByteOrder order) {
  auto d = Dungeon::parse(file, order);
  EXPECT_TRUE(d) << d.error().message();
  return DungeonDump::from_dungeon(*d);
}

// The full trip: parsed dungeon to dump, dump to text, text back to a dump, dump to file bytes.
codec::ByteBuffer through_json(const std::vector<std::uint8_t>& file, ByteOrder order) {
  const auto text = dump_of(file, order).to_pretty_json();
  auto back = json::from_json<DungeonDump>(text.text());
  EXPECT_TRUE(back) << back.error().message();
  auto bytes = back->reconstruct();
  EXPECT_TRUE(bytes) << bytes.error().message();
  return std::move(*bytes);
}

TEST(LosslessJson, EveryGeneratedDungeonComesBackByteForByte) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    for (Order order : {Order::Little, Order::Big}) {
      // 1 + seed % 9 gives every map count from 1 to 9 across the seeds.
      const unsigned n_maps = 1 + static_cast<unsigned>(seed % 9);
      const auto file = samples::build_dungeon(samples::random_dungeon(seed, order, n_maps, seed % 2 ? 32 : 6, 400));
      EXPECT_EQ(through_json(file, to_order(order)), codec::ByteBuffer(file)) << "seed " << seed;
    }
  }
}

TEST(LosslessJson, ExportWritesTheTextOfTheEditableDocument) {
  // Tile blocks of every length modulo 3 come up, so each Base64 ending is
  // written straight into the output at least once.
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    for (Order order : {Order::Little, Order::Big}) {
      const auto file =
          samples::build_dungeon(samples::random_dungeon(seed, order, static_cast<unsigned>(1 + seed % 5), 12, 200));
      auto d = Dungeon::parse(file, to_order(order));
      ASSERT_TRUE(d) << d.error().message();
      const auto expected = DungeonDump::from_dungeon(*d).to_pretty_json();
      // lossless_json writes its text directly, and it must match the dump's own text character
      // for character.
      EXPECT_EQ(lossless_json(*d).text(), expected.text()) << "seed " << seed;
    }
  }
}

TEST(LosslessJson, DocumentStartsWithTagVersionAndOrder) {
  auto text = dump_of(samples::build_dungeon(samples::showcase_dungeon(Order::Big)), ByteOrder::Big).to_pretty_json();
  const std::string s(text.text());
  // rfind from position 0 can only match at the start, so the document must open with format,
  // schema_version, byte_order and then header.
  EXPECT_EQ(
      s.rfind(
          "{\n  \"format\": \"zarv-dungeon\",\n  \"schema_version\": 1,\n  \"byte_order\": \"Big\",\n  \"header\": {\n",
          0),
      0u);
  EXPECT_NE(s.find("\"tile_block_seed\": \""), std::string::npos);
  EXPECT_EQ(s.back(), '}');
}

TEST(LosslessJson, OneEditedTileChangesOneByte) {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(Order::Little));
  auto dump = dump_of(file, ByteOrder::Little);
  // Flipping the low bit of one tile must change exactly one byte of the rebuilt file and leave
  // its size alone.
  dump.map_bodies[0].tiles[10] ^= 0x01;
  auto bytes = dump.reconstruct();
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), file.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < file.size(); ++i) differing += (*bytes)[i] != file[i];
  EXPECT_EQ(differing, 1u);
}

TEST(LosslessJson, InconsistentEditsConvertWithoutChecks) {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(Order::Little));
  auto dump = dump_of(file, ByteOrder::Little);
  dump.objects.doors.clear();
  auto bytes = dump.reconstruct();
  ASSERT_TRUE(bytes);
  // The header still counts one door, but reconstruct writes only the records present, so the file
  // is 4 bytes shorter.
  EXPECT_EQ(bytes->size(), file.size() - 4);
}

TEST(LosslessJson, ReconstructChecksInOrder) {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(Order::Little));
  const DungeonDump good = dump_of(file, ByteOrder::Little);
  struct Case {
    std::string name;
    void (*edit)(DungeonDump&);
    std::string message;
  };
  // The tag must match exactly, a trailing space included, and the message escapes quotes,
  // backslashes and newlines. A wrong tag is named before a wrong version, and a wrong version
  // shows as the tag followed by v and the version.
  const std::vector<Case> cases = {
      {"trailing space in the tag", [](DungeonDump& d) { d.format = "zarv-dungeon "; },
       "wrong format tag: \"zarv-dungeon \""},
      {"escaped tag", [](DungeonDump& d) { d.format = "a\"b\\\n"; }, "wrong format tag: \"a\\\"b\\\\\\n\""},
      {"format before version",
       [](DungeonDump& d) {
         d.format = "other";
         d.schema_version = 2;
       },
       "wrong format tag: \"other\""},
      {"version", [](DungeonDump& d) { d.schema_version = 2; }, "wrong format tag: \"zarv-dungeon v2\""},
      {"bodies", [](DungeonDump& d) { d.map_bodies.pop_back(); }, "map_bodies: expected 3, got 2"},
      {"seed padding", [](DungeonDump& d) { d.tile_block_seed = "QUJ"; }, "base64 decode: Invalid padding"},
      {"seed line break", [](DungeonDump& d) { d.tile_block_seed = "QU\nJD"; },
       "base64 decode: Invalid symbol 10, offset 2."},
      // The header's 16-bit counts cannot reach the limit; descriptors can.
      {"block start",
       [](DungeonDump& d) {
         // 270000 maps of 32 columns each add 64 bytes of column words per map. That pushes the
         // tile block's start past the 16777216-byte limit.
         Map wide;
         wide.map_size_word = 0x07C0;  // 32 columns: 64 bytes of column words each
         d.maps.assign(270000, wide);
         // Bodies match the map count, so the earlier body-count check passes and the block-start
         // check is reached.
         d.map_bodies.assign(270000, MapBody{});
       },
       "block_start too large: 17280194 exceeds limit 16777216"},
      {"body past the seed",
       [](DungeonDump& d) { d.maps[0].map_offset = static_cast<std::uint16_t>(d.maps[0].map_offset + 6); },
       "map 0 body (offset 40, len 56) exceeds tile block seed (95)"},
  };
  for (const auto& c : cases) {
    // Each case edits its own copy of the good dump.
    DungeonDump d = good;
    c.edit(d);
    auto result = d.reconstruct();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

TEST(LosslessJson, BodyEndingExactlyAtTheSeedEndIsAccepted) {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(Order::Little));
  DungeonDump d = dump_of(file, ByteOrder::Little);
  // Map 0's body starts at 34 and is 56 bytes long, ending at 90 of the 95-byte seed. Moving it by
  // 5 ends it exactly at 95, which is accepted; one more byte ends it at 96, which fails.
  d.maps[0].map_offset = static_cast<std::uint16_t>(d.maps[0].map_offset + 5);  // the 5 trailing bytes
  EXPECT_TRUE(d.reconstruct());
  d.maps[0].map_offset += 1;
  EXPECT_FALSE(d.reconstruct());
}

TEST(LosslessJson, SeedDecodes) {
  DungeonDump d;
  d.format = "zarv-dungeon";
  d.schema_version = 1;
  d.tile_block_seed = "QUJD";
  // A dump with the right tag and version and nothing else still rebuilds: no maps and no records.
  auto bytes = d.reconstruct();
  ASSERT_TRUE(bytes) << bytes.error().message();
  // No maps and no sections: the header and then the seed itself.
  ASSERT_EQ(bytes->size(), 44u + 3);
  EXPECT_EQ(std::string(bytes->text().substr(44)), "ABC");
}

}  // namespace
}  // namespace zarv::dungeon
