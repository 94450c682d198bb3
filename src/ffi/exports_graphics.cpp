/*
 * C entry points over graphics archives: the header and the item list as JSON, one image decoded
 * to PNG, and one image replaced from a PNG. Each runs under ffi::guarded and returns one buffer
 * for the caller to free.
 */
#include "convert/operations.hpp"
#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

using zarv::ffi::guarded;
using zarv::ffi::input_view;

extern "C" {

ZARV_API ZarvBuffer zarv_graphics_header_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::graphics_header_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_graphics_list_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::graphics_list_json(input_view(data, len)); });
}

// Three class bytes pick the image. No cls3 is passed, so the record kind is left to the
// conversion.
ZARV_API ZarvBuffer zarv_graphics_decode_png(const uint8_t* data, size_t len, uint8_t cls1, uint8_t cls2,
                                             uint8_t cls4) {
  return guarded([&] { return zarv::convert::graphics_decode_png(input_view(data, len), cls1, cls2, cls4); });
}

ZARV_API ZarvBuffer zarv_graphics_replace_png(const uint8_t* data, size_t len, uint8_t cls1, uint8_t cls2, uint8_t cls4,
                                              const uint8_t* png, size_t png_len) {
  return guarded([&] {
    // A null png pointer becomes an empty view, just as the archive input does. The conversion
    // decides what an empty replacement means.
    return zarv::convert::graphics_replace_png(input_view(data, len), cls1, cls2, cls4, input_view(png, png_len));
  });
}

}  // extern "C"
