#pragma once
// Checks an edited savegame document before it becomes a file. The library
// rebuilds the dungeon header's counts from the sections' lengths and keeps
// values that are only shown (a champion's hero flag, the save name's text)
// from the raw bytes, so such an edit would vanish without a word. The
// command says what would be lost and refuses, unless told to write anyway.
#include <span>
#include <string>
#include <vector>

#include "codec/result.hpp"
#include "edit_check.hpp"
#include "saves/save_dump.hpp"

namespace zarv::cli {

// Every count of the document's dungeon header that its sections
// contradict, and a champion or timer list that its count in the save-game
// buffer contradicts, one line each ("dungeon_state.obj_list_size: the
// header says 12 words, raw.obj_list holds 10").
std::vector<std::string> save_document_problems(const saves::SaveDump& document);

// Reads the written file back: success when it gives the same document,
// else the first difference.
codec::Result<void, ReadbackProblem> check_save_readback(const saves::SaveDump& document,
                                                         std::span<const std::uint8_t> written);

}  // namespace zarv::cli
