#pragma once
// Checks an edited lossless dungeon document before it becomes a file. The
// library writes an inconsistent document through as it stands (hosts rely
// on that): a tile too many shifts every later byte, a changed width is
// ignored. The command instead says what is inconsistent and refuses,
// unless told to write anyway.
#include <span>
#include <string>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "dungeon/json/lossless.hpp"
#include "edit_check.hpp"

namespace zarv::cli {

// Every count the document states that its lists contradict, one line each
// ("map 1: 21 tiles for 5 x 4 squares (20)").
std::vector<std::string> dungeon_document_problems(const dungeon::DungeonDump& document);

// Reads the written file back: success when it gives the same document,
// else the first difference.
codec::Result<void, ReadbackProblem> check_dungeon_readback(const dungeon::DungeonDump& document,
                                                            std::span<const std::uint8_t> written);

}  // namespace zarv::cli
