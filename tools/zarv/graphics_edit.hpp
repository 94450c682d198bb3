#pragma once
// zarv graphics replace / pack, and the manifest `extract --manifest`
// writes for pack.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "contact_sheet.hpp"

namespace zarv::cli {

// Adds `replace` and `pack` to the graphics group.
void add_graphics_edit_commands(CLI::App& group, Dispatch& dispatch);

// The files extract --manifest writes into `dir` beside the PNGs.
std::vector<std::string> extract_manifest_files(const std::filesystem::path& dir);

// After an extract into `dir`: a copy of the archive and DIR/manifest.json
// naming the PNG of every extracted image, what pack needs to rebuild the
// archive. Says why on stderr and returns false when it cannot.
bool write_extract_manifest(std::span<const std::uint8_t> archive, const std::filesystem::path& dir,
                            const ArchiveSheet& sheet);

}  // namespace zarv::cli
