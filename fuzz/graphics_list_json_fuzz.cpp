// Any input: no crash; a list, when there is one, is one JSON array, and an
// archive that lists has a header that reads.
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer list = zarv_graphics_list_json(data, size);
  check_contract(list);
  if (list.error == nullptr) {
    require(list.len >= 2 && list.data[0] == '[' && list.data[list.len - 1] == ']', "the list is not one JSON array");
    ZarvBuffer header = zarv_graphics_header_json(data, size);
    check_contract(header);
    require(header.error == nullptr, "an archive that lists has a header that does not read");
    zarv_buffer_free(header);
  }
  zarv_buffer_free(list);
  return 0;
}
