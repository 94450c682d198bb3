// Dungeon file <-> lossless JSON on a large generated dungeon (128 maps of up
// to 32 x 32 squares, thousands of records), beside memcpy of the JSON's
// size and beside simdjson parsing the same JSON text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "large_inputs.hpp"
#include "simdjson_reference.hpp"

namespace {

const std::vector<std::uint8_t>& large_dungeon() {
  static const std::vector<std::uint8_t> file = zarv::bench::make_large_dungeon();
  return file;
}

const zarv::codec::ByteBuffer& large_json() {
  static const zarv::codec::ByteBuffer text =
      zarv::bench::value_or_exit(zarv::convert::dungeon_to_json(large_dungeon()), "the large dungeon to JSON");
  return text;
}

void BM_DungeonToJson(benchmark::State& state) {
  const auto& file = large_dungeon();
  for (auto _ : state) {
    auto text = zarv::convert::dungeon_to_json(file);
    if (!zarv::bench::succeeded(state, text, "dungeon to JSON")) return;
    benchmark::DoNotOptimize(text->data());
  }
  zarv::bench::count_bytes(state, large_json().size());
  state.counters["json_bytes"] = static_cast<double>(large_json().size());
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DungeonToJson)->Unit(benchmark::kMillisecond);

void BM_MemcpyJsonSize(benchmark::State& state) {
  const auto& text = large_json();
  std::vector<std::uint8_t> destination(text.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), text.data(), text.size());
    benchmark::ClobberMemory();
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_MemcpyJsonSize)->Unit(benchmark::kMillisecond);

void BM_JsonToDungeon(benchmark::State& state) {
  const auto& text = large_json();
  for (auto _ : state) {
    auto file = zarv::convert::dungeon_from_json(text.bytes());
    if (!zarv::bench::succeeded(state, file, "JSON to dungeon")) return;
    benchmark::DoNotOptimize(file->data());
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_JsonToDungeon)->Unit(benchmark::kMillisecond);

// The same conversion as the command does it: the document read once,
// written, and checked against the file read back.
void BM_JsonToDungeonChecked(benchmark::State& state) {
  const auto& text = large_json();
  for (auto _ : state) {
    auto checked = zarv::convert::dungeon_from_json_checked(text.bytes());
    if (!checked || !checked->problems.empty()) {
      state.SkipWithError("the unedited document was refused");
      break;
    }
    benchmark::DoNotOptimize(checked->file.data());
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_JsonToDungeonChecked)->Unit(benchmark::kMillisecond);

// simdjson on the same text, the reference.
void BM_SimdjsonParseSameText(benchmark::State& state) { zarv::bench::simdjson_parse(state, large_json().bytes()); }
BENCHMARK(BM_SimdjsonParseSameText)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
