#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli_support.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "edit_check.hpp"
#include "map_picture.hpp"
#include "number_option.hpp"

namespace zarv::cli {
namespace {

struct DrawArgs {
  std::string input;
  std::string output_dir;
  std::string output;  // -o, refused: the pictures are several files
  unsigned cell = 24;
};

struct DrawnMap {
  std::string file;                // name inside the output folder
  unsigned width = 0, height = 0;  // squares
  unsigned pixels_wide = 0, pixels_high = 0;
};

// index.html beside the pictures: every map at a glance with the legend.
bool write_map_index(const std::filesystem::path& dir, const std::string& source, const std::vector<DrawnMap>& maps) {
  std::string html = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>zarv maps</title>
<style>
body { font-family: sans-serif; background: #202024; color: #e8e8e8; margin: 2em; }
.maps { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
figure { margin: 0; }
img { image-rendering: pixelated; }
figcaption { font-family: monospace; margin-top: .3em; }
.legend { list-style: none; padding: 0; columns: 2; max-width: 40em; }
.swatch { display: inline-block; width: 1em; height: 1em; margin-right: .5em; vertical-align: middle; border: 1px solid #888; }
</style>
</head>
<body>
)";
  html += "<h1>" + html_escape(source) + "</h1>\n<p>" + plural(maps.size(), "map", "maps") + "</p>\n";
  html += map_legend_html();
  html += "<div class=\"maps\">\n";
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const DrawnMap& m = maps[i];
    html += "<figure><a href=\"" + m.file + "\"><img src=\"" + m.file + "\" width=\"" + std::to_string(m.pixels_wide) +
            "\" height=\"" + std::to_string(m.pixels_high) + "\" alt=\"map " + std::to_string(i) +
            "\"></a><figcaption>map " + std::to_string(i) + ": " + std::to_string(m.width) + " &times; " +
            std::to_string(m.height) + " squares</figcaption></figure>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  return write_output((dir / "index.html").string(), {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
}

// "map-00.png", "map-01.png", ...
std::string map_file_name(std::size_t map) { return fmt::format("map-{:02}.png", map); }

// Draws every map of a dungeon as DIR/map-NN.png and DIR/index.html, from
// the parsed dungeon.
int run_draw(const DrawArgs& args) {
  if (!args.output.empty()) {
    report_error("zarv dungeon draw writes several files; name their folder with -d DIR, not -o");
    return kExitUsage;
  }
  if (args.output_dir.empty()) {
    report_error("zarv dungeon draw needs -d DIR, the folder for the pictures (see 'zarv dungeon draw --help')");
    return kExitUsage;
  }
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  auto dungeon = convert::parse_dungeon(bytes->span());
  if (!dungeon) {
    report_failure({args.input, bytes->span()}, "dungeon", dungeon.error().message());
    return kExitFailed;
  }
  const DungeonPlan plan = plan_of(*dungeon);

  const std::filesystem::path dir = args.output_dir;
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < plan.maps.size(); ++i) outputs.push_back((dir / map_file_name(i)).string());
  outputs.push_back((dir / "index.html").string());
  if (refuse_overwriting_inputs({args.input}, outputs)) return kExitUsage;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    report_error("cannot create " + dir.string() + ": " + ec.message());
    return kExitFailed;
  }
  Progress progress("drawing maps", plan.maps.size());
  std::vector<DrawnMap> drawn;
  for (std::size_t i = 0; i < plan.maps.size(); ++i) {
    std::optional<StartMark> start;
    if (i == plan.start_map) start = StartMark{plan.start_x, plan.start_y, plan.start_dir};
    const Picture picture = with_coordinate_labels(draw_map(plan.maps[i], args.cell, start), plan.maps[i], args.cell);
    const std::string name = map_file_name(i);
    if (!write_output((dir / name).string(), encode_png(picture))) return kExitFailed;
    drawn.push_back({name, plan.maps[i].width, plan.maps[i].height, picture.width, picture.height});
    progress.advance(i + 1);
  }
  progress.finish();
  if (!write_map_index(dir, display_name(args.input), drawn)) return kExitFailed;
  for (const auto& m : drawn) {
    print_listed(fmt::format("{} ({} x {} squares, {} x {} pixels)", (dir / m.file).string(), m.width, m.height,
                             m.pixels_wide, m.pixels_high));
  }
  print_summary(fmt::format("{}: drew {} into {}; open {}", display_name(args.input),
                            plural(drawn.size(), "map", "maps"), dir.string(), (dir / "index.html").string()));
  return kExitOk;
}

}  // namespace

void add_dungeon_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("dungeon", "Dungeon files (dungeon.dat), either byte order");
  group->require_subcommand(1);
  add_conversion(*group, dispatch, "to-json", "Convert a dungeon file to its lossless JSON document",
                 "Write the JSON here", convert::dungeon_to_json, true);
  add_checked_from_json(
      *group, dispatch,
      "Convert a lossless JSON document back to the dungeon file; an inconsistent document (counts its lists "
      "contradict, a file that would read back differently) is refused unless --force is given",
      "Write the dungeon file here",
      {convert::dungeon_from_json, convert::dungeon_from_json_checked, DocumentKind::Dungeon});
  add_conversion(*group, dispatch, "voproject",
                 "Export a dungeon file as an editor-project JSON document (maps, squares and decoded objects)",
                 "Write the JSON here", convert::dungeon_voproject_json, true, ".voproject.json");

  auto draw = std::make_shared<DrawArgs>();
  auto* cmd = group->add_subcommand("draw", "Draw each map of a dungeon file as a PNG picture, one cell per square");
  cmd->add_option("input", draw->input, "Dungeon file, or - for standard input")->required();
  cmd->add_option("-d,--dir", draw->output_dir,
                  "Folder for map-00.png, map-01.png, ... and index.html (created if "
                  "missing)");
  // Not listed: -o names one file everywhere, and the pictures are several.
  cmd->add_option("-o,--output", draw->output)->group("");
  cmd->add_option("--cell", draw->cell, "Pixels per square side")
      ->transform(number_from(whole_number(1, 64)))
      ->capture_default_str();
  cmd->footer(map_legend());
  cmd->callback([&dispatch, draw] { dispatch.action = [draw] { return run_draw(*draw); }; });
}

}  // namespace zarv::cli
