// Any text: no crash, no partial output, and a savegame rebuilt from a
// document that reads back rebuilds exactly from its own document; the
// edit check of the text fails as the conversion does, or lists problems.
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_from_json(data, size, zarv_save_from_json, zarv_save_to_json, zarv_save_json_problems,
                  "a savegame's own document did not convert back");
  return 0;
}
