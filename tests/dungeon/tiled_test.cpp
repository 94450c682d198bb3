#include "dungeon/tiled/tiled.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dungeon/dungeon.hpp"
#include "samples/dungeon_samples.hpp"

namespace zarv::dungeon::tiled {
namespace {

using samples::Order;

ByteOrder to_order(Order o) { return o == Order::Little ? ByteOrder::Little : ByteOrder::Big; }

struct RoundTrip {
  std::string note;
  std::vector<std::uint8_t> back;  // empty when the map did not convert back
  std::string problems;
};

RoundTrip round_trip(std::span<const std::uint8_t> file, ByteOrder order) {
  auto d = Dungeon::parse(file, order);
  EXPECT_TRUE(d) << d.error().message();
  if (!d) return {};
  const MapExport exported = export_map(*d);
  auto back = import_map(exported.map.text());
  if (!back) return {exported.note, {}, back.error().message()};
  return {exported.note, {back->begin(), back->end()}, {}};
}

// Untouched, every dungeon whose derived data is consistent comes back
// identical: both byte orders, generated dungeons of 1, 20 and 64 levels,
// bodies out of order with gaps and trailing bytes.
TEST(TiledMap, UntouchedDungeonsComeBackByteForByte) {
  struct Case {
    const char* name;
    samples::SampleDungeon dungeon;
  };
  std::vector<Case> cases = {
      {"showcase little-endian", samples::showcase_dungeon(Order::Little)},
      {"showcase big-endian", samples::showcase_dungeon(Order::Big)},
      {"1 level", samples::random_dungeon(11, Order::Little, 1, 32, 300)},
      {"20 levels", samples::random_dungeon(12, Order::Big, 20, 20, 2000)},
      {"64 levels", samples::random_dungeon(13, Order::Little, 64, 32, 6000)},
  };
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    cases.push_back({"small generated", samples::random_dungeon(seed, seed % 2 ? Order::Big : Order::Little,
                                                                1 + static_cast<unsigned>(seed % 7), 8, 200)});
  }
  for (const auto& c : cases) {
    const auto file = samples::build_dungeon(c.dungeon);
    const RoundTrip r = round_trip(file, to_order(c.dungeon.order));
    EXPECT_EQ(r.note, "") << c.name;
    EXPECT_EQ(r.problems, "") << c.name;
    EXPECT_TRUE(r.back == file) << c.name;
  }
}

// A file no game tool wrote is named so, and what the map converts back to
// is consistent: exported again, it comes back unchanged.
TEST(TiledMap, InconsistentDerivedDataIsNamedAndMadeConsistent) {
  struct Case {
    const char* name;
    void (*damage)(samples::SampleDungeon&);
    const char* section;
  };
  const Case cases[] = {
      {"a square flagged with no object",
       [](samples::SampleDungeon& d) { d.maps[2].tiles[4] |= 0x10, d.maps[2].first_objects = {0xFFFF}; }, "header"},
      {"an object reached twice",
       [](samples::SampleDungeon& d) {
         d.records[13].fields[0] = 0x0000; /* the cloud leads on to the door */
       },
       "object records"},
      {"a chain into a type without records", [](samples::SampleDungeon& d) { d.records[9].fields[0] = 0x3000; },
       "object records"},
  };
  for (const auto& c : cases) {
    auto sample = samples::showcase_dungeon(Order::Little);
    c.damage(sample);
    const auto file = samples::build_dungeon(sample);
    const RoundTrip first = round_trip(file, ByteOrder::Little);
    EXPECT_NE(first.note.find(c.section), std::string::npos) << c.name << ": " << first.note;
    ASSERT_FALSE(first.back.empty()) << c.name << ": " << first.problems;
    const RoundTrip second = round_trip(first.back, ByteOrder::Little);
    EXPECT_EQ(second.note, "") << c.name;
    EXPECT_TRUE(second.back == first.back) << c.name;
  }
}

// The benchmark dungeon's 128 full levels pass the 64 KiB that 16-bit
// offsets address, so its generator lets later bodies overwrite earlier
// ones: the squares it stores no longer match the objects listed for them.
// The export says so, and the import refuses to guess a layout.
TEST(TiledMap, OverlappingBodiesThatDisagreeAreNamed) {
  const auto file = samples::build_dungeon(samples::random_dungeon(2024, Order::Little, 128, 32, 9000, true));
  const RoundTrip r = round_trip(file, ByteOrder::Little);
  EXPECT_NE(r.note, "");
  EXPECT_NE(r.problems.find("past what the file's 16-bit offsets address"), std::string::npos) << r.problems;
}

// Every dungeon of the fuzz corpora that parses: identical when the export
// finds it consistent, else consistent after one trip.
TEST(TiledMap, FuzzCorpusDungeonsRoundTrip) {
  std::size_t tried = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ZARV_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      auto header = FileHeader::parse(file, order);
      if (!header || !header->is_plausible() || !Dungeon::parse(file, order)) continue;
      ++tried;
      const RoundTrip r = round_trip(file, order);
      ASSERT_FALSE(r.back.empty()) << entry.path() << ": " << r.problems;
      if (r.note.empty()) {
        EXPECT_TRUE(r.back == file) << entry.path();
      } else {
        const RoundTrip again = round_trip(r.back, order);
        EXPECT_EQ(again.note, "") << entry.path();
      }
      break;
    }
  }
  EXPECT_GT(tried, 0u);
}

}  // namespace
}  // namespace zarv::dungeon::tiled
