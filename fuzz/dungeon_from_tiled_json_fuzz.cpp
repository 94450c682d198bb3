// Any text as a Tiled map: no crash, no partial output; the problem list
// is empty exactly when the map converts; and a file the map converts to
// is consistent: its own map converts back to exactly it.
#include <cstring>
#include <string_view>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer file = zarv_dungeon_from_tiled_json(data, size);
  check_contract(file);
  ZarvBuffer listed = zarv_dungeon_tiled_problems(data, size);
  check_contract(listed);
  if (listed.error != nullptr) {
    require(file.error != nullptr && std::strcmp(listed.error, file.error) == 0,
            "the problem list failed otherwise than the conversion");
  } else {
    const bool none = listed.len == 2 && std::memcmp(listed.data, "[]", 2) == 0;
    require(none == (file.error == nullptr), "the problem list disagrees with the conversion");
  }
  zarv_buffer_free(listed);
  if (file.error == nullptr) {
    ZarvBuffer map = zarv_dungeon_to_tiled_json(file.data, file.len);
    check_contract(map);
    if (map.error == nullptr) {
      const std::string_view text(reinterpret_cast<const char*>(map.data), map.len);
      require(text.find("\"exportNote\"") == std::string_view::npos, "a file the import wrote is not consistent");
      ZarvBuffer again = zarv_dungeon_from_tiled_json(map.data, map.len);
      check_contract(again);
      require(again.error == nullptr && again.len == file.len && std::memcmp(again.data, file.data, file.len) == 0,
              "a written file's own map did not convert back to it");
      zarv_buffer_free(again);
    }
    zarv_buffer_free(map);
  }
  zarv_buffer_free(file);
  return 0;
}
