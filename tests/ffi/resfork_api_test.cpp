/*
 * Tests the resource-fork exports of the C interface: listing as JSON, extraction, replacement and
 * removal by type code and id, and conversion between snd resources and WAV. Forks come from
 * sample builders, either bare or wrapped in AppleDouble or MacBinary. The outcome helper turns
 * every call into one string, either the output text or "error: " plus the message, after freeing
 * the buffer. Round trips check exact bytes: replace then remove restores the input, and snd to
 * WAV and back restores the resource.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffi/buffer_views.hpp"
#include "samples/mac_samples.hpp"
#include "zarv/zarv.h"

namespace {

using zarv::samples::type_code;
using ByteVec = std::vector<uint8_t>;

// Runs an export, frees its buffer and returns the output or "error: ...".
template <class Call>
std::string outcome(Call call) {
  // Taking the call as a callable lets each test run it, read the result and free the buffer in
  // one step.
  ZarvBuffer b = call();
  std::string out = b.error != nullptr ? std::string("error: ") + b.error : buffer_text(b);
  zarv_buffer_free(b);
  return out;
}

ByteVec demo_fork() {
  // Three resources: snd 128 named with a byte 0x8E, snd -1 with no name and no payload, and a
  // type containing a 0xFF byte with an empty name and one payload byte.
  return zarv::samples::resource_fork({{type_code("snd "), 128, "Caf\x8E", {1, 2, 3}},
                                       {type_code("snd "), -1, std::nullopt, {}},
                                       {type_code("TE\xFFT"), 128, "", {9}}});
}

TEST(ResforkApi, ListsEveryResourceInTheForksOrder) {
  const ByteVec fork = demo_fork();
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"type_code\": \"snd \",\n"
      "    \"id\": 128,\n"
      "    \"name\": \"Caf\xEF\xBF\xBD\",\n"  // Mac Roman 0x8E is not UTF-8
      "    \"payload_len\": 3\n"
      "  },\n"
      "  {\n"
      "    \"type_code\": \"snd \",\n"
      "    \"id\": -1,\n"
      "    \"name\": null,\n"
      "    \"payload_len\": 0\n"
      "  },\n"
      "  {\n"
      "    \"type_code\": \"TE\xEF\xBF\xBDT\",\n"
      "    \"id\": 128,\n"
      "    \"name\": \"\",\n"
      "    \"payload_len\": 1\n"
      "  }\n"
      "]";
  // The bare fork and its AppleDouble and MacBinary wrappings must give the same list, so a
  // wrapper is unwrapped before listing.
  for (const ByteVec& input : {fork, zarv::samples::apple_double(fork), zarv::samples::mac_binary("F", {}, fork)})
    EXPECT_EQ(outcome([&] { return zarv_resfork_list_json(input.data(), input.size()); }), expected);

  const ByteVec empty = zarv::samples::resource_fork({});
  // A fork with no resources lists as an empty JSON array with no line breaks.
  EXPECT_EQ(outcome([&] { return zarv_resfork_list_json(empty.data(), empty.size()); }), "[]");
  // A null pointer is empty input, and a fork needs at least 16 bytes.
  EXPECT_EQ(outcome([] { return zarv_resfork_list_json(nullptr, 5); }),
            "error: input ended before 16 bytes were available (got 0)");
}

TEST(ResforkApi, ListsStopWhereReferencesShareOneNameManyTimes) {
  // The longest a name of its own can make each entry.
  std::vector<zarv::samples::ForkResource> resources;
  // 200 resources, each with a 255-byte name of its own: the listing grows with the names, but so
  // does the input, so it stays within the limit.
  for (int16_t id = 0; id < 200; ++id) resources.push_back({type_code("TEXT"), id, std::string(255, '\x01'), {}});
  const ByteVec own_names = zarv::samples::resource_fork(resources);
  const std::string listed = outcome([&] { return zarv_resfork_list_json(own_names.data(), own_names.size()); });
  EXPECT_EQ(listed.rfind("[\n", 0), 0u) << "a name of its own for each lists whole: " << listed.substr(0, 200);

  const ByteVec shared = zarv::samples::shared_name_fork(200);
  ASSERT_LT(shared.size(), 4000u);
  // Here 200 references share one name, so the input stays under 4000 bytes while the listing
  // would repeat that name 200 times. The export stops once the listing passes 64 times the input
  // size.
  const std::string refused = outcome([&] { return zarv_resfork_list_json(shared.data(), shared.size()); });
  const std::string size = std::to_string(shared.size());
  // For example, a 3500-byte input would allow 64 * 3500 = 224000 bytes of listing.
  const std::string limit = std::to_string(64 * shared.size());
  EXPECT_EQ(
      refused.rfind(
          "error: the resource list passes " + limit + " bytes, 64 times the " + size + "-byte input, at resource ", 0),
      0u)
      << refused.substr(0, 200);
  EXPECT_NE(refused.find(" of 200; a fork whose resources have names of their own lists in far less"),
            std::string::npos)
      << refused.substr(0, 200);
}

TEST(ResforkApi, ExtractsByTypeCharactersAndId) {
  const ByteVec adf = zarv::samples::apple_double(demo_fork());
  const auto extract = [&](uint32_t type, int16_t id) {
    return outcome([&] { return zarv_resfork_extract(adf.data(), adf.size(), type, id); });
  };
  // 0x736E6420 holds the characters of "snd " in big-endian order, as extracting resource 128 and
  // getting its payload 1, 2, 3 shows.
  EXPECT_EQ(extract(0x736E6420, 128), "\x01\x02\x03");
  // An existing resource with no payload extracts as empty output, not as an error.
  EXPECT_EQ(extract(0x736E6420, -1), "");
  // Byte-reversed, an id the type lacks, and a type that differs only in
  // case: one fixed text at this boundary (the command says more).
  EXPECT_EQ(extract(0x20646E73, 128), "error: resource not found for the requested (type, id)");
  EXPECT_EQ(extract(0x736E6420, 129), "error: resource not found for the requested (type, id)");
  EXPECT_EQ(extract(0x534E4420, 128), "error: resource not found for the requested (type, id)");
  // Dropping the last byte leaves the AppleDouble resource-fork entry at offset 0x52 (82) reaching
  // past the end.
  const ByteVec cut(adf.begin(), adf.end() - 1);
  EXPECT_EQ(
      outcome([&] { return zarv_resfork_extract(cut.data(), cut.size(), 0x736E6420, 128); }),
      "error: offset 0x52 (apple_double_resource_fork) is outside the " + std::to_string(cut.size()) + "-byte input");
}

TEST(ResforkApi, SndToWav) {
  // The rate 0xFFFFFFFF is the highest possible; the output must be 44 header bytes plus the two
  // sample bytes.
  const ByteVec snd = zarv::samples::snd_resource(0xFFFFFFFF, {0x80, 0x81});
  ZarvBuffer b = zarv_music_snd_to_wav(snd.data(), snd.size());
  ASSERT_EQ(b.error, nullptr) << b.error;
  ASSERT_EQ(b.len, 46u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data), 4), "RIFF");
  // Three bytes are read because 65536 needs 17 bits; the top rate must come out as 65536 Hz
  // rather than wrap to 0.
  EXPECT_EQ(b.data[24] | b.data[25] << 8 | b.data[26] << 16, 65536) << "the fastest rate does not wrap to 0 Hz";
  // The 8-bit samples are copied unchanged.
  EXPECT_EQ(b.data[44], 0x80);
  EXPECT_EQ(b.data[45], 0x81);
  zarv_buffer_free(b);

  EXPECT_EQ(outcome([] { return zarv_music_snd_to_wav(nullptr, 0); }),
            "error: input ended before 6 bytes were available (got 0)");
}

TEST(ResforkApi, ReplaceAddsOrReplacesAndRemoveTakesOut) {
  const ByteVec fork = zarv::samples::apple_double(demo_fork());
  const ByteVec payload = {7, 7};
  const auto replace = [&](const ByteVec& in, uint32_t type, int16_t id, const uint8_t* data, size_t len) {
    ZarvBuffer b = zarv_resfork_replace(in.data(), in.size(), type, id, data, len);
    // On error the lambda returns an empty vector, and the expectation on the error text reports
    // the failure.
    ByteVec out = b.error == nullptr ? ByteVec(b.data, b.data + b.len) : ByteVec();
    std::string error = b.error != nullptr ? b.error : "";
    zarv_buffer_free(b);
    EXPECT_EQ(error, "");
    return out;
  };
  const ByteVec replaced = replace(fork, 0x736E6420, 128, payload.data(), payload.size());
  EXPECT_EQ(outcome([&] { return zarv_resfork_extract(replaced.data(), replaced.size(), 0x736E6420, 128); }),
            "\x07\x07");
  // No payload at all: NULL with a length of 0 is an empty payload.
  const ByteVec added = replace(fork, 0x50494354, 1, nullptr, 0);
  EXPECT_EQ(outcome([&] { return zarv_resfork_extract(added.data(), added.size(), 0x50494354, 1); }), "");
  ZarvBuffer removed = zarv_resfork_remove(added.data(), added.size(), 0x50494354, 1);
  ASSERT_EQ(removed.error, nullptr) << removed.error;
  EXPECT_EQ(ByteVec(removed.data, removed.data + removed.len), fork);
  zarv_buffer_free(removed);

  // Removing a resource that is not there is an error, not a no-op.
  EXPECT_EQ(outcome([&] { return zarv_resfork_remove(fork.data(), fork.size(), 0x50494354, 1); }),
            "error: resource not found for the requested (type, id)");
  EXPECT_EQ(outcome([&] { return zarv_resfork_replace(nullptr, 0, 0x50494354, 1, nullptr, 0); }),
            "error: input ended before 16 bytes were available (got 0)");
}

TEST(ResforkApi, WavToSnd) {
  // A rate with a nonzero low half and three samples must survive snd to WAV to snd byte for byte.
  const ByteVec snd = zarv::samples::snd_resource(0x56EE8BA3, {0x80, 0x81, 0x7F});
  ZarvBuffer wav = zarv_music_snd_to_wav(snd.data(), snd.size());
  ASSERT_EQ(wav.error, nullptr) << wav.error;
  ZarvBuffer back = zarv_music_wav_to_snd(wav.data, wav.len);
  ASSERT_EQ(back.error, nullptr) << back.error;
  EXPECT_EQ(ByteVec(back.data, back.data + back.len), snd);
  zarv_buffer_free(back);
  zarv_buffer_free(wav);
  // With no input, the WAV reader fails on the missing RIFF/WAVE header rather than on length.
  EXPECT_EQ(outcome([] { return zarv_music_wav_to_snd(nullptr, 0); }),
            "error: not a WAV file the sound writer takes: it does not start with a RIFF header of form WAVE");
}

}  // namespace
