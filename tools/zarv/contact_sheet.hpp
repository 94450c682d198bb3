#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarv::cli {

// The class numbers that select one image.
struct ImageKey {
  std::uint8_t cls1 = 0;
  std::uint8_t cls2 = 0;
  std::uint8_t cls4 = 0;
};

// "(1, 2, 0)": an image's class numbers as messages and captions show them.
std::string key_caption(const ImageKey& key);

struct SheetImage {
  ImageKey key;
  std::filesystem::path file;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct SheetFailure {
  ImageKey key;
  std::string reason;
};

// What came out of one archive.
struct ArchiveSheet {
  std::string name;
  std::vector<SheetImage> images;
  std::vector<SheetFailure> failed;
  std::string facts;              // the header's facts: format, byte order, items
  std::string problem;            // the archive itself could not be read
  bool problem_reported = false;  // and that was said on stderr already
  bool would_overwrite = false;   // an output would have replaced an input: nothing written
};

// Writes one static HTML page showing every extracted image with its class
// numbers (linked relative to the page), and what failed and why.
bool write_contact_sheet(const std::filesystem::path& page, const std::vector<ArchiveSheet>& sheets);

}  // namespace zarv::cli
