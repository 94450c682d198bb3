/*
 * Exports a parsed dungeon as Tiled files and imports a Tiled map back into dungeon bytes. Each
 * dungeon export parses its input first. The tileset, project and object-type outputs do not
 * depend on the dungeon's content and parse it only to refuse input that is not a dungeon.
 * dungeon_tiled_problems reports import failures as a JSON array of strings rather than as an
 * error.
 */
#include "codec/result.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "graphics/image/image.hpp"
#include "json/writer.hpp"

namespace zarv::convert {
namespace {

// Reinterprets the bytes as text without copying, so the view is valid only while `bytes` is.
std::string_view map_text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

codec::Result<TiledMapExport, ConvertError> dungeon_tiled_export(Bytes bytes) {
  ZARV_TRY(dungeon, parse_dungeon(bytes));
  auto exported = dungeon::tiled::export_map(dungeon);
  return TiledMapExport{std::move(exported.map), std::move(exported.note)};
}

Output dungeon_to_tiled_json(Bytes bytes) {
  ZARV_TRY(exported, dungeon_tiled_export(bytes));
  return std::move(exported.map);
}

codec::ByteBuffer tiled_tileset_png() {
  const auto picture = dungeon::tiled::tileset_picture();
  return graphics::encode_rgb_png(picture.rgb, picture.width, picture.height);
}

Output dungeon_tiled_tileset_json(Bytes bytes) {
  // The parsed dungeon is discarded; only a parse failure matters, and it is returned in place of
  // the tileset.
  ZARV_TRY_VOID(parse_dungeon(bytes));
  return dungeon::tiled::tileset_json();
}

Output dungeon_tiled_tileset_png(Bytes bytes) {
  ZARV_TRY_VOID(parse_dungeon(bytes));
  return tiled_tileset_png();
}

Output dungeon_tiled_project_json(Bytes bytes) {
  ZARV_TRY_VOID(parse_dungeon(bytes));
  return dungeon::tiled::project_json();
}

Output dungeon_tiled_object_types_xml(Bytes bytes) {
  ZARV_TRY_VOID(parse_dungeon(bytes));
  return dungeon::tiled::object_types_xml();
}

Output dungeon_from_tiled_json(Bytes text) {
  ZARV_TRY(file, dungeon::tiled::import_map(map_text(text)));
  return std::move(file);
}

Output dungeon_tiled_problems(Bytes text) {
  auto file = dungeon::tiled::import_map(map_text(text));
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  // A successful import leaves the array empty, so an empty array means the map imports without
  // problems.
  if (!file) {
    for (const auto& problem : file.error().problems) w.string_value(problem);
  }
  w.end_array();
  return out;
}

}  // namespace zarv::convert
