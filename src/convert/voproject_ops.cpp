/*
 * Parses dungeon bytes and returns the JSON text of dungeon::dump_dungeon, passing on either
 * step's error.
 */
#include "codec/result.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/dungeon.hpp"
#include "dungeon/json/voproject.hpp"

namespace zarv::convert {

Output dungeon_voproject_json(Bytes bytes) {
  ZARV_TRY(dungeon, parse_dungeon(bytes));
  ZARV_TRY(text, dungeon::dump_dungeon(dungeon));
  return std::move(text);
}

}  // namespace zarv::convert
