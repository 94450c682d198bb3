#pragma once
// The benchmark library counts bytes and items as signed 64-bit numbers;
// the sizes counted here are size_t. One conversion, in one place.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace zarv::bench {

inline void count_bytes(benchmark::State& state, std::size_t per_iteration) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

inline void count_items(benchmark::State& state, std::size_t per_iteration) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

}  // namespace zarv::bench
