#include "atlas_site.hpp"

#include <algorithm>
#include <system_error>

#include "cli_support.hpp"

namespace zarv::cli {
namespace {

// True when the file at `path` holds exactly `bytes`: compared through the
// same reader as every input, so a large unchanged picture costs one map.
bool holds_same_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  if (std::filesystem::file_size(path, ec) != bytes.size() || ec) return false;
  auto existing = load_input(path.string(), 0);
  return existing && std::equal(existing->span().begin(), existing->span().end(), bytes.begin(), bytes.end());
}

}  // namespace

std::string SiteFolder::put(const std::string& relative, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path target = root_ / relative;
  if (holds_same_bytes(target, bytes)) {
    ++kept_;
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    ++failed_;
    return "cannot create " + target.parent_path().string() + ": " + ec.message();
  }
  auto stored = store_file(target.string(), bytes);
  if (!stored) {
    ++failed_;
    return stored.error().message();
  }
  ++written_;
  return {};
}

std::string SiteFolder::put_text(const std::string& relative, std::string_view text) {
  return put(relative, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string page_head(std::string_view title, std::string_view root) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(root) + "style.css\">\n</head>\n<body>\n";
}

std::string page_tail(std::string_view root) {
  return "<footer><a href=\"" + std::string(root) + "index.html\">back to the atlas</a></footer>\n</body>\n</html>\n";
}

std::string_view site_css() {
  return R"(body { font-family: sans-serif; background: #1e1f24; color: #e6e6e6; margin: 2em; line-height: 1.4; }
a { color: #8cc4ff; }
h1 { font-size: 1.6em; word-break: break-all; }
h2 { margin-top: 1.6em; border-bottom: 1px solid #444; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #444; padding: .2em .6em; text-align: left; vertical-align: top; }
th { background: #2c2e36; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .mono { font-family: monospace; }
.problem { color: #ff9a8c; }
.maps, .sheet { display: flex; flex-wrap: wrap; gap: 1.2em; align-items: flex-start; }
figure { margin: 0; }
figcaption { font-family: monospace; font-size: .9em; margin-top: .3em; }
img { image-rendering: pixelated; background: #000; }
.sheet img { max-width: 96px; max-height: 96px; }
.map img { cursor: crosshair; }
.legend { list-style: none; padding: 0; columns: 2; max-width: 40em; }
.swatch { display: inline-block; width: 1em; height: 1em; margin-right: .5em; vertical-align: middle; border: 1px solid #888; }
.square { white-space: pre-wrap; font-family: monospace; background: #2c2e36; padding: .6em; min-height: 3em; max-width: 60em; }
footer { margin-top: 3em; }
)";
}

}  // namespace zarv::cli
