#include "convert/operations.hpp"
#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

using zarv::ffi::guarded;
using zarv::ffi::input_view;

extern "C" {

ZARV_API ZarvBuffer zarv_music_snd_to_wav(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_snd_to_wav(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_resfork_list_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::resfork_list_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_resfork_extract(const uint8_t* data, size_t len, uint32_t type_code, int16_t id) {
  // The first type character is the most significant byte.
  const zarv::mac::TypeCode type = {static_cast<uint8_t>(type_code >> 24), static_cast<uint8_t>(type_code >> 16),
                                    static_cast<uint8_t>(type_code >> 8), static_cast<uint8_t>(type_code)};
  return guarded([&] { return zarv::convert::resfork_extract(input_view(data, len), type, id); });
}

}  // extern "C"
