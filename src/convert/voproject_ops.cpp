#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/dungeon.hpp"
#include "dungeon/json/voproject.hpp"

namespace zarv::convert {

Output dungeon_voproject_json(Bytes bytes) {
  auto dungeon = parse_dungeon(bytes);
  if (!dungeon) return tl::unexpected(std::move(dungeon.error()));
  auto text = dungeon::dump_dungeon(*dungeon);
  if (!text) return tl::unexpected(ConvertError(std::move(text.error())));
  return std::move(*text);
}

}  // namespace zarv::convert
