/*
 * Runs any input through the sound-to-WAV export and, when it succeeds, checks the WAV header
 * against the file's real length.
 */
#include <cstring>

#include "fuzz_support.hpp"

namespace {

uint32_t u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// An 8-bit mono WAV whose sizes agree with its length.
void check_wav(const uint8_t* p, size_t n) {
  require(n >= 44 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVEfmt ", 8) == 0, "bad RIFF header");
  // Format tag 1 (PCM), one channel, block align 1 and 8 bits per sample.
  require(std::memcmp(p + 20, "\x01\x00\x01\x00", 4) == 0 && p[32] == 1 && p[34] == 8, "not 8-bit mono PCM");
  require(u32le(p + 24) == u32le(p + 28), "byte rate differs from the sample rate");
  const uint32_t data_size = u32le(p + 40);
  require(u32le(p + 4) == data_size + 36, "RIFF size does not match the data size");
  // An odd data size is followed by one pad byte, so a data size of 5 needs 44 + 5 + 1 = 50 bytes.
  require(n == 44 + static_cast<size_t>(data_size) + (data_size & 1), "file length does not match the data size");
  require((data_size & 1) == 0 || p[n - 1] == 0, "pad byte not zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer b = zarv_music_snd_to_wav(data, size);
  check_contract(b);
  if (b.error == nullptr) check_wav(b.data, b.len);
  zarv_buffer_free(b);
  return 0;
}
