#pragma once
// What the document checks of the converting commands share: comparing a
// document with what its written file reads back as, and turning the
// problems found into one refusal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch.hpp"

namespace zarv::cli {

// Nothing when the two pretty texts agree; otherwise where they first part,
// quoting both lines ("... from line 12 of the document (as rewritten by
// zarv save to-json): `"cur_hp": 900,` reads back as `"cur_hp": 120,`").
std::optional<std::string> readback_difference(std::string_view document, std::string_view reread,
                                               std::string_view rewriting_command);

// `written` when there are no problems, else the refusal naming each one on
// its own line; nothing is written either way by this function.
Converted refuse_if_inconsistent(Converted written, const std::vector<std::string>& problems);

}  // namespace zarv::cli
