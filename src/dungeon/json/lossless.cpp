/*
 * Turns a parsed dungeon into the lossless document and turns the document back into file bytes.
 * from_dungeon copies each parsed section and Base64-encodes the tile data block as the seed.
 * reconstruct checks only what rebuilding needs, decodes the seed, and passes everything to
 * Dungeon::write_file. Failures come back as a JsonError, whose message picks its text by visiting
 * the alternative that failed.
 */
#include "dungeon/json/lossless.hpp"

#include <fmt/format.h>

#include "codec/result.hpp"
#include "dungeon/json/lossless_writer.hpp"
#include "json/reader_messages.hpp"
#include "json/record_json.hpp"

namespace zarv::dungeon {
namespace {

// There is one overload per JsonError alternative, because std::visit needs every alternative
// covered, so a new alternative needs its text here.
struct DungeonJsonErrorText {
  std::string operator()(const Base64Failed& e) const { return "base64 decode: " + e.error.message(); }
  std::string operator()(const FormatTag& e) const { return "wrong format tag: " + json::messages::quoted(e.tag); }
  std::string operator()(const LengthMismatch& e) const {
    return fmt::format("{}: expected {}, got {}", e.name, e.expected, e.got);
  }
  std::string operator()(const TooLarge& e) const {
    return fmt::format("{} too large: {} exceeds limit {}", e.name, e.value, e.limit);
  }
  std::string operator()(const BodyExceedsSeed& e) const {
    return fmt::format("map {} body (offset {}, len {}) exceeds tile block seed ({})", e.index, e.map_offset, e.length,
                       e.seed_length);
  }
};

}  // namespace

std::string JsonError::message() const { return std::visit(DungeonJsonErrorText{}, value_); }

DungeonDump DungeonDump::from_dungeon(const Dungeon& dungeon) {
  DungeonDump dump;
  dump.format = std::string(kDumpFormat);
  dump.schema_version = kDumpSchemaVersion;
  dump.byte_order = dungeon.byte_order;
  dump.header = dungeon.header;
  dump.maps = dungeon.maps;
  dump.columns = dungeon.columns;
  dump.object_list = dungeon.object_list;
  dump.text_database = dungeon.text_database;
  dump.objects = dungeon.objects;
  dump.map_bodies = dungeon.map_bodies;
  // tile_data_block clamps the block's start to the raw file size, so a file that ends before the
  // block gives an empty seed.
  dump.tile_block_seed = json::base64_encode(tile_data_block(dungeon));
  return dump;
}

codec::ByteBuffer DungeonDump::to_pretty_json() const { return json::to_pretty_json(*this); }

codec::Result<codec::ByteBuffer, JsonError> DungeonDump::reconstruct() const {
  // A version mismatch is reported as a single tag that carries both values, for example
  // "zarv-dungeon v2".
  if (format != kDumpFormat) return tl::unexpected(JsonError(FormatTag{format}));
  if (schema_version != kDumpSchemaVersion) {
    return tl::unexpected(JsonError(FormatTag{fmt::format("{} v{}", format, schema_version)}));
  }
  // Each descriptor needs its own body, so three maps with two bodies fail as expected 3, got 2.
  if (maps.size() != map_bodies.size()) {
    return tl::unexpected(JsonError(LengthMismatch{"map_bodies", maps.size(), map_bodies.size()}));
  }
  auto seed = json::base64_decode(tile_block_seed);
  if (!seed) return tl::unexpected(JsonError(Base64Failed{std::move(seed.error())}));

  const std::size_t block_start = tile_data_block_start(header, maps);
  if (block_start > kMaxBlockStart) {
    return tl::unexpected(JsonError(TooLarge{"block_start", block_start, kMaxBlockStart}));
  }
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const std::size_t length = map_bodies[i].byte_size();
    // Every body must lie inside the seed at its descriptor's offset, so a 100-byte body at offset
    // 950 of a 1000-byte seed is refused.
    if (!codec::fits(seed->size(), maps[i].map_offset, length)) {
      return tl::unexpected(JsonError(BodyExceedsSeed{i, maps[i].map_offset, length, seed->size()}));
    }
  }

  // The seed is the tile data block itself; the bodies are written over it.
  return Dungeon::write_file(header, maps, columns, object_list, text_database, objects, map_bodies, seed->bytes(),
                             byte_order);
}

}  // namespace zarv::dungeon
