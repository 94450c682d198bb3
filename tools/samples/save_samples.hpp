#pragma once
// Savegames built from the file layout: the save header, a dungeon's
// header and sections, and a gameplay bit stream written bit by bit from
// record bytes laid out here and the format's masks, followed by a tail of
// object-state bits.
#include <cstdint>
#include <string>
#include <vector>

#include "samples/bytes.hpp"

namespace zarv::samples {

enum class SaveKind { DosRetail, MacRetail, DosBeta };

struct SampleChampion {
  std::string name;   // up to 7 characters (the record keeps 7 bits of each)
  std::string title;  // up to 19 characters
  std::uint16_t cur_hp = 0, max_hp = 0, cur_stamina = 0, max_stamina = 0, cur_mp = 0, max_mp = 0;
  std::uint16_t food = 0, water = 0;
};

struct SampleTimer {
  std::uint16_t w_00 = 0;
  std::uint8_t b_03 = 0, ttype = 0, actor = 0;
  std::uint16_t val_a = 0, val_b = 0;
};

struct SampleSave {
  SaveKind kind = SaveKind::DosRetail;
  std::string save_name;
  // The dungeon part: the 44-byte dungeon header and the sections it
  // describes, in the savegame's byte order (see dungeon_part()).
  std::vector<std::uint8_t> dungeon_part;
  std::uint32_t game_tick = 0;
  std::uint16_t player_x = 0, player_y = 0, player_dir = 0, player_map = 0;
  std::vector<SampleChampion> champions;
  std::vector<SampleTimer> timers;
  std::size_t tail_bits = 0;  // object-state bits after the timers
  std::uint64_t seed = 1;     // for every byte not named above
};

// The dungeon header and sections of a dungeon file, cut where its declared
// map data ends (the savegame layout).
std::vector<std::uint8_t> dungeon_part(const std::vector<std::uint8_t>& dungeon_file, Order order);

std::vector<std::uint8_t> build_save(const SampleSave& save);

// A savegame of the given kind on a generated dungeon, with a party of
// champions, a few timers and a tail of object-state bits.
SampleSave sample_save(SaveKind kind);

void write_save_samples(const SampleSink& sink);

}  // namespace zarv::samples
