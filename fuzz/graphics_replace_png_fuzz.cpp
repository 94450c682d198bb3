// zarv_graphics_replace_png on any archive and PNG. Input: the three class
// numbers, the archive's length (4 bytes, big-endian), the archive, then
// the PNG. A replaced archive must parse, and draw the image as the PNG
// shows it: exporting the image again and replacing with that PNG gives the
// same archive back.
#include <cstring>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint8_t cls1 = data[0], cls2 = data[1], cls4 = data[2];
  const size_t archive_len = size_t{data[3]} << 24 | size_t{data[4]} << 16 | size_t{data[5]} << 8 | data[6];
  if (archive_len > size - 7) return 0;
  const uint8_t* archive = data + 7;
  const uint8_t* png = archive + archive_len;
  const size_t png_len = size - 7 - archive_len;
  ZarvBuffer replaced = zarv_graphics_replace_png(archive, archive_len, cls1, cls2, cls4, png, png_len);
  check_contract(replaced);
  if (replaced.error == nullptr) {
    ZarvBuffer again_png = zarv_graphics_decode_png(replaced.data, replaced.len, cls1, cls2, cls4);
    check_contract(again_png);
    require(again_png.error == nullptr, "the replaced image does not decode");
    ZarvBuffer again =
        zarv_graphics_replace_png(replaced.data, replaced.len, cls1, cls2, cls4, again_png.data, again_png.len);
    check_contract(again);
    require(again.error == nullptr, "the replaced image's own PNG is refused");
    require(again.len == replaced.len && std::memcmp(again.data, replaced.data, again.len) == 0,
            "the image's own PNG changed the archive");
    zarv_buffer_free(again);
    zarv_buffer_free(again_png);
  }
  zarv_buffer_free(replaced);
  return 0;
}
