/*
 * Checks the Tiled exports: a dungeon file turned into a Tiled map and back must give the same
 * bytes for both byte orders, and the map must show no problems. The tileset, tile image, project
 * and object-type companions must each be non-empty. The error table pins the exact messages,
 * including the "map: " prefix on map-reading errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/dungeon_samples.hpp"
#include "zarv/zarv.h"

namespace {

// Reads exactly len bytes, since an output need not end in a NUL.
std::string text_of(const ZarvBuffer& b) { return {reinterpret_cast<const char*>(b.data), b.len}; }

TEST(TiledApi, MapAndBackGivesTheSameBytes) {
  for (auto order : {zarv::samples::Order::Little, zarv::samples::Order::Big}) {
    const auto file = zarv::samples::build_dungeon(zarv::samples::showcase_dungeon(order));
    ZarvBuffer map = zarv_dungeon_to_tiled_json(file.data(), file.size());
    ASSERT_EQ(map.error, nullptr) << map.error;
    ZarvBuffer problems = zarv_dungeon_tiled_problems(map.data, map.len);
    // An empty JSON array means the checker found nothing to report.
    EXPECT_EQ(text_of(problems), "[]");
    ZarvBuffer back = zarv_dungeon_from_tiled_json(map.data, map.len);
    ASSERT_EQ(back.error, nullptr) << back.error;
    EXPECT_EQ(std::vector<uint8_t>(back.data, back.data + back.len), file);
    for (auto* companion : {zarv_dungeon_tiled_tileset_json, zarv_dungeon_tiled_tileset_png,
                            zarv_dungeon_tiled_project_json, zarv_dungeon_tiled_object_types_xml}) {
      ZarvBuffer out = companion(file.data(), file.size());
      EXPECT_EQ(out.error, nullptr);
      EXPECT_GT(out.len, 0u);
      zarv_buffer_free(out);
    }
    zarv_buffer_free(map);
    zarv_buffer_free(problems);
    zarv_buffer_free(back);
  }
}

TEST(TiledApi, Errors) {
  struct Case {
    ZarvBuffer (*convert)(const uint8_t*, size_t);
    std::string input;
    bool null_input;
    std::string message;
  };
  // Invalid UTF-8 fails before parsing, for the map reader and the problem checker alike. Other
  // map errors carry the "map: " prefix, and "{}" reports two of them joined by "; ".
  const Case cases[] = {
      {zarv_dungeon_from_tiled_json, "\xFF\xFE", false, "input is not valid UTF-8 JSON"},
      {zarv_dungeon_tiled_problems, "\xFF\xFE", false, "input is not valid UTF-8 JSON"},
      {zarv_dungeon_from_tiled_json, "", true, "map: EOF while parsing a value at line 1 column 0"},
      {zarv_dungeon_from_tiled_json, "[]", false, "map: the document is not a JSON object"},
      {zarv_dungeon_from_tiled_json, "{}", false, "map: no \"layers\" array; map: no level (a group layer per level)"},
      {zarv_dungeon_to_tiled_json, "", true, "unrecognized dungeon.dat: no byte order produced a plausible header"},
      {zarv_dungeon_tiled_tileset_png, std::string(43, '\0'), false,
       "unrecognized dungeon.dat: no byte order produced a plausible header"},
  };
  for (const Case& c : cases) {
    // A null case also passes length 0, so it tests a null pointer with no length rather than the
    // length rule.
    const auto* data = c.null_input ? nullptr : reinterpret_cast<const uint8_t*>(c.input.data());
    ZarvBuffer out = c.convert(data, c.null_input ? 0 : c.input.size());
    ASSERT_NE(out.error, nullptr) << c.message;
    EXPECT_EQ(std::string(out.error), c.message);
    EXPECT_EQ(out.data, nullptr);
    zarv_buffer_free(out);
  }
}

}  // namespace
