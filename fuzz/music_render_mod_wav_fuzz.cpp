// The two render exports on any input. Every input goes through the export
// with settings, its length limit set low: songs the player expects to play
// longer are refused before they play, and songs that outlast the estimate
// are stopped at the limit, so a run stays short whatever the song. Inputs
// the player expects to end within the limit go through the plain export
// too (the player's own estimate, on the module's ProTracker form), and
// where both succeed they give the same file.
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstring>

#include "fuzz_support.hpp"
#include "music/mod_render.hpp"

namespace {

constexpr double kMaxSeconds = 8.0;

bool short_enough(const uint8_t* data, size_t size) {
  auto mod = zarv::music::to_protracker_bytes({data, size});
  if (!mod) return true;  // the export fails before playing anything
  openmpt_module* m = openmpt_module_create_from_memory2(mod->data(), mod->size(), openmpt_log_func_silent, nullptr,
                                                         openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  if (m == nullptr) return true;
  openmpt_module_select_subsong(m, 0);
  const double seconds = openmpt_module_get_duration_seconds(m);
  openmpt_module_destroy(m);
  return std::isfinite(seconds) && seconds <= kMaxSeconds;
}

uint32_t u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A 16-bit stereo PCM file at 44.1 kHz whose size fields match its length.
void check_wav(const uint8_t* p, size_t n) {
  require(n >= 44 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVEfmt ", 8) == 0, "bad RIFF header");
  require(u32le(p + 4) == n - 8 && u32le(p + 40) == n - 44, "size fields do not match the file");
  require(u32le(p + 24) == 44100 && p[22] == 2 && p[34] == 16, "not 16-bit stereo at 44.1 kHz");
  require((n - 44) % 4 == 0, "a frame cut in half");
}

// Bytes of a ZarvBuffer's output, for comparing two of them.
bool same_output(const ZarvBuffer& a, const ZarvBuffer& b) {
  return a.len == b.len && (a.len == 0 || std::memcmp(a.data, b.data, a.len) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t clipped = 1;
  ZarvBuffer limited = zarv_music_render_mod_wav_with(data, size, 0.0, kMaxSeconds, &clipped);
  check_contract(limited);
  if (limited.error == nullptr) {
    check_wav(limited.data, limited.len);
    const size_t frames = (limited.len - 44) / 4;
    require(frames <= static_cast<size_t>(kMaxSeconds * 44100), "rendered past the length limit");
    require(clipped <= 2 * frames, "more clipped samples than samples");
  } else {
    require(clipped == 0, "a failed rendering counted clipped samples");
  }
  if (short_enough(data, size)) {
    ZarvBuffer plain = zarv_music_render_mod_wav(data, size);
    check_contract(plain);
    if (plain.error == nullptr) check_wav(plain.data, plain.len);
    if (plain.error == nullptr && limited.error == nullptr)
      require(same_output(plain, limited), "the exports rendered the same song differently");
    zarv_buffer_free(plain);
  }
  zarv_buffer_free(limited);
  return 0;
}
