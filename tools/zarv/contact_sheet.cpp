/*
 * Builds one static HTML page from the ArchiveSheet records of an extraction run and writes it in
 * a single write_output call. Each archive becomes a section with a heading and then either its
 * problem message alone, or its facts, its image count, a grid of linked images and a list of
 * failed keys with their reasons. Image paths are made relative to the page's folder, so the page
 * keeps working when the page and its images are moved together. Every piece of text that comes
 * from the run is HTML-escaped.
 */
#include "contact_sheet.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "cli_support.hpp"

namespace zarv::cli {
namespace {

// Small images are shown enlarged, with hard pixel edges, so that they can
// be looked at; large ones at their own size.
std::uint32_t display_scale(const SheetImage& image) {
  // Worked numbers: a 16×8 image gives 192 / 16 = 12, clamped to 4, so it shows as 64×32. A
  // 100-pixel side gives 1, and anything over 192 pixels gives 0, which is raised to 1.
  const std::uint32_t largest = std::max(image.width, image.height);
  // A zero-sized image would divide by zero below.
  if (largest == 0) return 1;
  return std::clamp<std::uint32_t>(192 / largest, 1, 4);
}

// The fixed start of the page. image-rendering: pixelated is what gives enlarged images their hard
// pixel edges.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>zarv contact sheet</title>
<style>
body { font-family: sans-serif; background: #202024; color: #e8e8e8; margin: 2em; }
h2 { border-bottom: 1px solid #555; padding-bottom: .2em; }
.grid { display: flex; flex-wrap: wrap; gap: 1.2em; align-items: flex-end; }
figure { margin: 0; text-align: center; }
img { image-rendering: pixelated; background: #000; }
figcaption { font-size: .85em; margin-top: .3em; font-family: monospace; }
.failed { color: #ff9a8a; font-family: monospace; }
</style>
</head>
<body>
<h1>zarv contact sheet</h1>
)";

}  // namespace

std::string key_caption(const ImageKey& key) { return fmt::format("({}, {}, {})", key.cls1, key.cls2, key.cls4); }

bool write_contact_sheet(const std::filesystem::path& page, const std::vector<ArchiveSheet>& sheets) {
  std::string html(kHead);
  const auto base = page.parent_path();
  for (const auto& sheet : sheets) {
    // The archive's name comes from outside, so it is escaped like every other text from the run.
    html += "<section>\n<h2>" + html_escape(sheet.name) + "</h2>\n";
    // An archive that could not be read shows only its problem, and its section closes here
    // without a grid.
    if (!sheet.problem.empty()) {
      html += "<p class=\"failed\">" + html_escape(sheet.problem) + "</p>\n</section>\n";
      continue;
    }
    html += "<p>" + html_escape(sheet.facts) + "; " + plural(sheet.images.size(), "image", "images");
    // The paragraph then reads like "FACTS; 5 images, 2 failed".
    if (!sheet.failed.empty()) html += ", " + std::to_string(sheet.failed.size()) + " failed";
    html += "</p>\n<div class=\"grid\">\n";
    for (const auto& image : sheet.images) {
      const std::uint32_t scale = display_scale(image);
      // For a page at out/index.html and an image at out/a/x.png, this gives "a/x.png".
      // generic_string uses forward slashes, as a URL needs.
      const std::string src = std::filesystem::relative(image.file, base).generic_string();
      // The width and height attributes are scaled for display, while the caption gives the
      // image's own size. key_caption only yields digits, commas, spaces and parentheses, so it
      // goes in unescaped.
      html += "<figure><a href=\"" + html_escape(src) + "\"><img src=\"" + html_escape(src) + "\" width=\"" +
              std::to_string(image.width * scale) + "\" height=\"" + std::to_string(image.height * scale) +
              "\" alt=\"" + key_caption(image.key) + "\"></a><figcaption>" + key_caption(image.key) + " " +
              std::to_string(image.width) + "&times;" + std::to_string(image.height) + "</figcaption></figure>\n";
    }
    html += "</div>\n";
    // The failures are listed under the grid, each with its class numbers.
    if (!sheet.failed.empty()) {
      html += "<ul class=\"failed\">\n";
      for (const auto& failure : sheet.failed) {
        html += "<li>" + key_caption(failure.key) + ": " + html_escape(failure.reason) + "</li>\n";
      }
      html += "</ul>\n";
    }
    html += "</section>\n";
  }
  html += "</body>\n</html>\n";
  // The result is write_output's, which has already printed the error when it returns false.
  return write_output(page.string(), {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
}

}  // namespace zarv::cli
