#pragma once
#include <cstdint>

#include "codec/record.hpp"

namespace zarv::dungeon {

// Fields are stored as raw integers; the editor-project export is what
// interprets them.
struct Teleporter {
  std::uint16_t next_oid = 0;
  std::uint16_t attributes = 0;
  std::uint16_t dest_map_word = 0;
};
ZARV_RECORD(Teleporter, next_oid, attributes, dest_map_word)

}  // namespace zarv::dungeon
