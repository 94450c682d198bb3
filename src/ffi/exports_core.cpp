/*
 * Library-wide entry points: the version string, the release of any result buffer, and numeric
 * limits looked up by name.
 */
#include <string_view>

#include "codec/limits.hpp"
#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

extern "C" {

ZARV_API const char* zarv_version(void) {
  static const char kVersion[] = ZARV_VERSION;
  return kVersion;
}

ZARV_API void zarv_buffer_free(ZarvBuffer buf) { zarv::ffi::release_buffer(buf); }

ZARV_API double zarv_limit(const char* name) {
  // A null or unknown name gives 0, so 0 also means no such limit.
  if (name == nullptr) return 0;
  const std::string_view wanted = name;
  if (wanted == "max_song_seconds") return zarv::codec::kMaxSongSeconds;
  if (wanted == "max_gain_db") return zarv::codec::kMaxGainDb;
  if (wanted == "output_ratio") return zarv::codec::kOutputRatio;
  if (wanted == "max_image_side") return zarv::codec::kMaxImageSide;
  return 0;
}

}  // extern "C"
