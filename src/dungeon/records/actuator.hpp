#pragma once
#include <cstdint>

#include "codec/record.hpp"

namespace zarv::dungeon {

// Fields are stored as raw integers; the editor-project export is what
// interprets them.
struct Actuator {
  std::uint16_t next_oid = 0;
  std::uint16_t data_and_type = 0;
  std::uint16_t behaviour = 0;
  std::uint16_t target = 0;
};
ZARV_RECORD(Actuator, next_oid, data_and_type, behaviour, target)

}  // namespace zarv::dungeon
