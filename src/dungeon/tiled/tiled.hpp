#pragma once
// Dungeons as Tiled maps: one group layer per level (its squares as a tile
// layer painted from a 256-tile tileset, its objects as typed objects with
// every field a named property), and the way back from a map as Tiled saves
// it to the dungeon file. Everything the file derives (the objects flag of
// each square, identifiers, chains, the object list and columns, counts,
// offsets, packed descriptor words) is derived on the way back; an
// untouched map gives back the file it was made from, byte for byte.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "dungeon/dungeon.hpp"

namespace zarv::dungeon::tiled {

// The files beside the map, by the names the map and the project use.
inline constexpr std::string_view kTileset = "dungeon-squares.tsj";
inline constexpr std::string_view kTilesetImage = "dungeon-squares.png";
inline constexpr std::string_view kObjectTypesFile = "dungeon-objecttypes.xml";
// Pixels per square side in the map and the tileset picture.
inline constexpr unsigned kSquarePixels = 32;

// The map document (.tmj). When the dungeon's stored derived data
// disagrees with what its content derives (a file no game tool wrote),
// `note` says where, and the map carries the same text as its
// "exportNote" property; the import then writes the consistent file.
struct MapExport {
  codec::ByteBuffer map;
  std::string note;
};
MapExport export_map(const Dungeon& dungeon);

// The tileset the map names (.tsj): the 256 tile bytes, each tile's type
// named ("wall", "floor", ...) and its flag bits as properties.
codec::ByteBuffer tileset_json();

// The project file (.tiled-project): every object kind as a custom class
// with its members and their defaults; and the object types file it names,
// the same classes in the XML form Tiled 1.8 reads object types from.
codec::ByteBuffer project_json();
codec::ByteBuffer object_types_xml();

// The tileset picture as RGB pixels, 16 tiles a row, tile byte b at column
// b % 16 and row b / 16, each kSquarePixels square.
struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;
};
Picture tileset_picture();

// What a map gives: the dungeon file, or every problem found (one line
// each, naming the level, square or object and field).
struct ImportError {
  std::vector<std::string> problems;
  // The problems joined with "; ".
  std::string message() const;
};
codec::Result<codec::ByteBuffer, ImportError> import_map(std::string_view text);

}  // namespace zarv::dungeon::tiled
