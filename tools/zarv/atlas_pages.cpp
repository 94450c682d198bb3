/*
 * Writes one HTML page per identified file of the atlas, with the page's assets in a folder named
 * after its stem under files/. write_file_page opens a Page with the title and the file's kind and
 * summary, then hands it to the builder for that kind. Each builder parses the bytes through the
 * library and appends tables, map pictures, audio players or download links. It notes what it
 * could not show with problem(), or drops the whole page with refuse(). finish() writes the page
 * unless it was refused, and returns the refusal or problems that the index reports.
 */
#include "atlas_pages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <variant>

#include "cli_support.hpp"
#include "convert/detect_dungeon.hpp"
#include "convert/detect_save.hpp"
#include "convert/edit_check.hpp"
#include "convert/operations.hpp"
#include "convert/output_policy.hpp"
#include "dungeon/body.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "graphics/archive.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"
#include "map_picture.hpp"
#include "music/hmp/hmp.hpp"
#include "ovn/ovn.hpp"
#include "resource_names.hpp"
#include "saves/save_dump.hpp"

namespace zarv::cli {
namespace {

// Pixels per square side: small maps are drawn larger, so that every map
// is easy to point into; the page's script reads the size from the picture.
unsigned cell_for(const MapGrid& grid) { return std::clamp(320u / std::max({grid.width, grid.height, 1u}), 12u, 32u); }

// One page being built: its HTML, the files it links to, and what failed.
class Page {
 public:
  // Every page lives in files/, so the head and tail link the shared style through "../".
  Page(const PagePlace& place, SiteFolder& site) : place_(place), site_(site) {
    html += page_head(place.title, "../");
    html += "<h1>" + html_escape(place.title) + "</h1>\n";
  }

  // Stores an asset beside the page; returns its link from the page, or
  // nothing (the failure noted) when it cannot be written.
  std::optional<std::string> asset(const std::string& name, std::span<const std::uint8_t> bytes) {
    // The link is relative to the page, while the site path adds files/, so the asset lands in the
    // page's own stem folder.
    const std::string link = place_.stem + "/" + name;
    if (auto failed = site_.put("files/" + link, bytes); !failed.empty()) {
      problem(failed);
      return std::nullopt;
    }
    return link;
  }

  // Says on the page, and to the index, that something could not be shown.
  void problem(const std::string& text) {
    html += "<p class=\"problem\">" + html_escape(text) + "</p>\n";
    // Problems are joined with "; " into one line for the index, while each one also gets its own
    // paragraph on the page.
    if (!problems_.empty()) problems_ += "; ";
    problems_ += text;
  }

  // Says that the file is not shown at all, and why: no page is written.
  void refuse(std::string why) { refused_ = std::move(why); }

  // A refusal wins: its reason is returned and no page is written. A failed page write is returned
  // in place of the problems, since the page it would report them on is missing.
  PageOutcome finish() {
    if (!refused_.empty()) return {refused_, {}};
    html += page_tail("../");
    if (auto failed = site_.put_text(place_.page, html); !failed.empty()) return {{}, failed};
    return {{}, problems_};
  }

  // Public so that the builders can append to it directly.
  std::string html;

 private:
  // Held by reference, so the PagePlace must outlive the Page.
  const PagePlace& place_;
  SiteFolder& site_;
  std::string problems_;
  std::string refused_;
};

std::span<const std::uint8_t> bytes_of(const codec::ByteBuffer& buffer) { return {buffer.data(), buffer.size()}; }

// Cells are inserted as they are, so callers escape any text that came from the file.
std::string row(std::initializer_list<std::string> cells, const char* tag = "td") {
  std::string out = "<tr>";
  for (const auto& cell : cells) out += fmt::format("<{0}>{1}</{0}>", tag, cell);
  return out + "</tr>\n";
}

std::string num(std::uint64_t n) { return "<span class=\"mono\">" + std::to_string(n) + "</span>"; }

// An <audio> player for a WAV file stored beside the page, with its length.
void audio_player(Page& page, const std::string& name, const codec::ByteBuffer& wav, double seconds) {
  // When the WAV cannot be stored, no player is added; asset() has already noted the failure.
  if (auto link = page.asset(name, bytes_of(wav))) {
    page.html +=
        fmt::format("<p><audio controls preload=\"none\" src=\"{}\"></audio> {:.2f} s, <a href=\"{}\">{}</a></p>\n",
                    html_escape(*link), seconds, html_escape(*link), html_escape(name));
  }
}

// The seconds a WAV file of ours plays: its data bytes over its byte rate,
// both read from the fixed 44-byte header the library writes.
double wav_seconds(const codec::ByteBuffer& wav) {
  // Anything shorter than the header plays 0 seconds. For example, 176400 data bytes at a byte
  // rate of 176400 (44100 Hz, 16-bit stereo) give 1.00 s; a zero rate also gives 0.
  if (wav.size() < 44) return 0;
  auto le32 = [&](std::size_t at) {
    return std::uint32_t{wav[at]} | std::uint32_t{wav[at + 1]} << 8 | std::uint32_t{wav[at + 2]} << 16 |
           std::uint32_t{wav[at + 3]} << 24;
  };
  const std::uint32_t byte_rate = le32(28);
  return byte_rate == 0 ? 0 : static_cast<double>(le32(40)) / byte_rate;
}

// ---- maps -------------------------------------------------------------------

// A map picture with its caption; `mark` is the party drawn on it. With
// `counted`, the page's script writes the map's objects into the caption.
void map_figure(Page& page, const MapGrid& grid, std::size_t index, const std::optional<StartMark>& mark,
                bool counted) {
  // The picture is named map-NN.png with a two-digit index. data-map and data-cell let the square
  // script turn pointer pixels into squares, and the counts span is filled in by that same script.
  const unsigned cell = cell_for(grid);
  const Picture picture = draw_map(grid, cell, mark);
  const auto link = page.asset(fmt::format("map-{:02}.png", index), encode_png(picture));
  if (!link) return;
  page.html += fmt::format(
      "<figure class=\"map\"><img src=\"{}\" width=\"{}\" height=\"{}\" data-map=\"{}\" data-cell=\"{}\" "
      "alt=\"map {}\">"
      "<figcaption>map {}: {} &times; {} squares{}</figcaption></figure>\n",
      html_escape(*link), picture.width, picture.height, index, cell, index, index, grid.width, grid.height,
      counted ? fmt::format("<br><span class=\"counts\" data-map=\"{}\"></span>", index) : "");
}

// The editor-project document inside the page, for the script that shows a
// square's contents: '<' only ever stands inside JSON strings, where its
// escape means the same, so the document cannot end the script element.
std::string embedded_json(std::span<const std::uint8_t> json) {
  std::string out;
  out.reserve(json.size());
  for (auto c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Shows what lies on the square under the pointer (a click keeps it), and
// counts each map's objects by kind, from the editor-project document: its
// maps hold the tile bytes as hex and the first object of every square,
// column by column; each object links to the next on its square and to the
// first it holds.
constexpr std::string_view kSquareScript = R"(<script>
(function () {
  'use strict';
  var doc = JSON.parse(document.getElementById('project').textContent);
  var panel = document.getElementById('square');
  function walk(ref, indent, visit) {
    for (var guard = 0; ref >= 0 && ref < doc.objs.length && guard < doc.objs.length; guard++) {
      var obj = doc.objs[ref];
      visit(obj, indent);
      if (obj.childObjRef !== undefined && obj.childObjRef >= 0) walk(obj.childObjRef, indent + '  ', visit);
      ref = obj.nextObjRef;
    }
  }
  function fields(obj) {
    var parts = [];
    Object.keys(obj).forEach(function (key) {
      if (key !== 'type' && key !== 'nextObjRef' && key !== 'childObjRef') parts.push(key + ' ' + JSON.stringify(obj[key]));
    });
    return parts.join(', ');
  }
  function describe(mapIndex, x, y) {
    var map = doc.maps[mapIndex];
    if (!map || x < 0 || y < 0 || x >= map.width || y >= map.height) return '';
    var p = x * map.height + y;
    var tile = parseInt(map.tiles.substr(2 * p, 2), 16);
    var lines = ['map ' + mapIndex + ', square (' + x + ', ' + y + '): tile byte 0x' + map.tiles.substr(2 * p, 2) +
                 ', type ' + (tile >> 5)];
    walk(map.tileObjRefs[p], '  ', function (obj, indent) { lines.push(indent + obj.type + ': ' + fields(obj)); });
    if (lines.length === 1) lines.push('  no objects');
    return lines.join('\n');
  }
  function at(event) {
    var img = event.target;
    var cell = Number(img.dataset.cell);
    return describe(Number(img.dataset.map), Math.floor(event.offsetX / cell), Math.floor(event.offsetY / cell));
  }
  var pinned = false;
  document.querySelectorAll('img[data-map]').forEach(function (img) {
    img.addEventListener('mousemove', function (e) { if (!pinned) panel.textContent = at(e); });
    img.addEventListener('click', function (e) { pinned = true; panel.textContent = at(e); });
  });
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape') pinned = false; });
  document.querySelectorAll('.counts[data-map]').forEach(function (span) {
    var map = doc.maps[Number(span.dataset.map)], counts = {};
    if (!map) return;
    map.tileObjRefs.forEach(function (ref) {
      walk(ref, '', function (obj) { counts[obj.type] = (counts[obj.type] || 0) + 1; });
    });
    var kinds = Object.keys(counts).sort();
    span.textContent = kinds.length ? kinds.map(function (k) { return counts[k] + ' ' + k; }).join(', ') : 'no objects';
  });
})();
</script>
)";

// The dungeon as a Tiled map with the files beside it that Tiled opens it
// with, linked for a modder to download and edit; `zarv dungeon from-tiled`
// brings the map back.
void tiled_files(Page& page, std::span<const std::uint8_t> bytes) {
  // An export failure is noted and nothing is linked. If any of the five files cannot be stored,
  // the list stops there and its paragraph is left out; asset() has already noted why.
  auto exported = convert::dungeon_tiled_export(bytes);
  if (!exported) return page.problem("the Tiled map: " + exported.error().message());
  const std::array<std::pair<std::string_view, codec::ByteBuffer>, 5> files = {{
      {"dungeon.tmj", std::move(exported->map)},
      {"dungeon.tiled-project", dungeon::tiled::project_json()},
      {dungeon::tiled::kTileset, dungeon::tiled::tileset_json()},
      {dungeon::tiled::kTilesetImage, convert::tiled_tileset_png()},
      {dungeon::tiled::kObjectTypesFile, dungeon::tiled::object_types_xml()},
  }};
  std::string links;
  for (const auto& [name, file] : files) {
    const auto link = page.asset(std::string(name), bytes_of(file));
    if (!link) return;
    links += std::string(links.empty() ? "" : ", ") + "<a href=\"" + html_escape(*link) + "\" download>" +
             html_escape(name) + "</a>";
  }
  page.html += "<p>As a Tiled map, every object and field named: " + links +
               " (open the project in Tiled; <code>zarv dungeon from-tiled dungeon.tmj -o FILE</code> makes the "
               "dungeon file again)</p>\n";
}

// Order: object counts, maps with the party's start on its map, then the project document that the
// square script needs, then the Tiled files. If the project document fails, the maps stay but
// their captions get no counts, and the Tiled files are skipped too.
void dungeon_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto dungeon = convert::parse_dungeon(bytes);
  if (!dungeon) return page.problem(dungeon.error().message());
  const DungeonPlan plan = plan_of(*dungeon);
  const auto& o = dungeon->objects;
  page.html += "<h2>Objects</h2>\n<table>\n" + row({"kind", "records"}, "th");
  const std::array<std::pair<const char*, std::size_t>, 13> counts = {{
      {"doors", o.doors.size()},
      {"teleporters", o.teleporters.size()},
      {"texts", o.texts.size()},
      {"actuators", o.actuators.size()},
      {"creatures", o.creatures.size()},
      {"weapons", o.weapons.size()},
      {"clothes", o.clothes.size()},
      {"scrolls", o.scrolls.size()},
      {"potions", o.potions.size()},
      {"chests", o.chests.size()},
      {"miscellaneous", o.misc.size()},
      {"missiles", o.missiles.size()},
      {"clouds", o.clouds.size()},
  }};
  for (const auto& [kind, n] : counts) page.html += row({kind, num(n)});
  page.html += "</table>\n<h2>Maps</h2>\n" + map_legend_html();
  page.html +=
      "<p>Under each map, its objects by kind. Point at a square to see what lies there; click to keep it, "
      "Escape to follow the pointer again.</p>\n";
  page.html += "<div id=\"square\" class=\"square\"></div>\n<div class=\"maps\">\n";
  for (std::size_t i = 0; i < plan.maps.size(); ++i) {
    std::optional<StartMark> start;
    // Only the start map carries the party mark.
    if (i == plan.start_map) start = StartMark{plan.start_x, plan.start_y, plan.start_dir};
    map_figure(page, plan.maps[i], i, start, true);
  }
  page.html += "</div>\n";
  auto project = convert::dungeon_voproject_json(bytes);
  if (!project) return page.problem("the editor-project document: " + project.error().message());
  if (auto link = page.asset("project.json", bytes_of(*project))) {
    page.html += "<p>The editor-project document: <a href=\"" + html_escape(*link) + "\">project.json</a></p>\n";
  }
  // The copy embedded in the page is written even when project.json could not be stored, since the
  // script reads the embedded one.
  page.html += "<script type=\"application/json\" id=\"project\">" + embedded_json(bytes_of(*project)) + "</script>\n";
  page.html += kSquareScript;
  tiled_files(page, bytes);
}

// ---- savegames --------------------------------------------------------------

// The map of the party's level, its descriptor from the savegame's map
// table and its squares from the dungeon sections the savegame carries;
// nothing when they do not hold that map.
std::optional<MapGrid> saved_level(const saves::SaveDump& dump, const saves::SaveFile& save, std::size_t level) {
  // The map offset is clamped to the block, so an offset past its end hands MapBody::parse an
  // empty span to reject.
  const auto maps = convert::save_maps(dump);
  if (level >= maps.size()) return std::nullopt;
  const std::span<const std::uint8_t> block = bytes_of(save.map_data);
  const std::size_t offset = std::min<std::size_t>(maps[level].map_offset, block.size());
  auto body = dungeon::MapBody::parse(block.subspan(offset), maps[level], level);
  if (!body) return std::nullopt;
  MapGrid grid;
  grid.width = body->width;
  grid.height = body->height;
  grid.tiles.assign(body->tiles.begin(), body->tiles.end());
  // has_objects is built tile by tile, so it stays parallel to tiles.
  for (const dungeon::Tile t : grid.tiles) grid.has_objects.push_back(dungeon::tile_has_objects(t));
  return grid;
}

void save_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto detected = convert::detect_save(bytes);
  if (!detected) return page.problem(detected.error().message());
  // The sections come along for the map of the party's level.
  auto dump = saves::SaveDump::self_contained(detected->save, detected->variant);
  if (!dump) return page.problem("the gameplay does not decode: " + dump.error().message());
  if (dump->header.save_name)
    page.html += "<p>Saved as &ldquo;" + html_escape(*dump->header.save_name) + "&rdquo;</p>\n";
  for (const auto& warning : convert::save_value_problems(*dump)) {
    page.html += "<p class=\"problem\">warning: " + html_escape(warning) + "</p>\n";
  }
  const auto& party = dump->gameplay.savegamebuffer;
  page.html += "<h2>Clock</h2>\n<table>\n" + row({"game tick", num(party.game_tick)}) +
               row({"last creature tick", num(party.last_creature_tick)}) +
               row({"last action tick", num(party.last_action_tick)}) + "</table>\n";
  page.html +=
      "<h2>Party</h2>\n<table>\n" + row({"champion", "title", "hit points", "stamina", "mana", "food", "water"}, "th");
  for (std::size_t i = 0; i < dump->gameplay.champions.size(); ++i) {
    const auto& c = dump->gameplay.champions[i];
    const std::string name = html_escape(convert::name_text(c.name1));
    // Only the champion at the active index is shown in bold.
    page.html += row({i == party.active_hero_idx ? "<strong>" + name + "</strong> (active)" : name,
                      html_escape(convert::name_text(c.name2)), fmt::format("{} / {}", c.cur_hp, c.max_hp),
                      fmt::format("{} / {}", c.cur_stamina, c.max_stamina), fmt::format("{} / {}", c.cur_mp, c.max_mp),
                      num(c.food), num(c.water)});
  }
  // player_dir & 3 keeps any stored value inside the four names.
  static constexpr const char* kFacing[4] = {"north", "east", "south", "west"};
  page.html += "</table>\n<p>On map " + std::to_string(party.player_map) + " at (" + std::to_string(party.player_x) +
               ", " + std::to_string(party.player_y) + "), facing " + kFacing[party.player_dir & 3] + "</p>\n";
  // If the party's map is missing, the page keeps the party tables and notes the problem instead
  // of a picture.
  auto level = saved_level(*dump, detected->save, party.player_map);
  if (!level) return page.problem("the savegame's dungeon sections hold no map " + std::to_string(party.player_map));
  page.html += map_legend_html() + "<div class=\"maps\">\n";
  map_figure(page, *level, party.player_map, StartMark{party.player_x, party.player_y, party.player_dir & 3u}, false);
  page.html += "</div>\n";
}

// ---- graphics ---------------------------------------------------------------

void graphics_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto archive = graphics::Archive::parse(bytes);
  if (!archive) return page.problem(archive.error().message());
  // Every image is made before any is written, each group of records that
  // make one picture once, and counted as the files it becomes: an archive
  // whose records name one image thousands of times is refused as `zarv
  // graphics extract` refuses it, by the library's output budget.
  const auto keys = convert::archive_image_keys(*archive);
  const auto groups = convert::archive_image_groups(*archive, keys);
  const convert::OutputBudget budget(bytes.size());
  // Each entry is one group's PNG or its error. Failed groups add nothing to the total but still
  // reach the image list with their message.
  std::vector<decltype(convert::archive_image_png(*archive, 0, 0, 0))> pngs;
  pngs.reserve(groups.size());
  // Maps each image key to the PNG of its group, so shared pictures are made once.
  std::vector<std::size_t> group_of(keys.size());
  std::uint64_t total = 0;
  std::size_t made = 0;
  for (const auto& group : groups) {
    const auto& [cls1, cls2, cls4] = keys[group.front()];
    pngs.push_back(convert::archive_image_png(*archive, cls1, cls2, cls4));
    for (std::size_t k : group) group_of[k] = pngs.size() - 1;
    // A PNG counts once per key, since each key becomes its own file: a 2,000-byte PNG shared by 3
    // keys counts 6,000 bytes.
    if (pngs.back()) total += std::uint64_t{pngs.back()->size()} * group.size();
    made += group.size();
    // The check runs after each group, so the page is refused as soon as the running total passes
    // the budget, before any file is written.
    if (!budget.allows(total)) {
      return page.refuse(budget.refusal("the PNG files of " + std::to_string(made) + " of its " +
                                        plural(keys.size(), "image", "images") + " would take " +
                                        std::to_string(total) + " bytes") +
                         "; 'zarv graphics extract --max-ratio N' writes them");
    }
  }
  // The header table is written only after the budget check passes.
  page.html += "<h2>Header</h2>\n<table>\n" + row({"format", num(archive->format_version())}) +
               row({"byte order", archive->byte_order() == codec::ByteOrder::Big ? "big-endian" : "little-endian"}) +
               row({"items", num(archive->entry_count())}) + "</table>\n";
  // The facts of each image from the first record of its class numbers.
  std::map<std::array<std::uint8_t, 3>, convert::ImageRecordInfo> facts_of;
  // try_emplace keeps the first record of each class triple and ignores the later ones.
  for (const auto& r : convert::archive_image_records(*archive)) facts_of.try_emplace({r.cls1, r.cls2, r.cls4}, r);
  std::string sheet = "<h2>Contact sheet</h2>\n<div class=\"sheet\">\n";
  std::string images = "<h2>Images</h2>\n";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto& r = facts_of.at(keys[k]);
    // A label such as "3-0-12" names the PNG and forms the anchor that the contact sheet links to.
    const std::string label = fmt::format("{}-{}-{}", r.cls1, r.cls2, r.cls4);
    const std::string size = r.size ? fmt::format("{} &times; {}", (*r.size)[0], (*r.size)[1]) : "cut short";
    std::string facts = fmt::format("classes {} {} {}, item {}, {}, {} payload", r.cls1, r.cls2, r.cls4, r.item, size,
                                    html_escape(r.payload));
    if (r.underlay) facts += fmt::format(", over item {}", *r.underlay);
    const auto& png = pngs[group_of[k]];
    // An image whose PNG failed is listed with its error and gets no place on the contact sheet.
    if (!png) {
      images += "<p id=\"i" + label + "\">" + facts + ": <span class=\"problem\">" +
                html_escape(png.error().message()) + "</span></p>\n";
      continue;
    }
    const auto link = page.asset("image-" + label + ".png", bytes_of(*png));
    // When the asset cannot be stored, the image is left off both lists; asset() has already noted
    // it.
    if (!link) continue;
    sheet += "<figure><a href=\"#i" + label + "\"><img src=\"" + html_escape(*link) + "\" alt=\"" + label +
             "\"></a><figcaption>" + label + "</figcaption></figure>\n";
    images += "<figure id=\"i" + label + "\"><img src=\"" + html_escape(*link) + "\" alt=\"" + label +
              "\"><figcaption>" + facts + "</figcaption></figure>\n";
  }
  page.html += sheet + "</div>\n" + images;
}

// ---- music and sounds -------------------------------------------------------

// What one track of a song holds, for the track list.
struct TrackFacts {
  std::size_t events = 0, notes = 0;
  std::uint32_t ticks = 0;
  std::set<unsigned> channels;
  std::set<unsigned> programs;
};

// Ticks add up every delta event. A NoteOn whose data[1] is 0 is not counted as a note, but its
// channel is still recorded. Channels are shown from 1, so channel 0 reads as 1, while programs
// keep their raw numbers.
TrackFacts track_facts(const music::hmp::Track& track) {
  TrackFacts f;
  f.events = track.events.size();
  for (const auto& event : track.events) {
    if (const auto* d = std::get_if<music::hmp::Delta>(&event)) f.ticks += d->ticks;
    if (const auto* n = std::get_if<music::hmp::NoteOn>(&event)) {
      if (n->data[1] != 0) ++f.notes;
      f.channels.insert(n->channel + 1u);
    }
    if (const auto* p = std::get_if<music::hmp::ProgramChange>(&event)) f.programs.insert(p->data[0]);
  }
  return f;
}

// Values come out in ascending order because they are held in a set; an empty set shows as an en
// dash.
std::string joined(const std::set<unsigned>& values) {
  std::string out;
  for (unsigned v : values) {
    if (!out.empty()) out += ' ';
    out += std::to_string(v);
  }
  return out.empty() ? "&ndash;" : out;
}

void hmp_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto song = music::Hmp::parse(bytes);
  if (!song) return page.problem(song.error().message());
  // The MIDI link and tempo appear only if the converted file could be stored; the track table
  // follows either way, with tracks numbered from 0.
  if (auto link = page.asset("song.mid", bytes_of(song->to_smf()))) {
    page.html += "<p><a href=\"" + html_escape(*link) + "\" download>song.mid</a> (Standard MIDI File)";
    if (song->bpm != 0) page.html += ", " + std::to_string(song->bpm) + " beats a minute";
    page.html += "</p>\n";
  }
  page.html += "<h2>Tracks</h2>\n<table>\n" + row({"track", "events", "notes", "ticks", "channels", "programs"}, "th");
  for (std::size_t i = 0; i < song->tracks.size(); ++i) {
    const TrackFacts f = track_facts(song->tracks[i]);
    page.html += row({num(i), num(f.events), num(f.notes), num(f.ticks), joined(f.channels), joined(f.programs)});
  }
  page.html += "</table>\n";
}

void midi_page(Page& page, std::span<const std::uint8_t> bytes) {
  // The file is stored as it is, with no conversion.
  if (auto link = page.asset("song.mid", bytes)) {
    page.html += "<p><a href=\"" + html_escape(*link) + "\" download>song.mid</a> (Standard MIDI File)</p>\n";
  }
}

void module_page(Page& page, std::span<const std::uint8_t> bytes) {
  // The library's song limit holds here as everywhere: a module that would
  // play longer is refused before it is played. A song that cannot be
  // played has nothing to show either.
  auto wav = convert::music_render_mod_wav(bytes);
  // A module that cannot be rendered refuses the page rather than noting a problem, so no page
  // exists for it.
  if (!wav) return page.refuse(wav.error().message());
  page.html += "<p>Played once through at 44,100 Hz, 16-bit stereo.</p>\n";
  audio_player(page, "module.wav", *wav, wav_seconds(*wav));
}

void sound_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto wav = convert::music_snd_to_wav(bytes);
  if (!wav) return page.problem(wav.error().message());
  audio_player(page, "sound.wav", *wav, wav_seconds(*wav));
}

void resource_fork_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto fork = mac::ResourceFork::open(bytes);
  if (!fork) return page.problem(fork.error().message());
  // The rules of `zarv resfork extract-all`: resources that share payload
  // bytes are refused, and so are sounds that would take more than the
  // output budget; every sound is made before any is written.
  if (auto shared = convert::shared_payload_refusal(*fork)) {
    return page.refuse(*shared + "; 'zarv resfork extract-all --allow-shared-payloads' writes each one");
  }
  // The type code is four characters, and its last one is a space.
  static constexpr mac::TypeCode kSound = {'s', 'n', 'd', ' '};
  const convert::OutputBudget budget(bytes.size());
  // Each slot parallels a resource. It is empty for a resource of another type, holds the parse
  // error for a sound that failed, and holds the sound otherwise.
  std::vector<std::optional<decltype(mac::Snd::parse(fork->resources.front().data))>> sounds(fork->resources.size());
  std::vector<codec::ByteBuffer> wavs(fork->resources.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < fork->resources.size(); ++i) {
    if (fork->resources[i].type_code != kSound) continue;
    sounds[i] = mac::Snd::parse(fork->resources[i].data);
    if (!*sounds[i]) continue;
    wavs[i] = (*sounds[i])->to_wav();
    // Only sounds that parsed add their WAV size, and the budget is checked after each one, before
    // anything is written.
    total += wavs[i].size();
    if (!budget.allows(total))
      return page.refuse(budget.refusal("its sounds would take " + std::to_string(total) + " bytes as WAV files"));
  }
  page.html += "<table>\n" + row({"type", "id", "name", "bytes", "sound"}, "th");
  for (std::size_t i = 0; i < fork->resources.size(); ++i) {
    const auto& r = fork->resources[i];
    std::string sound;
    // A failed sound shows its error. A sound whose WAV could not be stored leaves the cell empty,
    // and any resource that is not a sound leaves it empty too.
    if (sounds[i] && !*sounds[i]) {
      sound = "<span class=\"problem\">" + html_escape(sounds[i]->error().message()) + "</span>";
    } else if (sounds[i]) {
      const auto link = page.asset(resource_file_stem(r.type_code, r.id) + ".wav", bytes_of(wavs[i]));
      if (link) {
        sound = fmt::format("<audio controls preload=\"none\" src=\"{}\"></audio> {:.2f} s", html_escape(*link),
                            wav_seconds(wavs[i]));
      }
    }
    page.html += "<tr><td><code>" + html_escape(escaped_text(r.type_code)) + "</code></td><td class=\"num\">" +
                 std::to_string(r.id) + "</td><td>" + (r.name ? html_escape(escaped_text(*r.name)) : "") +
                 "</td><td class=\"num\">" + std::to_string(r.data.size()) + "</td><td>" + sound + "</td></tr>\n";
  }
  page.html += "</table>\n";
}

// ---- executables ------------------------------------------------------------

std::string check_text(const ovn::ChecksumCheck& check) {
  // Values print with 0x and four hex digits, so 171 reads as 0x00ab.
  switch (check.status) {
    case ovn::CheckStatus::Valid:
      return fmt::format("valid ({:#06x})", check.stored);
    case ovn::CheckStatus::Mismatch:
      return fmt::format("<span class=\"problem\">broken: stored {:#06x}, computed {:#06x}</span>", check.stored,
                         check.computed);
    case ovn::CheckStatus::NotChecked:
      return "not checked";
  }
  // Reached only by a status outside the three cases.
  return "not checked";
}

void executable_page(Page& page, std::span<const std::uint8_t> bytes) {
  auto module = ovn::Ovn::parse(bytes);
  if (!module) return page.problem(module.error().message());
  const auto report = module->verify_checksums();
  // The summary line gives the overall verdict; each of the four checksums then gets its own row.
  page.html += std::string("<p>Checksums: <strong>") + (report.all_valid() ? "all valid" : "not all valid") +
               "</strong></p>\n<table>\n" + row({"checksum", "verdict"}, "th") +
               row({"header and hunk table", check_text(report.header)}) +
               row({"type-0x10 hunk", check_text(report.bss_hunk)}) +
               row({"type-0x11 hunk", check_text(report.guarded_hunk)}) + row({"code", check_text(report.code)}) +
               "</table>\n<h2>Hunks</h2>\n<table>\n" + row({"hunk", "type", "offset", "bytes"}, "th");
  for (std::size_t i = 0; i < module->hunks().size(); ++i) {
    const auto& h = module->hunks()[i];
    page.html += row({num(i), fmt::format("{:#06x}", h.hunk_type), num(h.file_off), num(h.size)});
  }
  page.html += "</table>\n";
}

}  // namespace

PageOutcome write_file_page(const convert::Identified& found, std::span<const std::uint8_t> bytes,
                            const PagePlace& place, SiteFolder& site) {
  Page page(place, site);
  page.html += "<p>" + html_escape(convert::kind_name(found.kind)) + ", " + html_escape(found.summary) + " (" +
               std::to_string(bytes.size()) + " bytes)</p>\n";
  // A kind without a case here gets only the summary line before finish().
  switch (found.kind) {
    case convert::FileKind::Dungeon:
      dungeon_page(page, bytes);
      break;
    case convert::FileKind::Savegame:
      save_page(page, bytes);
      break;
    case convert::FileKind::GraphicsArchive:
      graphics_page(page, bytes);
      break;
    case convert::FileKind::HmpSong:
      hmp_page(page, bytes);
      break;
    case convert::FileKind::StandardMidi:
      midi_page(page, bytes);
      break;
    case convert::FileKind::TrackerModule:
    case convert::FileKind::PackedModule:
      module_page(page, bytes);
      break;
    case convert::FileKind::ResourceFork:
      resource_fork_page(page, bytes);
      break;
    case convert::FileKind::HunkExecutable:
      executable_page(page, bytes);
      break;
    case convert::FileKind::MacSound:
      sound_page(page, bytes);
      break;
  }
  return page.finish();
}

}  // namespace zarv::cli
