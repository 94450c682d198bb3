/*
 * C entry points for save files: conversion to and from JSON, an info document as JSON, and a list
 * of the problems in a JSON document. Each runs under ffi::guarded, so the caller always gets back
 * one buffer to free with zarv_buffer_free.
 */
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

using zarv::ffi::guarded;
using zarv::ffi::input_view;

extern "C" {

ZARV_API ZarvBuffer zarv_save_to_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::save_to_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_save_from_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::save_from_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_save_info_json(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::save_info_json(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_save_json_problems(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::save_json_problems(input_view(data, len)); });
}

}  // extern "C"
