// Any input: no crash; the summary is produced exactly when the full
// document is, and it is never accepted as a document to rebuild from.
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer info = zarv_save_info_json(data, size);
  check_contract(info);
  ZarvBuffer full = zarv_save_to_json(data, size);
  check_contract(full);
  require((info.error == nullptr) == (full.error == nullptr), "summary and document disagree on the input");
  if (info.error == nullptr) {
    ZarvBuffer refused = zarv_save_from_json(info.data, info.len);
    check_contract(refused);
    require(refused.error != nullptr, "a summary was rebuilt into a savegame");
    zarv_buffer_free(refused);
  }
  zarv_buffer_free(full);
  zarv_buffer_free(info);
  return 0;
}
