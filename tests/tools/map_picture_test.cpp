#include "map_picture.hpp"

#include <gtest/gtest.h>

#include <string>

#include "convert/detect_dungeon.hpp"
#include "samples/dungeon_samples.hpp"

namespace zarv::cli {
namespace {

DungeonPlan showcase_plan() {
  const auto file = samples::build_dungeon(samples::showcase_dungeon(samples::Order::Little));
  auto dungeon = convert::parse_dungeon(file);
  EXPECT_TRUE(dungeon) << dungeon.error().message();
  return plan_of(*dungeon);
}

struct Pixel {
  unsigned r, g, b;
  bool operator==(const Pixel&) const = default;
};

Pixel at(const Picture& p, unsigned x, unsigned y) {
  const std::uint8_t* px = &p.rgb[(std::size_t{y} * p.width + x) * 3];
  return {px[0], px[1], px[2]};
}

constexpr Pixel kFloor{206, 199, 178};
constexpr Pixel kStairs{72, 124, 204};
constexpr Pixel kDoor{176, 104, 40};
constexpr Pixel kObject{250, 214, 40};
constexpr Pixel kStart{40, 220, 90};

// The showcase's first map: 8 x 6 squares, stairs at (6, 4), a creature at
// (2, 2), the party at (2, 3) facing east.
TEST(MapPicture, SquaresLieWhereTheirColumnAndRowSay) {
  const DungeonPlan plan = showcase_plan();
  ASSERT_EQ(plan.maps.size(), 3u);
  EXPECT_EQ(plan.start_x, 2u);
  EXPECT_EQ(plan.start_y, 3u);
  EXPECT_EQ(plan.start_dir, 1u);
  const MapGrid& map = plan.maps[0];
  ASSERT_EQ(map.width, 8u);
  ASSERT_EQ(map.height, 6u);

  constexpr unsigned cell = 12;
  const Picture picture = draw_map(map, cell, StartMark{2, 3, 1});
  ASSERT_EQ(picture.width, 8 * cell);
  ASSERT_EQ(picture.height, 6 * cell);
  // Near a cell's corner (clear of the grid line and the object mark), and
  // at its centre.
  auto corner = [&](unsigned x, unsigned y) { return at(picture, x * cell + 2, y * cell + 2); };
  auto centre = [&](unsigned x, unsigned y) { return at(picture, x * cell + cell / 2, y * cell + cell / 2); };
  EXPECT_EQ(corner(6, 4), kStairs);
  EXPECT_EQ(corner(4, 1), kDoor);
  EXPECT_EQ(corner(1, 4), kFloor);
  EXPECT_EQ(centre(4, 1), kObject);
  EXPECT_EQ(centre(2, 2), kObject);
  EXPECT_EQ(centre(3, 3), kFloor);
  // The arrow fills part of the party's square, pointing east: its base
  // spans the left side, the right corners stay floor.
  const unsigned x0 = 2 * cell;
  const unsigned y0 = 3 * cell;
  EXPECT_EQ(at(picture, x0 + 2, y0 + 2), kStart);
  EXPECT_EQ(at(picture, x0 + 2, y0 + cell - 3), kStart);
  EXPECT_EQ(at(picture, x0 + cell - 2, y0 + 2), kFloor);
  EXPECT_EQ(at(picture, x0 + cell - 2, y0 + cell - 2), kFloor);
}

TEST(MapPicture, ArrowPointsTheWayThePartyFaces) {
  MapGrid map;
  map.width = 1;
  map.height = 1;
  map.tiles = {0x20};
  map.has_objects = {false};
  constexpr unsigned cell = 16;
  // Per side (north, east, south, west): a pixel near its middle, and one
  // a quarter of the cell inside. The arrow's base covers the edge pixel of
  // the side behind the party, its tip the inner pixel of the side faced,
  // and neither reaches the edges to the left and right.
  const unsigned edge[4][2] = {{8, 2}, {13, 8}, {8, 13}, {2, 8}};
  const unsigned inner[4][2] = {{8, 4}, {11, 8}, {8, 11}, {4, 8}};
  for (unsigned dir = 0; dir < 4; ++dir) {
    const Picture picture = draw_map(map, cell, StartMark{0, 0, dir});
    auto covered = [&](const unsigned(&p)[2]) { return at(picture, p[0], p[1]) == kStart; };
    EXPECT_TRUE(covered(inner[dir])) << "dir " << dir;
    EXPECT_TRUE(covered(edge[(dir + 2) % 4])) << "dir " << dir;
    EXPECT_FALSE(covered(edge[(dir + 1) % 4])) << "dir " << dir;
    EXPECT_FALSE(covered(edge[(dir + 3) % 4])) << "dir " << dir;
  }
}

TEST(MapPicture, PngHasThePictureSize) {
  MapGrid map;
  map.width = 3;
  map.height = 2;
  map.tiles = {0x00, 0x20, 0x40, 0x60, 0x80, 0xA0};
  map.has_objects = {false, true, false, false, false, false};
  const auto png = encode_png(draw_map(map, 5, std::nullopt));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[19], 15);  // width 3 x 5, big-endian
  EXPECT_EQ(png[23], 10);  // height 2 x 5
}

// Labels number every fifth column above the map and every fifth row to its
// left; the map itself is the unlabelled picture, moved by the margins.
TEST(MapPicture, CoordinateLabelsMarkEveryFifthColumnAndRow) {
  MapGrid map;
  map.width = 12;
  map.height = 11;
  map.tiles.assign(std::size_t{map.width} * map.height, 0x20);
  map.has_objects.assign(map.tiles.size(), false);
  constexpr unsigned cell = 16;
  const Picture plain = draw_map(map, cell, std::nullopt);
  const Picture framed = with_coordinate_labels(plain, map, cell);
  ASSERT_GT(framed.height, plain.height);
  const unsigned top = framed.height - plain.height;
  unsigned left = 0;
  while (left < framed.width && at(framed, left, top + 2) != at(plain, 0, 2)) ++left;
  ASSERT_LT(left, framed.width - plain.width);
  for (unsigned y = 0; y < plain.height; y += 3) {
    for (unsigned x = 0; x < plain.width; x += 3) ASSERT_EQ(at(framed, left + x, top + y), at(plain, x, y));
  }

  constexpr Pixel kMargin{32, 32, 36};
  constexpr Pixel kLabel{232, 232, 232};
  // Any label pixel in the margin above column x, or beside row y.
  auto column_labelled = [&](unsigned x) {
    for (unsigned py = 0; py < top; ++py) {
      for (unsigned px = left + x * cell; px < left + x * cell + cell / 2; ++px)
        if (at(framed, px, py) == kLabel) return true;
    }
    return false;
  };
  auto row_labelled = [&](unsigned y) {
    for (unsigned py = top + y * cell + 2; py < top + (y + 1) * cell - 2; ++py) {
      for (unsigned px = 0; px < left; ++px)
        if (at(framed, px, py) == kLabel) return true;
    }
    return false;
  };
  for (unsigned x = 0; x < map.width; ++x) EXPECT_EQ(column_labelled(x), x % kLabelEvery == 0) << "column " << x;
  for (unsigned y = 0; y < map.height; ++y) EXPECT_EQ(row_labelled(y), y % kLabelEvery == 0) << "row " << y;
  EXPECT_EQ(at(framed, 0, 0), kMargin);
}

}  // namespace
}  // namespace zarv::cli
