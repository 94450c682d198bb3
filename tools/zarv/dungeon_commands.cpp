/*
 * Registers the "dungeon" group of subcommands. The JSON conversions go through the shared
 * helpers; draw, to-tiled and from-tiled have runners of their own. Each of these three keeps its
 * options in a shared_ptr struct that the option bindings fill and the subcommand's callback
 * captures. The callback only stores a closure in Dispatch::action, which is run after parsing has
 * succeeded. draw writes one PNG per map plus an index page into a SiteFolder, to-tiled writes
 * five files into a folder, and from-tiled turns such a Tiled map back into a dungeon file.
 */
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "atlas_site.hpp"
#include "cli_support.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/operations.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "edit_check.hpp"
#include "map_picture.hpp"
#include "number_option.hpp"

namespace zarv::cli {
namespace {

struct DrawArgs {
  std::string input;
  std::string output_dir;
  std::string output;  // -o, refused: the pictures are several files
  // This default is also the one --help shows, through capture_default_str.
  unsigned cell = 24;
  bool force = false;
};

// One written picture, as the index and the -v listing describe it.
struct DrawnMap {
  std::string file;                // name inside the output folder
  unsigned width = 0, height = 0;  // squares
  // Taken from the finished picture after with_coordinate_labels, not computed as squares × cell.
  unsigned pixels_wide = 0, pixels_high = 0;
};

// index.html beside the pictures: every map at a glance with the legend.
std::string map_index(const std::string& source, const std::vector<DrawnMap>& maps) {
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
  // The source name is escaped, but the map file names are not, because map_file_name only
  // produces "map-NN.png".
  html += "<h1>" + html_escape(source) + "</h1>\n<p>" + plural(maps.size(), "map", "maps") + "</p>\n";
  html += map_legend_html();
  html += "<div class=\"maps\">\n";
  // The alt text and the caption number each map by its index, matching its NN.
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const DrawnMap& m = maps[i];
    html += "<figure><a href=\"" + m.file + "\"><img src=\"" + m.file + "\" width=\"" + std::to_string(m.pixels_wide) +
            "\" height=\"" + std::to_string(m.pixels_high) + "\" alt=\"map " + std::to_string(i) +
            "\"></a><figcaption>map " + std::to_string(i) + ": " + std::to_string(m.width) + " &times; " +
            std::to_string(m.height) + " squares</figcaption></figure>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  return html;
}

// "map-00.png", "map-01.png", ...
std::string map_file_name(std::size_t map) { return fmt::format("map-{:02}.png", map); }

// Draws every map of a dungeon as DIR/map-NN.png and DIR/index.html, from
// the parsed dungeon.
int run_draw(const DrawArgs& args) {
  // Both usage checks come before any input is read, so a wrong command line exits with 2 without
  // touching anything.
  if (!args.output.empty()) {
    report_error("zarv dungeon draw writes several files; name their folder with -d DIR, not -o");
    return kExitUsage;
  }
  if (args.output_dir.empty()) {
    report_error("zarv dungeon draw needs -d DIR, the folder for the pictures (see 'zarv dungeon draw --help')");
    return kExitUsage;
  }
  // read_input has already printed why it failed.
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  auto dungeon = convert::parse_dungeon(bytes->span());
  if (!dungeon) {
    // report_failure may point to another command group when the file is of another kind.
    report_failure({args.input, bytes->span()}, "dungeon", dungeon.error().message());
    return kExitFailed;
  }
  const DungeonPlan plan = plan_of(*dungeon);

  const std::filesystem::path dir = args.output_dir;
  std::vector<std::string> outputs;
  // Every path the run will write is listed up front: 3 maps give map-00.png to map-02.png plus
  // index.html, 4 paths. All of them are checked against the input before the folder is opened.
  for (std::size_t i = 0; i < plan.maps.size(); ++i) outputs.push_back((dir / map_file_name(i)).string());
  outputs.push_back((dir / "index.html").string());
  if (refuse_overwriting_inputs({args.input}, outputs)) return kExitUsage;
  // The folder is the command's own: pictures of an earlier, larger
  // dungeon are removed, and no file the command did not write is touched.
  SiteFolder folder(dir, kMapFolder);
  // A refusal carries its own message and says whether it is a usage error (exit 2) or a failure
  // (exit 1). --force is passed on here.
  if (auto refused = folder.open(args.force)) {
    report_error(refused->message);
    return refused->usage ? kExitUsage : kExitFailed;
  }
  // Each failure after the folder is opened goes through this lambda, so that folder.finish(false)
  // is called before exiting with 1.
  const auto failed = [&folder](const std::string& why) {
    report_error(why);
    folder.finish(false);
    return kExitFailed;
  };
  Progress progress("drawing maps", plan.maps.size());
  std::vector<DrawnMap> drawn;
  for (std::size_t i = 0; i < plan.maps.size(); ++i) {
    std::optional<StartMark> start;
    // Only the dungeon's start map gets the start mark.
    if (i == plan.start_map) start = StartMark{plan.start_x, plan.start_y, plan.start_dir};
    // The same cell size goes to both calls, so that the labels line up with the squares.
    const Picture picture = with_coordinate_labels(draw_map(plan.maps[i], args.cell, start), plan.maps[i], args.cell);
    const std::string name = map_file_name(i);
    const auto png = encode_png(picture);
    // put and put_text return an empty string on success and the reason otherwise.
    if (auto why = folder.put(name, {png.data(), png.size()}); !why.empty()) return failed(why);
    // A map is recorded only after its file was written, so the index never links a picture that
    // is missing.
    drawn.push_back({name, plan.maps[i].width, plan.maps[i].height, picture.width, picture.height});
    progress.advance(i + 1);
  }
  // The bar's line is ended before any later message, so the next output starts on a fresh line.
  progress.finish();
  if (auto why = folder.put_text("index.html", map_index(display_name(args.input), drawn)); !why.empty())
    return failed(why);
  // The listing and the summary are printed only after the folder has been finished successfully.
  if (auto why = folder.finish(true); !why.empty()) return failed(why);
  for (const auto& m : drawn) {
    print_listed(fmt::format("{} ({} x {} squares, {} x {} pixels)", (dir / m.file).string(), m.width, m.height,
                             m.pixels_wide, m.pixels_high));
  }
  print_summary(fmt::format("{}: drew {} into {}; open {}", display_name(args.input),
                            plural(drawn.size(), "map", "maps"), dir.string(), (dir / "index.html").string()));
  return kExitOk;
}

struct ToTiledArgs {
  std::string input;
  std::string output_dir;
  std::string output;  // -o, refused: the map comes with its tileset and project
};

// The map's name in the folder: the dungeon file's stem ("dungeon" for
// standard input).
std::string map_stem(const std::string& input) {
  if (input == "-" || input.empty()) return "dungeon";
  return safe_file_name(std::filesystem::path(input).stem().string());
}

int run_to_tiled(const ToTiledArgs& args) {
  // The usage checks come in the same order as draw's and also exit with 2.
  if (!args.output.empty()) {
    report_error("zarv dungeon to-tiled writes a map with its tileset and project; name their folder with -d DIR");
    return kExitUsage;
  }
  if (args.output_dir.empty()) {
    report_error("zarv dungeon to-tiled needs -d DIR, the folder for the map (see 'zarv dungeon to-tiled --help')");
    return kExitUsage;
  }
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  // The whole export is made in memory before any path is checked or written.
  auto exported = convert::dungeon_tiled_export(bytes->span());
  if (!exported) {
    report_failure({args.input, bytes->span()}, "dungeon", exported.error().message());
    return kExitFailed;
  }
  const std::filesystem::path dir = args.output_dir;
  const std::string stem = map_stem(args.input);
  // Only the map and the project take the input's stem; the other three names are fixed, so
  // several exports into one folder share them.
  const std::string map = (dir / (stem + ".tmj")).string();
  const std::string project = (dir / (stem + ".tiled-project")).string();
  const std::string types = (dir / std::string(dungeon::tiled::kObjectTypesFile)).string();
  const std::string tiles = (dir / std::string(dungeon::tiled::kTilesetImage)).string();
  const std::string tileset = (dir / std::string(dungeon::tiled::kTileset)).string();
  // All five paths are checked before the folder is created.
  if (refuse_overwriting_inputs({args.input}, {map, project, types, tiles, tileset})) return kExitUsage;
  std::error_code ec;
  // A folder that already exists is not an error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    report_error("cannot create " + dir.string() + ": " + ec.message());
    return kExitFailed;
  }
  const auto project_text = dungeon::tiled::project_json();
  const auto types_text = dungeon::tiled::object_types_xml();
  const auto png = convert::tiled_tileset_png();
  const auto tileset_text = dungeon::tiled::tileset_json();
  // The JSON texts get a final newline; the XML and the PNG are written as they are.
  constexpr std::uint8_t kNewline[] = {'\n'};
  // || stops at the first failed write, which write_output has already reported. The files written
  // before it stay in place.
  if (!write_output(map, exported->map.bytes(), kNewline) || !write_output(project, project_text.bytes(), kNewline) ||
      !write_output(types, types_text.bytes()) || !write_output(tileset, tileset_text.bytes(), kNewline) ||
      !write_output(tiles, png.bytes())) {
    return kExitFailed;
  }
  // The exporter's note goes to stderr only after every file has been written.
  if (!exported->note.empty()) report_error(display_name(args.input) + ": note: " + exported->note);
  for (const auto& f : {map, tileset, tiles, project, types}) print_listed(f);
  print_summary(
      fmt::format("{}: wrote {} with its tileset and project; open {} in Tiled, and bring it back with 'zarv "
                  "dungeon from-tiled {} -o FILE'",
                  display_name(args.input), map, project, map));
  return kExitOk;
}

struct FromTiledArgs {
  std::string input;
  std::string output;
};

int run_from_tiled(const FromTiledArgs& args) {
  // No standard-output default: a dungeon file must be named explicitly.
  if (args.output.empty()) {
    report_error("zarv dungeon from-tiled needs -o FILE, the dungeon file to write");
    return kExitUsage;
  }
  // Unlike to-tiled, the overwrite check here comes before the input is read.
  if (refuse_overwriting_inputs({args.input}, {args.output})) return kExitUsage;
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  const auto span = bytes->span();
  auto file = dungeon::tiled::import_map({reinterpret_cast<const char*>(span.data()), span.size()});
  if (!file) {
    // Each problem gets a line of its own, then a count line such as "FILE: 2 problems; nothing
    // written".
    for (const auto& problem : file.error().problems) report_error(display_name(args.input) + ": " + problem);
    report_error(fmt::format("{}: {}; nothing written", display_name(args.input),
                             plural(file.error().problems.size(), "problem", "problems")));
    return kExitFailed;
  }
  // write_result also refuses to send this binary file to a terminal.
  return write_result(args.output, file->bytes(), Content::Binary);
}

}  // namespace

void add_dungeon_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("dungeon", "Dungeon files (dungeon.dat), either byte order");
  // A bare "zarv dungeon" with no subcommand is a usage error.
  group->require_subcommand(1);
  add_conversion(*group, dispatch, "to-json", "Convert a dungeon file to its lossless JSON document",
                 "Write the JSON here", convert::dungeon_to_json, true);
  // The pair of conversions, plain and checked, comes with the kind of document this command
  // expects.
  add_checked_from_json(
      *group, dispatch,
      "Convert a lossless JSON document back to the dungeon file; an inconsistent document (counts its lists "
      "contradict, a file that would read back differently) is refused unless --force is given",
      "Write the dungeon file here",
      {convert::dungeon_from_json, convert::dungeon_from_json_checked, DocumentKind::Dungeon});
  add_conversion(*group, dispatch, "voproject",
                 "Export a dungeon file as an editor-project JSON document (maps, squares and decoded objects)",
                 "Write the JSON here", convert::dungeon_voproject_json, true, ".voproject.json");

  // Held by shared_ptr so that the options, bound to its fields, and the callback capturing it
  // share one object that outlives this function.
  auto draw = std::make_shared<DrawArgs>();
  auto* cmd = group->add_subcommand("draw", "Draw each map of a dungeon file as a PNG picture, one cell per square");
  cmd->add_option("input", draw->input, "Dungeon file, or - for standard input")->required();
  cmd->add_option("-d,--dir", draw->output_dir,
                  "Folder for map-00.png, map-01.png, ... and index.html (created if "
                  "missing)");
  // Not listed: -o names one file everywhere, and the pictures are several.
  cmd->add_option("-o,--output", draw->output)->group("");
  cmd->add_flag("--force", draw->force,
                "Draw into a folder that holds other files; files the command did not write are never replaced");
  // Only whole numbers from 1 to 64 are accepted.
  cmd->add_option("--cell", draw->cell, "Pixels per square side")
      ->transform(number_from(whole_number(1, 64)))
      ->capture_default_str();
  cmd->footer(map_legend());

  auto to_tiled = std::make_shared<ToTiledArgs>();
  auto* tt = group->add_subcommand(
      "to-tiled", "Export a dungeon file as a Tiled map (a level per group layer, objects with named fields)");
  tt->add_option("input", to_tiled->input, "Dungeon file, or - for standard input")->required();
  tt->add_option("-d,--dir", to_tiled->output_dir,
                 "Folder for NAME.tmj, NAME.tiled-project, dungeon-squares.tsj and .png and dungeon-objecttypes.xml "
                 "(created if missing)");
  tt->add_option("-o,--output", to_tiled->output)->group("");
  // dispatch is captured by reference and must outlive the parse that runs this callback.
  tt->callback([&dispatch, to_tiled] { dispatch.action = [to_tiled] { return run_to_tiled(*to_tiled); }; });

  auto from_tiled = std::make_shared<FromTiledArgs>();
  auto* ft = group->add_subcommand(
      "from-tiled",
      "Convert a Tiled map made by to-tiled (edited or not) back to the dungeon file; a map the file cannot hold is "
      "refused with one line per problem");
  ft->add_option("input", from_tiled->input, "Tiled map (.tmj), or - for standard input")->required();
  ft->add_option("-o,--output", from_tiled->output, "Write the dungeon file here");
  ft->callback([&dispatch, from_tiled] { dispatch.action = [from_tiled] { return run_from_tiled(*from_tiled); }; });
  // The callback, like the others, only chooses the action; nothing is drawn until
  // Dispatch::action is run.
  cmd->callback([&dispatch, draw] { dispatch.action = [draw] { return run_draw(*draw); }; });
}

}  // namespace zarv::cli
