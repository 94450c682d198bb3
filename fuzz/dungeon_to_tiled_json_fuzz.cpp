// Any bytes as a dungeon file: no crash, no partial output; a map without
// an export note converts back to exactly the input, and a map with one
// converts (when it does) to a file whose own map has no note.
#include <cstring>
#include <string_view>

#include "fuzz_support.hpp"

namespace {

bool has_note(const ZarvBuffer& map) {
  const std::string_view text(reinterpret_cast<const char*>(map.data), map.len);
  return text.find("\"exportNote\"") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer map = zarv_dungeon_to_tiled_json(data, size);
  check_contract(map);
  if (map.error == nullptr) {
    ZarvBuffer back = zarv_dungeon_from_tiled_json(map.data, map.len);
    check_contract(back);
    if (!has_note(map)) {
      require(back.error == nullptr && back.len == size && std::memcmp(back.data, data, size) == 0,
              "a consistent dungeon did not come back byte for byte");
    } else if (back.error == nullptr) {
      ZarvBuffer again = zarv_dungeon_to_tiled_json(back.data, back.len);
      check_contract(again);
      require(again.error == nullptr && !has_note(again), "the file written for an inconsistent one is inconsistent");
      zarv_buffer_free(again);
    }
    zarv_buffer_free(back);
  }
  zarv_buffer_free(map);
  return 0;
}
