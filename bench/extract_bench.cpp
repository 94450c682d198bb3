// Taking every image out of an archive, as `zarv graphics extract` does:
// the archive parsed once and each image decoded from it, beside the way
// the command used to work, one whole export call (parse included) per
// image. The first grows with the image count, the second with its square.
// The anchor copies each image's RGB bytes into a fresh buffer, the least
// any extract does per image. Any image that fails to extract fails the
// benchmark (exit 1).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "bench_main.hpp"
#include "codec/byte_buffer.hpp"
#include "convert/operations.hpp"
#include "samples/graphics_samples.hpp"
#include "zarv/zarv.h"

namespace {

const std::vector<std::uint8_t>& archive_of(std::uint16_t count) {
  static std::map<std::uint16_t, std::vector<std::uint8_t>> archives;
  auto& bytes = archives[count];
  if (bytes.empty()) bytes = zarv::samples::many_images_archive(count);
  return bytes;
}

void ParseOnce(benchmark::State& state) {
  const auto& bytes = archive_of(static_cast<std::uint16_t>(state.range(0)));
  for (auto _ : state) {
    auto archive = zarv::graphics::Archive::parse(bytes);
    if (!archive) {
      state.SkipWithError("archive does not parse");
      return;
    }
    for (const auto& [cls1, cls2, cls4] : zarv::convert::archive_image_keys(*archive)) {
      auto png = zarv::convert::archive_image_png(*archive, cls1, cls2, cls4);
      // A failed image is no image extracted: the figure would be false.
      if (!png) {
        state.SkipWithError(("an image does not extract: " + png.error().detail()).c_str());
        return;
      }
      benchmark::DoNotOptimize(png);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ParseOnce)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The anchor: per image, its 8 x 8 RGB pixels copied into a fresh buffer.
void CopyPixelsPerImage(benchmark::State& state) {
  constexpr std::size_t kImageBytes = 8 * 8 * 3;
  const std::vector<std::uint8_t> source(kImageBytes, 7);
  for (auto _ : state) {
    for (std::int64_t k = 0; k < state.range(0); ++k) {
      zarv::codec::ByteBuffer out;
      std::memcpy(out.prepare(kImageBytes), source.data(), kImageBytes);
      out.commit(kImageBytes);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CopyPixelsPerImage)->Arg(16000)->Unit(benchmark::kMillisecond);

void ParsePerImage(benchmark::State& state) {
  const auto& bytes = archive_of(static_cast<std::uint16_t>(state.range(0)));
  auto archive = zarv::graphics::Archive::parse(bytes);
  const auto keys = zarv::convert::archive_image_keys(*archive);
  for (auto _ : state) {
    for (const auto& [cls1, cls2, cls4] : keys) {
      ZarvBuffer png = zarv_graphics_decode_png(bytes.data(), bytes.size(), cls1, cls2, cls4);
      const bool failed = png.error != nullptr;
      benchmark::DoNotOptimize(png.data);
      zarv_buffer_free(png);
      if (failed) {
        state.SkipWithError("an image does not extract");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ParsePerImage)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed image fails the benchmark's run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
