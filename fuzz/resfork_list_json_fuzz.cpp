#include <string_view>

#include "fuzz_support.hpp"

// A fork that lists is a JSON array no more than 64 times its size (and
// the closing bracket), and has no resource that cannot be extracted:
// listing and extraction read the same map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer b = zarv_resfork_list_json(data, size);
  check_contract(b);
  if (b.error == nullptr) {
    require(b.len >= 2 && b.data[0] == '[' && b.data[b.len - 1] == ']', "the list is not a JSON array");
    require(b.len <= 64 * size + 2, "the list outgrew its bound");
    ZarvBuffer missing = zarv_resfork_extract(data, size, 0, 0);
    check_contract(missing);
    // Only "not found" may fail once the fork lists.
    require(missing.error == nullptr ||
                std::string_view(missing.error) == std::string_view("resource not found for the requested (type, id)"),
            "a fork that lists fails to open for extraction");
    zarv_buffer_free(missing);
  }
  zarv_buffer_free(b);
  return 0;
}
