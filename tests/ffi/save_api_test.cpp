/*
 * Checks the savegame exports of the C interface: conversion to a full JSON document and back, a
 * summary that leaves out the raw sections, and the exact error texts for bad JSON and bad files.
 * The round trip runs for three save kinds and must give back the input bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffi/buffer_views.hpp"
#include "samples/save_samples.hpp"
#include "zarv/zarv.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SaveApi, ToJsonAndBackGivesTheSameBytes) {
  using zarv::samples::SaveKind;
  for (auto kind : {SaveKind::DosRetail, SaveKind::MacRetail, SaveKind::DosBeta}) {
    const Bytes file = zarv::samples::build_save(zarv::samples::sample_save(kind));
    ZarvBuffer json = zarv_save_to_json(file.data(), file.size());
    ASSERT_EQ(json.error, nullptr) << json.error;
    ZarvBuffer back = zarv_save_from_json(json.data, json.len);
    ASSERT_EQ(back.error, nullptr) << back.error;
    EXPECT_EQ(Bytes(back.data, back.data + back.len), file);

    // The summary is the same document without its Base64 sections, and
    // cannot be turned back into a file.
    ZarvBuffer info = zarv_save_info_json(file.data(), file.size());
    ASSERT_EQ(info.error, nullptr) << info.error;
    const std::string full = buffer_text(json);
    const std::string summary = buffer_text(info);
    // The summary equals the full document cut before its "raw" member and closed again, so "raw"
    // must stay the last member of the full document.
    EXPECT_EQ(summary, full.substr(0, full.find(",\n  \"raw\": {")) + "\n}");
    // The summary lacks what a file needs, so it is refused as the wrong variant.
    ZarvBuffer refused = zarv_save_from_json(info.data, info.len);
    ASSERT_NE(refused.error, nullptr);
    EXPECT_STREQ(refused.error, "wrong SaveDump variant for this operation");
    for (ZarvBuffer b : {json, back, info, refused}) zarv_buffer_free(b);
  }
}

TEST(SaveApi, Errors) {
  Bytes damaged = zarv::samples::build_save(zarv::samples::sample_save(zarv::samples::SaveKind::DosRetail));
  damaged.resize(200);  // the DOS predicate matches; the layout does not fit
  struct Case {
    ZarvBuffer (*convert)(const uint8_t*, size_t);
    Bytes input;
    bool null_input;
    std::string message;
  };
  // Each case names its export, its input and whether a null pointer is passed; an empty vector
  // and null both mean no bytes. In the truncated save, the computed bitstream offset 369, also
  // shown as 0x171, lies past the 200 bytes kept.
  const Case cases[] = {
      {zarv_save_from_json, {0xFF, 0xFE}, false, "input is not valid UTF-8 JSON"},
      {zarv_save_from_json, {}, false, "EOF while parsing a value at line 1 column 0"},
      {zarv_save_from_json, {'{', '}'}, false, "missing field `format` at line 1 column 2"},
      {zarv_save_to_json, Bytes(41, 0), false, "unrecognized savegame: no byte order or variant predicate matched"},
      {zarv_save_info_json, {}, true, "unrecognized savegame: no byte order or variant predicate matched"},
      {zarv_save_to_json, damaged, false,
       "vosave truncated: bitstream_offset 369 >= file_len 200 (file too small for computed raw-section layout) at "
       "0x171"},
  };
  for (const auto& c : cases) {
    ZarvBuffer b = c.convert(c.null_input ? nullptr : c.input.data(), c.input.size());
    EXPECT_EQ(b.data, nullptr);
    ASSERT_NE(b.error, nullptr);
    EXPECT_EQ(std::string(b.error), c.message);
    zarv_buffer_free(b);
  }
}

}  // namespace
