// Any input: no crash; and every savegame that converts must come back from
// its own JSON byte for byte. The one allowed difference: a beta savegame
// whose bit stream does not start with the marker 0x7F 0x49 gets it.
#include <cstring>

#include "fuzz_support.hpp"

namespace {

bool is_beta_header(const uint8_t* data, size_t size) {
  return size >= 42 && data[0] == 0 && data[1] == 0 && data[38] == 0x82 && data[39] == 0x9A;
}

// The bytes are equal, or differ only in two neighbours that became the
// beta marker.
bool same_but_marker(const uint8_t* a, const uint8_t* b, size_t size) {
  size_t first = 0;
  while (first < size && a[first] == b[first]) ++first;
  if (first == size) return true;
  if (first + 1 >= size || b[first] != 0x7F || b[first + 1] != 0x49) {
    // The first marker byte may have matched already.
    if (first == 0 || b[first - 1] != 0x7F || b[first] != 0x49) return false;
    return std::memcmp(a + first + 1, b + first + 1, size - first - 1) == 0;
  }
  return std::memcmp(a + first + 2, b + first + 2, size - first - 2) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer json = zarv_save_to_json(data, size);
  check_contract(json);
  if (json.error == nullptr) {
    ZarvBuffer back = zarv_save_from_json(json.data, json.len);
    check_contract(back);
    require(back.error == nullptr, "a converted savegame's JSON did not convert back");
    require(back.len == size, "the round trip changed the length");
    const bool same = std::memcmp(back.data, data, size) == 0;
    require(same || (is_beta_header(data, size) && same_but_marker(data, back.data, size)),
            "the round trip changed the bytes");
    zarv_buffer_free(back);
  }
  zarv_buffer_free(json);
  return 0;
}
