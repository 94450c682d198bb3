// The render export on any input, with the song's length capped so that a
// run stays short: inputs the player expects to play for longer than a few
// seconds are set aside before the export is called (the player's own
// estimate, on the module's ProTracker form).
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!short_enough(data, size)) return 0;
  ZarvBuffer b = zarv_music_render_mod_wav(data, size);
  check_contract(b);
  if (b.error == nullptr) check_wav(b.data, b.len);
  zarv_buffer_free(b);
  return 0;
}
