// Savegame <-> JSON on a large generated savegame (a dungeon of 128 maps of
// 32 x 32 squares, seven champions, 511 timers and 4 MiB of object-state
// bits), beside simdjson parsing the same JSON text; and the splice of the
// old stream's tail behind new sections, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "large_inputs.hpp"
#include "saves/suppression.hpp"
#include "simdjson_reference.hpp"

namespace {

constexpr std::size_t kTailBytes = zarv::bench::kLargeSaveTailBytes;

const std::vector<std::uint8_t>& large_save() {
  static const std::vector<std::uint8_t> file = zarv::bench::make_large_save();
  return file;
}

const zarv::codec::ByteBuffer& large_json() {
  static const zarv::codec::ByteBuffer text =
      zarv::bench::value_or_exit(zarv::convert::save_to_json(large_save()), "the large savegame to JSON");
  return text;
}

void BM_SaveToJson(benchmark::State& state) {
  const auto& file = large_save();
  for (auto _ : state) {
    auto text = zarv::convert::save_to_json(file);
    if (!zarv::bench::succeeded(state, text, "savegame to JSON")) return;
    benchmark::DoNotOptimize(text->data());
  }
  zarv::bench::count_bytes(state, large_json().size());
  state.counters["json_bytes"] = static_cast<double>(large_json().size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_SaveToJson)->Unit(benchmark::kMillisecond);

void BM_JsonToSave(benchmark::State& state) {
  const auto& text = large_json();
  for (auto _ : state) {
    auto file = zarv::convert::save_from_json(text.bytes());
    if (!zarv::bench::succeeded(state, file, "JSON to savegame")) return;
    benchmark::DoNotOptimize(file->data());
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_JsonToSave)->Unit(benchmark::kMillisecond);

// The same conversion as the command does it: the document read once,
// written, and checked against the file read back in place.
void BM_JsonToSaveChecked(benchmark::State& state) {
  const auto& text = large_json();
  for (auto _ : state) {
    auto checked = zarv::convert::save_from_json_checked(text.bytes());
    if (!checked || !checked->problems.empty()) {
      state.SkipWithError("the unedited document was refused");
      break;
    }
    benchmark::DoNotOptimize(checked->file.data());
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_JsonToSaveChecked)->Unit(benchmark::kMillisecond);

// simdjson on the same text, the reference.
void BM_SimdjsonParseSameText(benchmark::State& state) { zarv::bench::simdjson_parse(state, large_json().bytes()); }
BENCHMARK(BM_SimdjsonParseSameText)->Unit(benchmark::kMillisecond);

// The writer's splice: three pending bits, then the old stream from bit 5,
// so every output byte is a shifted merge of two source bytes.
void BM_SpliceTail(benchmark::State& state) {
  const auto& file = large_save();
  const std::span<const std::uint8_t> tail(file.data() + file.size() - kTailBytes, kTailBytes);
  for (auto _ : state) {
    zarv::saves::SuppressionEncoder encoder(kTailBytes + 8);
    encoder.write_bits(5, 3);
    auto spliced = encoder.splice_remaining_from(tail, 5);
    if (!zarv::bench::succeeded(state, spliced, "the splice")) return;
    auto out = std::move(encoder).finish();
    benchmark::DoNotOptimize(out.data());
  }
  zarv::bench::count_bytes(state, kTailBytes);
}
BENCHMARK(BM_SpliceTail)->Unit(benchmark::kMillisecond);

void BM_MemcpyTail(benchmark::State& state) {
  const auto& file = large_save();
  const std::uint8_t* tail = file.data() + file.size() - kTailBytes;
  for (auto _ : state) {
    zarv::codec::ByteBuffer out;
    out.reserve(kTailBytes + 8);
    out.append(tail, kTailBytes);
    benchmark::DoNotOptimize(out.data());
  }
  zarv::bench::count_bytes(state, kTailBytes);
}
BENCHMARK(BM_MemcpyTail)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
