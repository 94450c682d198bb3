#pragma once
// The large generated inputs the conversion benchmarks measure: a dungeon
// of 128 maps of up to 32 x 32 squares with thousands of records, and a DOS
// savegame carrying such a dungeon, seven champions, 511 timers and 4 MiB of
// object-state bits. One definition, so that the in-process benchmarks and
// the whole-command script (through zarv-bench-inputs) measure the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "samples/dungeon_samples.hpp"
#include "samples/save_samples.hpp"

namespace zarv::bench {

// The object-state bits behind the gameplay sections of the large savegame.
inline constexpr std::size_t kLargeSaveTailBytes = 4 * 1024 * 1024;

inline std::vector<std::uint8_t> make_large_dungeon() {
  using namespace zarv::samples;
  return build_dungeon(random_dungeon(2024, Order::Little, 128, 32, 9000, true));
}

inline std::vector<std::uint8_t> make_large_save() {
  using namespace zarv::samples;
  SampleSave s = sample_save(SaveKind::DosRetail);
  s.dungeon_part = dungeon_part(make_large_dungeon(), Order::Little);
  s.champions.resize(7, s.champions.front());
  s.timers.resize(511, s.timers.front());
  s.tail_bits = 8 * kLargeSaveTailBytes + 5;
  return build_save(s);
}

}  // namespace zarv::bench
