/*
 * Converts float samples to signed 16-bit values, and keeps each 16-bit value's trip through a
 * float and back in a table, built once, that the renderer applies to every sample it writes.
 */
#include "music/pcm16_table.hpp"

#include <algorithm>
#include <cmath>

namespace zarv::music {

std::int16_t float_to_pcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  // Within [-32767, 32767] after the clamp, so the conversion cannot wrap.
  return static_cast<std::int16_t>(std::round(scaled));
}

namespace {

// Entry s + 32768 puts s = -32768 at 0. Because the scale is 32767 but the step is 2^-15, the ends
// move: -32768 maps to -32767, and 32767 maps to 32766.
std::array<std::int16_t, 65536> build_round_trip() {
  std::array<std::int16_t, 65536> table{};
  for (int s = -32768; s <= 32767; ++s)
    table[static_cast<std::size_t>(s + 32768)] = float_to_pcm16(static_cast<float>(s) * 0x1p-15f);
  return table;
}

}  // namespace

const std::array<std::int16_t, 65536>& pcm16_float_round_trip() {
  static const std::array<std::int16_t, 65536> table = build_round_trip();
  return table;
}

}  // namespace zarv::music
