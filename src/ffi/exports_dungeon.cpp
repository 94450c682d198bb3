/*
 * C entry points for dungeon conversions. Each wraps one convert operation in ffi::guarded and
 * views the caller's bytes through input_view, where a null pointer is an empty input. Each
 * returns a ZarvBuffer holding either the output or an error message, and the caller frees it with
 * zarv_buffer_free.
 */
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "ffi/result_buffer.hpp"
#include "json/utf8.hpp"
#include "zarv/zarv.h"

using zarv::ffi::guarded;
using zarv::ffi::input_view;

extern "C" {

ZARV_API ZarvBuffer zarv_dungeon_to_json(const uint8_t* data, size_t len) {
  // The guard turns anything thrown by the conversion into the panic message in the buffer, so no
  // exception reaches the C caller.
  return guarded([&] { return zarv::convert::dungeon_to_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_from_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_from_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_voproject_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_voproject_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_json_problems(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_json_problems(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_to_tiled_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_to_tiled_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_tiled_tileset_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_tiled_tileset_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_tiled_tileset_png(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_tiled_tileset_png(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_tiled_project_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_tiled_project_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_dungeon_tiled_object_types_xml(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::dungeon_tiled_object_types_xml(input_view(data, len)); });
}

// The Tiled map import is the one path that checks the text's UTF-8 before the guard runs.
ZARV_API ZarvBuffer zarv_dungeon_from_tiled_json(const uint8_t* data, size_t len) {
  const auto text = input_view(data, len);
  // Malformed text gets the not-UTF-8 message as an ordinary error buffer before any conversion
  // code sees it.
  if (!zarv::json::is_valid_utf8(text)) return zarv::ffi::error_buffer(zarv::convert::kNotUtf8Message);
  return guarded([&] { return zarv::convert::dungeon_from_tiled_json(text); });
}

ZARV_API ZarvBuffer zarv_dungeon_tiled_problems(const uint8_t* data, size_t len) {
  const auto text = input_view(data, len);
  // This is the same check as the import's, so both Tiled map readers answer non-UTF-8 text with
  // the same message.
  if (!zarv::json::is_valid_utf8(text)) return zarv::ffi::error_buffer(zarv::convert::kNotUtf8Message);
  return guarded([&] { return zarv::convert::dungeon_tiled_problems(text); });
}

}  // extern "C"
