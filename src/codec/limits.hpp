#pragma once
// The library's limits, typed, from their one definition in the public
// header; every caller (the exports, the command, the atlas) reads these.
#include <cstdint>

#include "zarv/limits.h"

namespace zarv::codec {

// The longest song rendered when the caller names no other limit, in seconds.
inline constexpr double kMaxSongSeconds = ZARV_MAX_SONG_SECONDS;
// A rendering's gain runs from -kMaxGainDb to kMaxGainDb decibels.
inline constexpr double kMaxGainDb = ZARV_MAX_GAIN_DB;
// A many-file conversion writes at most this many times its input.
inline constexpr unsigned kOutputRatio = ZARV_OUTPUT_RATIO;
// The largest image side, in pixels.
inline constexpr std::uint32_t kMaxImageSide = ZARV_MAX_IMAGE_SIDE;

}  // namespace zarv::codec
