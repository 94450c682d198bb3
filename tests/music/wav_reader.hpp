#pragma once
// Every WAV the music tests write is also handed to an independent reader
// (Python's wave module, run by check_wav.py after the suite). Beside each
// file go the format the reader must report and the sample bytes it must
// read, derived from the test's own samples rather than from the writer.
#include <cstdint>
#include <span>
#include <string>

namespace zarv::test {

struct WavExpectation {
  std::uint32_t rate = 0;
  unsigned channels = 0;
  unsigned bytes_per_sample = 0;
  // The data area as the reader returns it (little-endian for 16-bit).
  std::span<const std::uint8_t> sample_bytes;
};

void keep_wav_for_independent_reader(const std::string& name, std::span<const std::uint8_t> wav,
                                     const WavExpectation& expected);

}  // namespace zarv::test
