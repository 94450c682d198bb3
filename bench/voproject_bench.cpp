// The editor-project export beside the lossless export on a large generated
// dungeon: 60 maps of 32 x 32 squares, as many as fit the 16-bit body
// offsets without overlapping (overlapping bodies would break the
// generator's object chains), with thousands of objects. The parse alone,
// which both exports start with, is measured too, so the documents' own
// share shows.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "convert/operations.hpp"
#include "dungeon/dungeon.hpp"
#include "dungeon/json/voproject.hpp"
#include "samples/dungeon_samples.hpp"

namespace {

constexpr unsigned kMaps = 60;

const std::vector<std::uint8_t>& large_dungeon() {
  static const std::vector<std::uint8_t> file = [] {
    auto model = zarv::samples::random_dungeon(2024, zarv::samples::Order::Little, kMaps, 32, 9000, true);
    return zarv::samples::build_dungeon(model);
  }();
  return file;
}

// Output sizes, and a check that the generated dungeon exports at all.
std::size_t output_size(zarv::convert::Output (*convert)(zarv::convert::Bytes)) {
  return zarv::bench::value_or_exit(convert(large_dungeon()), "the generated dungeon's export").size();
}

std::size_t object_count() {
  const auto dungeon = zarv::bench::value_or_exit(
      zarv::dungeon::Dungeon::parse(large_dungeon(), zarv::codec::ByteOrder::Little), "the generated dungeon's parse");
  return zarv::bench::value_or_exit(zarv::dungeon::build(dungeon), "the generated dungeon's object list").objs.size();
}

void report(benchmark::State& state, std::size_t json_bytes) {
  zarv::bench::count_bytes(state, json_bytes);
  state.counters["json_bytes"] = static_cast<double>(json_bytes);
  state.counters["file_bytes"] = static_cast<double>(large_dungeon().size());
}

void BM_VoprojectJson(benchmark::State& state) {
  const auto& file = large_dungeon();
  const std::size_t size = output_size(zarv::convert::dungeon_voproject_json);
  for (auto _ : state) {
    auto text = zarv::convert::dungeon_voproject_json(file);
    if (!zarv::bench::succeeded(state, text, "the editor-project export")) return;
    benchmark::DoNotOptimize(text->data());
  }
  report(state, size);
  state.counters["objects"] = static_cast<double>(object_count());
}
BENCHMARK(BM_VoprojectJson)->Unit(benchmark::kMillisecond);

// The export's two halves: the walk that decodes and lists every object,
// and the writing of the document it built.
void BM_VoprojectBuild(benchmark::State& state) {
  const auto dungeon = zarv::bench::value_or_exit(
      zarv::dungeon::Dungeon::parse(large_dungeon(), zarv::codec::ByteOrder::Little), "the generated dungeon's parse");
  for (auto _ : state) {
    auto document = zarv::dungeon::build(dungeon);
    if (!zarv::bench::succeeded(state, document, "the object walk")) return;
    benchmark::DoNotOptimize(document->objs.data());
  }
}
BENCHMARK(BM_VoprojectBuild)->Unit(benchmark::kMillisecond);

void BM_VoprojectWrite(benchmark::State& state) {
  const auto dungeon = zarv::bench::value_or_exit(
      zarv::dungeon::Dungeon::parse(large_dungeon(), zarv::codec::ByteOrder::Little), "the generated dungeon's parse");
  const auto document = zarv::bench::value_or_exit(zarv::dungeon::build(dungeon), "the object walk");
  std::size_t size = 0;
  for (auto _ : state) {
    zarv::codec::ByteBuffer out;
    zarv::dungeon::write_voproject(document, out);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, size);
}
BENCHMARK(BM_VoprojectWrite)->Unit(benchmark::kMillisecond);

void BM_LosslessJson(benchmark::State& state) {
  const auto& file = large_dungeon();
  const std::size_t size = output_size(zarv::convert::dungeon_to_json);
  for (auto _ : state) {
    auto text = zarv::convert::dungeon_to_json(file);
    if (!zarv::bench::succeeded(state, text, "the lossless export")) return;
    benchmark::DoNotOptimize(text->data());
  }
  report(state, size);
}
BENCHMARK(BM_LosslessJson)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  const auto& file = large_dungeon();
  for (auto _ : state) {
    auto dungeon = zarv::dungeon::Dungeon::parse(file, zarv::codec::ByteOrder::Little);
    if (!zarv::bench::succeeded(state, dungeon, "the parse")) return;
    benchmark::DoNotOptimize(dungeon->map_bodies.data());
  }
  zarv::bench::count_bytes(state, file.size());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
