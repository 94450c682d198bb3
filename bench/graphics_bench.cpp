// Graphics: decode + PNG per image for every payload form on the largest
// images (1023 x 1023), in images per second; the decoders alone in MB/s of
// pixels beside memcpy of the same number of bytes; and our PNG step (palette
// mapping + encoding) beside libspng encoding the finished RGB buffer
// directly, so that the overhead of our own code shows as a ratio. The
// encoders, beside the decoders: MB/s of pixels encoded, per form, from
// the decoded picture (BM_Encode next to BM_Decode).
//
// Archive items other than the index are at most 65535 bytes long, so the
// large uncompressed forms cannot live in an archive: the payloads are
// decoded directly, as decode_image does once it has found the item. The
// whole export is measured on the sample archives.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench_main.hpp"
#include "convert/operations.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/image/picture_png.hpp"
#include "samples/graphics_samples.hpp"

namespace {

using zarv::graphics::Image;
using zarv::samples::Order;
using zarv::samples::Picture;

constexpr std::uint16_t kSide = 1023;

enum Form : int { C4towns, FmTownsU4, Body4, Bits4, Bits8, Lz77Mode2, Lz77Mode3, kForms };

const char* form_name(int form) {
  static const char* const kNames[] = {"C4towns", "FmTownsU4",   "4-bit body", "Bits4",
                                       "Bits8",   "LZ77 mode 2", "LZ77 mode 3"};
  return kNames[form];
}

bool is_eight_bit(int form) { return form == Bits8 || form == Lz77Mode2 || form == Lz77Mode3; }

struct Sample {
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> palette;  // 64 or 1024 bytes
};

std::vector<std::uint8_t> palette_of(std::size_t entries) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k < entries; ++k) {
    out.insert(out.end(), {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k * 7),
                           static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(k * 3)});
  }
  return out;
}

const Sample& sample(int form) {
  static std::map<int, Sample> samples;
  auto& s = samples[form];
  if (!s.payload.empty()) return s;
  const Picture picture = zarv::samples::large_picture(kSide, kSide, is_eight_bit(form));
  const zarv::samples::LocalPalette local{0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};
  switch (form) {
    case C4towns:
      s.payload = zarv::samples::encode_c4towns(picture, Order::Little);
      break;
    case FmTownsU4:
      s.payload = zarv::samples::encode_fm_towns_u4(picture, Order::Little);
      break;
    case Body4:
      s.payload = zarv::samples::encode_4bit_body(picture, Order::Little, nullptr, std::nullopt);
      break;
    case Bits4:
      s.payload = zarv::samples::encode_bits4(picture, Order::Little, local);
      break;
    case Bits8:
      s.payload = zarv::samples::encode_bits8(picture, Order::Little);
      break;
    case Lz77Mode2:
      s.payload = zarv::samples::encode_lz77(picture, Order::Little, 2);
      break;
    case Lz77Mode3:
      s.payload = zarv::samples::encode_lz77(picture, Order::Little, 3);
      break;
  }
  s.palette = palette_of(is_eight_bit(form) ? 256 : 16);
  return s;
}

zarv::codec::Result<Image, zarv::graphics::ImageError> decode(int form, const Sample& s) {
  const bool format4 = form == C4towns || form == FmTownsU4;
  constexpr auto kLittle = zarv::codec::ByteOrder::Little;
  return format4 ? zarv::graphics::parse_format4(s.payload, kLittle)
                 : zarv::graphics::parse_format5(s.payload, kLittle, is_eight_bit(form), false);
}

// The decoded picture the steps after decoding start from.
Image decoded(int form) { return zarv::bench::value_or_exit(decode(form, sample(form)), form_name(form)); }

void label(benchmark::State& state, int form) {
  state.SetLabel(std::string(form_name(form)) + ", payload " + std::to_string(sample(form).payload.size()) + " bytes");
}

// Decode + PNG per image.
void BM_DecodeToPng(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const Sample& s = sample(form);
  for (auto _ : state) {
    auto image = decode(form, s);
    if (!zarv::bench::succeeded(state, image, form_name(form))) return;
    auto png = image->to_png(s.palette);
    benchmark::DoNotOptimize(png.data());
  }
  state.SetItemsProcessed(state.iterations());
  label(state, form);
}

// The decoders alone, in bytes of pixels produced.
void BM_Decode(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const Sample& s = sample(form);
  for (auto _ : state) {
    auto image = decode(form, s);
    if (!zarv::bench::succeeded(state, image, form_name(form))) return;
    benchmark::DoNotOptimize(image->pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide);
  label(state, form);
}

zarv::graphics::PayloadForm payload_form(int form) {
  using zarv::graphics::PayloadForm;
  static const PayloadForm kForms[] = {PayloadForm::C4towns,  PayloadForm::FmTownsU4, PayloadForm::Body4,
                                       PayloadForm::Bits4,    PayloadForm::Bits8,     PayloadForm::Lz77Mode2,
                                       PayloadForm::Lz77Mode3};
  return kForms[form];
}

// The library's encoders on the same pictures, in bytes of pixels read.
void BM_Encode(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const Image image = decoded(form);
  std::size_t size = 0;
  for (auto _ : state) {
    auto payload =
        zarv::graphics::encode_payload(payload_form(form), image, zarv::codec::ByteOrder::Little, {}, false, nullptr);
    size = payload.size();
    benchmark::DoNotOptimize(payload.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide);
  state.SetLabel(std::string(form_name(form)) + ", payload " + std::to_string(size) + " bytes");
}

// The floor: copying as many bytes as the decoders produce, into a fresh
// buffer each time as they do.
void BM_MemcpyPixels(benchmark::State& state) {
  const std::size_t n = std::size_t{kSide} * kSide;
  const std::vector<std::uint8_t> source(n, 7);
  for (auto _ : state) {
    zarv::codec::ByteBuffer out;
    std::memcpy(out.prepare(n), source.data(), n);
    out.commit(n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// Our PNG step: palette mapping and encoding, on a decoded image.
void BM_OurPngStep(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const Sample& s = sample(form);
  const Image image = decoded(form);
  for (auto _ : state) {
    auto png = image.to_png(s.palette);
    benchmark::DoNotOptimize(png.data());
  }
  state.SetItemsProcessed(state.iterations());
  label(state, form);
}

// The peer: libspng alone on the finished RGB buffer of the same image, with
// the same settings (8-bit RGB, adaptive filters, its default compression),
// into its own growing buffer.
void BM_SpngDirect(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  const Sample& s = sample(form);
  const Image image = decoded(form);
  const auto rgb = zarv::bench::value_or_exit(image.to_rgb_buffer(s.palette), "the RGB buffer");
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_ihdr(ctx, &ihdr);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    const int encoded = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t len = 0;
    int error = 0;
    void* png = encoded == 0 ? spng_get_png_buffer(ctx, &len, &error) : nullptr;
    const bool written = png != nullptr;
    benchmark::DoNotOptimize(png);
    std::free(png);
    spng_ctx_free(ctx);
    if (!written) {
      state.SkipWithError(("libspng failed: " + std::string(spng_strerror(encoded != 0 ? encoded : error))).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  label(state, form);
}

// The whole export path on every image of the demo's sample archives.
void BM_DecodePngExportOnSamples(benchmark::State& state) {
  const auto samples = zarv::samples::graphics_samples();
  std::size_t images = 0;
  for (auto _ : state) {
    images = 0;
    for (const auto& archive : samples) {
      for (const auto& image : archive.images) {
        auto png = zarv::convert::graphics_decode_png(archive.bytes, image.cls1, image.cls2, image.cls4);
        if (!zarv::bench::succeeded(state, png, archive.name)) return;
        benchmark::DoNotOptimize(png);
        ++images;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(images));
  state.SetLabel(std::to_string(images) + " images per iteration");
}

// A dungeon map as the command draws it: 32 x 32 squares of 16 pixels in
// eight tile colours, a grid between them and object marks.
std::vector<std::uint8_t> map_like_picture(std::uint32_t side) {
  static constexpr std::uint8_t kTiles[8][3] = {{40, 40, 48},  {206, 199, 178}, {90, 60, 40},  {120, 160, 200},
                                                {150, 90, 60}, {100, 180, 100}, {200, 80, 80}, {160, 100, 200}};
  std::vector<std::uint8_t> rgb(std::size_t{side} * side * 3);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint32_t square = (x / 16) * 31 + (y / 16) * 17;
      const bool grid = x % 16 == 0 || y % 16 == 0;
      const bool mark = square % 5 == 0 && x % 16 > 5 && x % 16 < 10 && y % 16 > 5 && y % 16 < 10;
      const std::uint8_t* c = grid ? kTiles[0] : mark ? kTiles[7] : kTiles[square % 7];
      std::copy(c, c + 3, rgb.begin() + 3 * (std::ptrdiff_t{y} * side + x));
    }
  }
  return rgb;
}

// Pictures the command draws, encoded as before (truecolour, every filter
// tried: state.range(1) == 0) and for what they are (indexed colour, rows
// unfiltered: 1); the size of the file is reported beside the time.
void BM_PicturePng(benchmark::State& state) {
  const int what = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> rgb;
  std::uint32_t width = 0, height = 0;
  if (what < 0) {
    width = height = 512;
    rgb = map_like_picture(width);
  } else {
    const Image image = decoded(what);
    const Sample& s = sample(what);
    const auto buffer = zarv::bench::value_or_exit(image.to_rgb_buffer(s.palette), "the RGB buffer");
    rgb.assign(buffer.begin(), buffer.end());
    width = image.width;
    height = image.height;
  }
  const bool indexed = state.range(1) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = indexed ? zarv::graphics::encode_picture_png(rgb, width, height)
                       : zarv::graphics::encode_rgb_png(rgb, width, height);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string(what < 0 ? "map picture 512 x 512" : form_name(what)) +
                 (indexed ? ", indexed, unfiltered" : ", truecolour, every filter"));
}

void all_forms(benchmark::internal::Benchmark* b) {
  for (int form = 0; form < kForms; ++form) b->Arg(form);
}

}  // namespace

BENCHMARK(BM_DecodeToPng)->Apply(all_forms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Apply(all_forms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Apply(all_forms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPngStep)->Arg(Body4)->Arg(Bits8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpngDirect)->Arg(Body4)->Arg(Bits8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngExportOnSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturePng)->ArgsProduct({{-1, Body4, Bits8}, {0, 1}})->Unit(benchmark::kMillisecond);

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
