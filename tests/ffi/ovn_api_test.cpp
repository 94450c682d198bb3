/*
 * Exercises the OVN exports of the C interface: a JSON summary of a module's header and hunks, and
 * a one-byte check that a module survives re-serialisation. Inputs come from the sample builders
 * or from a raw big-endian Bytes writer. The take helper turns each buffer into a string, so
 * results and error texts compare directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "samples/bytes.hpp"
#include "samples/ovn_samples.hpp"
#include "zarv/zarv.h"

namespace {

using Raw = std::vector<std::uint8_t>;

// Frees the buffer and returns its text, or "error: ..." for a failure.
std::string take(ZarvBuffer b) {
  // An error record is read as a C string and a success as exactly len bytes, since the output
  // need not end in a NUL.
  std::string out =
      b.error != nullptr ? "error: " + std::string(b.error) : std::string(reinterpret_cast<const char*>(b.data), b.len);
  zarv_buffer_free(b);
  return out;
}

// A module built from the sample code and a 64-byte block of 0x21 bytes; the first test expects
// its checksums to hold.
Raw sample_module() { return zarv::samples::ovn_sample_module(zarv::samples::ovn_sample_code(800), Raw(64, 0x21)); }

TEST(OvnInfoJson, SummarisesSizesAndChecksumVerdict) {
  Raw module = sample_module();
  EXPECT_EQ(take(zarv_ovn_info_json(module.data(), module.size())),
            "{\n  \"n_hunks\": 3,\n  \"bss_and_jump_mem_size\": 74560,\n  \"code_mem_size\": 1600,\n"
            "  \"data_file_size\": 16384,\n  \"checksums_ok\": true\n}");
  module[6] ^= 1;  // unknown_bytes: the header checksum no longer holds
  EXPECT_NE(take(zarv_ovn_info_json(module.data(), module.size())).find("\"checksums_ok\": false"), std::string::npos);
}

TEST(OvnInfoJson, Errors) {
  zarv::samples::Bytes outside(zarv::samples::Order::Big);
  // Magic 0x61 0x60, 16 zero bytes, a count of one, one 12-byte hunk entry (type 0x10, offset 100,
  // length 8) and 72 zero bytes make 104 bytes in all, so the hunk's bytes 100..108 run 4 bytes
  // past the end.
  outside.u8(0x61).u8(0x60).fill(16, 0).u16be(1).u16be(0x10).u16be(0).u32be(100).u32be(8).fill(72, 0);
  struct Case {
    Raw bytes;
    std::string message;
  };
  const Case cases[] = {
      {{}, "error: bad magic: not an OVN structure"},
      {outside.take(), "error: hunk 0: bytes 100..108 outside file of 104 bytes"},
      {zarv::samples::ovn_module({{0x11, Raw(40, 0)}}), "error: no hunk of type 0x0010 in module"},
      {zarv::samples::ovn_module({{0x10, Raw(39, 0)}}), "error: hunk payload too short: need 40 bytes, have 39"},
  };
  for (const auto& c : cases) EXPECT_EQ(take(zarv_ovn_info_json(c.bytes.data(), c.bytes.size())), c.message);
  // A null pointer counts as empty input even with a length of 50, so it fails on the magic just
  // as the empty case does.
  EXPECT_EQ(take(zarv_ovn_info_json(nullptr, 50)), "error: bad magic: not an OVN structure");
  const Raw truncated = {0x61, 0x60, 0x00};
  // Three bytes hold the magic and one byte more; the error text includes a parse backtrace that
  // names the field which ran out.
  const std::string backtrace = take(zarv_ovn_info_json(truncated.data(), truncated.size()));
  EXPECT_NE(backtrace.find("While parsing field 'checksum' in CommonHeader"), std::string::npos) << backtrace;
}

TEST(OvnRoundtripOk, OneByteVerdictOrAnError) {
  const Raw module = sample_module();
  Raw trailing = module;
  trailing.insert(trailing.end(), {1, 2, 3});
  // Two hunks over the same three bytes: written twice, so longer than the input.
  zarv::samples::Bytes shared(zarv::samples::Order::Big);
  // Header: magic, 16 zero bytes and a count of two. The two 12-byte entries bring the payload
  // start to 20 + 24 = 44, and both entries point at the same three bytes there.
  shared.u8(0x61).u8(0x60).fill(16, 0).u16be(2);
  shared.u16be(0x11).u16be(0).u32be(44).u32be(3).u16be(0x12).u16be(0).u32be(44).u32be(3).u8(7).u8(8).u8(9);
  struct Case {
    std::string name;
    Raw bytes;
    int verdict;
  };
  const Case cases[] = {
      {"sample module", module, 1},
      {"header only", zarv::samples::ovn_module({}), 1},
      {"trailing bytes", trailing, 0},
      {"overlapping hunks", shared.take(), 0},
  };
  for (const auto& c : cases) {
    ZarvBuffer b = zarv_ovn_roundtrip_ok(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(b.error, nullptr) << c.name << ": " << b.error;
    ASSERT_EQ(b.len, 1u) << c.name;
    // The verdict is a raw byte, 1 or 0, not text.
    EXPECT_EQ(b.data[0], c.verdict) << c.name;
    zarv_buffer_free(b);
  }
  // The two magic bytes in swapped order are refused as bad magic.
  const Raw foreign = {0x60, 0x61};
  EXPECT_EQ(take(zarv_ovn_roundtrip_ok(foreign.data(), foreign.size())), "error: bad magic: not an OVN structure");
}

}  // namespace
