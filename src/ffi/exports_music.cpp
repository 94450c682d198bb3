/*
 * C entry points for music and sound: format detection, HMP to standard MIDI and back, module
 * rendering to WAV, WAV to SND, and module to P41A. Each is wrapped by ffi::guarded, so the output
 * or the error comes back in a single ZarvBuffer.
 */
#include "convert/operations.hpp"
#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

using zarv::ffi::guarded;
using zarv::ffi::input_view;

extern "C" {

ZARV_API ZarvBuffer zarv_music_detect(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_detect(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_music_hmp_to_smf(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_hmp_to_smf(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_music_render_mod_wav(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_render_mod_wav(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_music_render_mod_wav_with(const uint8_t* data, size_t len, double gain_db, double max_seconds,
                                                   uint64_t* clipped_samples) {
  // The count is 0 unless a rendering succeeds.
  if (clipped_samples != nullptr) *clipped_samples = 0;
  // The lambda names convert::Output as its return type, so the unexpected error and the moved WAV
  // buffer both convert to one type.
  return guarded([&]() -> zarv::convert::Output {
    // Gain in decibels and the length cap in seconds are passed on as given. Checking them is left
    // to the conversion.
    auto rendered = zarv::convert::music_render_mod_wav_with(input_view(data, len), {gain_db, max_seconds});
    if (!rendered) return tl::unexpected(std::move(rendered.error()));
    // The clip count is written only after a successful render, so a failure or a thrown fault
    // leaves the zero set above.
    if (clipped_samples != nullptr) *clipped_samples = rendered->report.clipped_samples;
    return std::move(rendered->wav);
  });
}

ZARV_API ZarvBuffer zarv_music_wav_to_snd(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_wav_to_snd(input_view(data, len)); });
}

ZARV_API ZarvBuffer zarv_music_smf_to_hmp(const uint8_t* data, size_t len, uint8_t drop_unsupported) {
  return guarded([&] {
    // Any nonzero byte counts as true, so a C caller may pass 1 or any other flag value.
    return zarv::convert::music_smf_to_hmp(input_view(data, len), {.drop_unsupported = drop_unsupported != 0});
  });
}

ZARV_API ZarvBuffer zarv_music_mod_to_p41a(const uint8_t* data, size_t len) {
  return guarded([&] { return zarv::convert::music_mod_to_p41a(input_view(data, len)); });
}

}  // extern "C"
