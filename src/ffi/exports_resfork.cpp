/*
 * C entry points over resource forks: listing their resources as JSON, and extracting, replacing
 * or removing one resource by type code and id, plus SND to WAV. The 32-bit type code is split
 * into four bytes before each call, and every call runs under ffi::guarded.
 */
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

namespace {

// The first type character is the most significant byte.
zarv::mac::TypeCode type_of(uint32_t type_code) {
  // Shifts work on the value, not on memory, so the split does not depend on the host's byte
  // order. For example, 0x11223344 gives bytes 0x11, 0x22, 0x33, 0x44 in that order.
  return {static_cast<uint8_t>(type_code >> 24), static_cast<uint8_t>(type_code >> 16),
          static_cast<uint8_t>(type_code >> 8), static_cast<uint8_t>(type_code)};
}

}  // namespace

ZARV_API ZarvBuffer zarv_resfork_extract(const uint8_t* data, size_t len, uint32_t type_code, int16_t id) {
  return guarded([&] { return zarv::convert::resfork_extract(input_view(data, len), type_of(type_code), id); });
}

ZARV_API ZarvBuffer zarv_resfork_replace(const uint8_t* data, size_t len, uint32_t type_code, int16_t id,
                                         const uint8_t* payload, size_t payload_len) {
  return guarded([&] {
    // A null payload pointer becomes an empty payload. The type and id name the resource whose
    // bytes are replaced.
    return zarv::convert::resfork_replace(input_view(data, len), type_of(type_code), id,
                                          input_view(payload, payload_len));
  });
}

ZARV_API ZarvBuffer zarv_resfork_remove(const uint8_t* data, size_t len, uint32_t type_code, int16_t id) {
  return guarded([&] { return zarv::convert::resfork_remove(input_view(data, len), type_of(type_code), id); });
}

}  // extern "C"
