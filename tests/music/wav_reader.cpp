/*
 * Keeps a WAV file for a separate check. Next to name.wav it writes the expected raw sample bytes
 * as name.pcm and a one-line name.format with the rate, channels and bytes per sample, in
 * ZARV_WAV_CHECK_DIR, which is created if absent.
 */
#include "music/wav_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarv::test {
namespace {

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checking the stream after the write makes a failed open or short write fail the test.
  ASSERT_TRUE(out) << "cannot write " << path;
}

}  // namespace

void keep_wav_for_independent_reader(const std::string& name, std::span<const std::uint8_t> wav,
                                     const WavExpectation& expected) {
  const std::filesystem::path dir = ZARV_WAV_CHECK_DIR;
  std::filesystem::create_directories(dir);
  write_file(dir / (name + ".wav"), wav);
  write_file(dir / (name + ".pcm"), expected.sample_bytes);
  std::ofstream format(dir / (name + ".format"), std::ios::trunc);
  format << expected.rate << ' ' << expected.channels << ' ' << expected.bytes_per_sample << '\n';
  ASSERT_TRUE(format) << "cannot keep the format of " << name << " in " << dir;
}

}  // namespace zarv::test
