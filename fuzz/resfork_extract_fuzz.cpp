#include <cstring>

#include "fuzz_support.hpp"

// Input: the type code (4 bytes, first character first), the id (2 bytes,
// big-endian), then the file holding the fork. An extracted payload is a
// piece of the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t type = static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                        static_cast<uint32_t>(data[2]) << 8 | data[3];
  const auto id = static_cast<int16_t>(data[4] << 8 | data[5]);
  const uint8_t* file = data + 6;
  const size_t file_size = size - 6;
  ZarvBuffer b = zarv_resfork_extract(file, file_size, type, id);
  check_contract(b);
  if (b.error == nullptr) {
    require(b.len + 4 <= file_size, "payload larger than the file around it");
    require(b.len == 0 || memmem(file, file_size, b.data, b.len) != nullptr, "payload not taken from the file");
  }
  zarv_buffer_free(b);
  return 0;
}
