#include <cstring>

#include "fuzz_support.hpp"

namespace {

struct Owned {
  ZarvBuffer b;
  explicit Owned(ZarvBuffer buffer) : b(buffer) { check_contract(b); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { zarv_buffer_free(b); }
  bool ok() const { return b.error == nullptr; }
};

uint32_t u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Input: a 'snd ' resource or a WAV file. As a WAV file: a sound made of it
// reads back. As a sound: the writer is fed the reader's WAV, and the sound
// it makes gives that WAV again (same samples, same rate) whenever the rate
// fits a sound header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const Owned snd(zarv_music_wav_to_snd(data, size));
    if (snd.ok()) {
      const Owned wav(zarv_music_snd_to_wav(snd.b.data, snd.b.len));
      require(wav.ok(), "a sound made of a WAV file does not read");
    }
  }
  const Owned wav(zarv_music_snd_to_wav(data, size));
  if (!wav.ok()) return 0;
  const uint32_t rate = u32le(wav.b.data + 24);
  const Owned snd(zarv_music_wav_to_snd(wav.b.data, wav.b.len));
  require(snd.ok() == (rate >= 1 && rate <= 65535), "the reader's WAV refused at a rate a sound holds, or taken");
  if (!snd.ok()) return 0;
  const Owned again(zarv_music_snd_to_wav(snd.b.data, snd.b.len));
  require(again.ok() && again.b.len == wav.b.len && std::memcmp(again.b.data, wav.b.data, wav.b.len) == 0,
          "a sound written from its WAV does not give that WAV again");
  return 0;
}
