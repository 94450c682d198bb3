#pragma once
// A rendered sample's trip from the player's 16 bits through a float and
// back: s x 2^-15 as a float, then clamped to [-1, 1], multiplied by 32767
// and rounded with halves away from zero, all in single precision. That is
// a fixed map from one 16-bit value to another, so it is kept as a table
// and applied where the samples lie, without the floats ever existing.
#include <array>
#include <cstdint>

namespace zarv::music {

// A float sample as a signed 16-bit value: clamp to [-1, 1], x 32767 in
// single precision, round halves away from zero; NaN gives 0.
std::int16_t float_to_pcm16(float sample);

// Entry s + 32768 is float_to_pcm16(s x 2^-15), for every 16-bit s. Built
// once, on first use.
const std::array<std::int16_t, 65536>& pcm16_float_round_trip();

}  // namespace zarv::music
