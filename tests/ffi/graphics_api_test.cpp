/*
 * Tests the graphics exports through the C header on sample archives. It covers listing image
 * records as JSON, decoding a record to an RGB PNG, the error texts for bad archives, records and
 * tuples, and replacing a record's image by a PNG. Records are named by cls1, cls2 and cls4, each
 * passed as uint8_t. one_image_archive builds a minimal archive by hand for the size edge cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/graphics_samples.hpp"
#include "zarv/zarv.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The samples are built once in a function-local static, so returned references stay valid across
// tests. An unknown name throws instead of returning anything.
const zarv::samples::GraphicsSample& sample_named(const std::string& name) {
  static const auto samples = zarv::samples::graphics_samples();
  for (const auto& s : samples) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no sample " + name);
}

// Reads four bytes as a big-endian value, the way PNG stores IHDR width and height. For example,
// 00 00 00 25 gives 37.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// A little-endian format-5 archive: item 1 an image payload, item 2 a
// 16-colour palette; index entries (1, 1, 1, 0) -> 1 and (1, 0, 9, 0) -> 2.
Bytes one_image_archive(const Bytes& payload) {
  // The index is 22 bytes: six head bytes, then two eight-byte entries ending in item numbers 1
  // and 2.
  Bytes index = {0x80, 0x01, 0x00, 0x02, 0x00, 0x00,              //
                 1,    1,    1,    0,    0,    0,    0x00, 0x01,  //
                 1,    0,    9,    0,    0,    0,    0x00, 0x02};
  // Only the low byte of each size is written, so the index and payload must stay under 256 bytes.
  // The 64 matches the 64 bytes appended after the payload.
  Bytes out = {
      0x05, 0x80, 0x03, 0x00, static_cast<uint8_t>(index.size()), 0, 0, 0, static_cast<uint8_t>(payload.size()),
      0,    64,   0};
  for (uint8_t b : index) out.push_back(b);
  for (uint8_t b : payload) out.push_back(b);
  out.resize(out.size() + 64, 0x40);
  return out;
}

// Frees the buffer after copying, so a call can sit inline in an expectation. Errors come back
// prefixed with "error: ".
std::string text_of(ZarvBuffer b) {
  std::string text =
      b.error != nullptr ? std::string("error: ") + b.error : std::string(reinterpret_cast<const char*>(b.data), b.len);
  zarv_buffer_free(b);
  return text;
}

TEST(GraphicsApi, ListsEveryImageRecordWithItsSizeFormAndUnderlay) {
  // The sample's images, each in its own form; the overlay (3, 0, 0) is
  // drawn over the item of (1, 1, 0).
  const auto& sample = sample_named("graphics-v4-le.dat");
  const std::string list = text_of(zarv_graphics_list_json(sample.bytes.data(), sample.bytes.size()));
  // The first record is matched in full, up to the comma showing that more follow.
  ASSERT_EQ(list.rfind("[\n  {\n    \"cls1\": 1,\n    \"cls2\": 1,\n    \"cls4\": 0,\n    \"item\": 2,\n"
                       "    \"width\": 64,\n    \"height\": 48,\n    \"payload\": \"C4towns\",\n"
                       "    \"underlay\": null\n  },",
                       0),
            0u)
      << list;
  std::size_t records = 0;
  // Each record has one cls1 key, so counting its occurrences counts records. The increment moves
  // the search past each hit.
  for (std::size_t at = 0; (at = list.find("\"cls1\"", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, sample.images.size());
  EXPECT_NE(list.find("\"payload\": \"FmTownsU4\""), std::string::npos);
  EXPECT_NE(list.find("\"payload\": \"4-bit body\",\n    \"underlay\": 2\n"), std::string::npos) << list;

  // A payload too short for its header has no size.
  const Bytes archive = one_image_archive({0x01, 0x00});
  EXPECT_EQ(text_of(zarv_graphics_list_json(archive.data(), archive.size())),
            "[\n  {\n    \"cls1\": 1,\n    \"cls2\": 1,\n    \"cls4\": 0,\n    \"item\": 1,\n"
            "    \"width\": null,\n    \"height\": null,\n    \"payload\": \"truncated\",\n"
            "    \"underlay\": null\n  }\n]");
  // A null pointer reads as zero bytes whatever the length, so the four-byte signature read fails
  // first.
  EXPECT_EQ(text_of(zarv_graphics_list_json(nullptr, 5)), "error: input ended before 4 bytes were available (got 0)");
}

TEST(GraphicsApi, DecodesAnImageToAnRgbPng) {
  for (const char* name : {"graphics-v4-le.dat", "graphics-v5-be.dat"}) {
    const auto& sample = sample_named(name);
    const auto& image = sample.images.front();
    ZarvBuffer b =
        zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), image.cls1, image.cls2, image.cls4);
    ASSERT_EQ(b.error, nullptr) << b.error;
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: length, type, 13 data bytes
    // and CRC.
    ASSERT_GE(b.len, 33u);
    const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(Bytes(b.data, b.data + 8), signature);
    EXPECT_EQ(Bytes(b.data + 12, b.data + 16), (Bytes{'I', 'H', 'D', 'R'}));
    EXPECT_EQ(be32(b.data + 16), image.expected.width);
    EXPECT_EQ(be32(b.data + 20), image.expected.height);
    EXPECT_EQ(b.data[24], 8);  // bits per channel
    EXPECT_EQ(b.data[25], 2);  // RGB
    EXPECT_EQ(b.data[28], 0);  // not interlaced
    zarv_buffer_free(b);
  }
}

TEST(GraphicsApi, OnlyTheLowEightBitsOfAClassNumberCount) {
  const auto& sample = sample_named("graphics-v4-be.dat");
  const auto& image = sample.images.front();
  ASSERT_EQ(image.cls1, 1);
  ZarvBuffer direct = zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), 1, image.cls2, image.cls4);
  // The cast keeps the low byte, turning 0x101 into 1, so both calls name the same record and must
  // give identical PNGs.
  const int wide = 0x101;
  ZarvBuffer wrapped = zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), static_cast<uint8_t>(wide),
                                                image.cls2, image.cls4);
  ASSERT_EQ(direct.error, nullptr);
  ASSERT_EQ(wrapped.error, nullptr);
  EXPECT_EQ(Bytes(direct.data, direct.data + direct.len), Bytes(wrapped.data, wrapped.data + wrapped.len));
  zarv_buffer_free(direct);
  zarv_buffer_free(wrapped);
}

TEST(GraphicsApi, Errors) {
  const auto& damaged = sample_named("graphics-damaged-v4-le.dat");
  struct Case {
    const uint8_t* data;
    size_t len;
    uint8_t cls1, cls2, cls4;
    std::string message;
  };
  // 0x12 0x34 read little-endian is the 0x3412 the error reports.
  const Bytes bad_signature = {0x12, 0x34, 0x01, 0x00};
  const Case cases[] = {
      {nullptr, 100, 1, 1, 0, "input ended before 4 bytes were available (got 0)"},
      {bad_signature.data(), bad_signature.size(), 1, 1, 0, "unrecognized graphics.dat signature: 0x3412"},
      {damaged.bytes.data(), damaged.bytes.size(), 1, 2, 0,
       "graphics image decode failed: FM-Towns C4towns unknown opcode 0xe (only 0x0..0x9, 0xA..0xD, 0xF are "
       "defined)"},
      {damaged.bytes.data(), damaged.bytes.size(), 1, 3, 0,
       "graphics image decode failed: Y-mark = -32 passthrough size mismatch (FmTownsU4): width=8 height=8 "
       "payload_len=135"},
      {damaged.bytes.data(), damaged.bytes.size(), 1, 4, 0,
       "graphics image decode failed: overlay dimensions (24, 24) don't match underlay (16, 16); overlays must "
       "composite over a same-size base"},
      // Listed by the image list but naming an item the archive lacks, and
      // not listed at all: one fixed text at this boundary.
      {damaged.bytes.data(), damaged.bytes.size(), 1, 5, 0,
       "no image record for the requested (cls1, cls2, cls4) tuple"},
      {damaged.bytes.data(), damaged.bytes.size(), 200, 0, 0,
       "no image record for the requested (cls1, cls2, cls4) tuple"},
  };
  for (const auto& c : cases) {
    ZarvBuffer b = zarv_graphics_decode_png(c.data, c.len, c.cls1, c.cls2, c.cls4);
    // On failure data is null and len is zero, so the error alone carries the outcome. The buffer
    // is still freed.
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.len, 0u);
    ASSERT_NE(b.error, nullptr);
    EXPECT_EQ(std::string(b.error), c.message);
    zarv_buffer_free(b);
  }
}

// The guard turns the internal fault for an empty image into a generic panic text instead of the
// fault's own text.
TEST(GraphicsApi, AnEmptyImageIsReportedByTheGuard) {
  // Width 0, height 4: it decodes (to nothing) but PNG cannot hold it.
  for (const Bytes& header : {Bytes{0x00, 0x00, 0x04, 0x00}, Bytes{0x04, 0x00, 0x00, 0x00}}) {
    const Bytes archive = one_image_archive(header);
    ZarvBuffer b = zarv_graphics_decode_png(archive.data(), archive.size(), 1, 1, 0);
    ASSERT_NE(b.error, nullptr);
    EXPECT_STREQ(b.error, "panic: internal error while processing input");
    zarv_buffer_free(b);
  }
  // The same archive with a 1 x 1 image works.
  const Bytes archive = one_image_archive({0x01, 0x00, 0x01, 0x00});
  ZarvBuffer b = zarv_graphics_decode_png(archive.data(), archive.size(), 1, 1, 0);
  EXPECT_EQ(b.error, nullptr);
  zarv_buffer_free(b);
}

// A replaced image through the C header: the exported PNG gives back the
// archive unchanged; a repainted one (here the image of another record of
// the same size and palette) is what the new archive draws.
TEST(GraphicsApi, ReplacesAnImageByAPng) {
  const auto& sample = sample_named("graphics-v4-be.dat");
  const Bytes& archive = sample.bytes;
  auto decode = [](const Bytes& bytes, uint8_t cls1, uint8_t cls2, uint8_t cls4) {
    ZarvBuffer b = zarv_graphics_decode_png(bytes.data(), bytes.size(), cls1, cls2, cls4);
    Bytes png(b.data, b.data + b.len);
    zarv_buffer_free(b);
    return png;
  };
  // (1, 2, 0) and (1, 2, 1) share size and palette, so the second's PNG can replace the first.
  const Bytes own = decode(archive, 1, 2, 0);
  const Bytes other = decode(archive, 1, 2, 1);  // stripes, same 37 x 23 and palette (1, 2, 0xFE)
  ASSERT_FALSE(own.empty());
  ASSERT_NE(own, other);

  ZarvBuffer same = zarv_graphics_replace_png(archive.data(), archive.size(), 1, 2, 0, own.data(), own.size());
  ASSERT_EQ(same.error, nullptr) << same.error;
  // Re-encoding the record's own PNG must reproduce the archive byte for byte.
  EXPECT_EQ(Bytes(same.data, same.data + same.len), archive);
  zarv_buffer_free(same);

  ZarvBuffer replaced = zarv_graphics_replace_png(archive.data(), archive.size(), 1, 2, 0, other.data(), other.size());
  ASSERT_EQ(replaced.error, nullptr) << replaced.error;
  const Bytes written(replaced.data, replaced.data + replaced.len);
  zarv_buffer_free(replaced);
  EXPECT_EQ(decode(written, 1, 2, 0), other);
  // The untouched record (1, 1, 0) must decode as before, showing the replacement changes only its
  // target.
  EXPECT_EQ(decode(written, 1, 1, 0), decode(archive, 1, 1, 0));

  struct Case {
    const uint8_t* png;
    size_t png_len;
    uint8_t cls1;
    std::string message;
  };
  // A null PNG and one missing its last 20 bytes both fail to decode. The messages are compared as
  // prefixes because the decoder's detail follows.
  const Case refusals[] = {
      {nullptr, 0, 1, "PNG does not decode: "},
      {own.data(), own.size() - 20, 1, "PNG does not decode: "},
      {own.data(), own.size(), 99, "no image record for the requested (cls1, cls2, cls4) tuple"},
  };
  for (const auto& c : refusals) {
    ZarvBuffer b = zarv_graphics_replace_png(archive.data(), archive.size(), c.cls1, 2, 0, c.png, c.png_len);
    EXPECT_EQ(b.data, nullptr);
    ASSERT_NE(b.error, nullptr);
    EXPECT_EQ(std::string(b.error).rfind(c.message, 0), 0u) << b.error;
    zarv_buffer_free(b);
  }
}

}  // namespace
