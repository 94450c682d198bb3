/*
 * Keeps each command group's example commands and see-also lines, and hangs them on the CLI11
 * command tree as help footers. group_help supplies one shared table. add_help_footers searches
 * the commands already added, so it runs after they are built. It first hides the -h/--help
 * options of every subcommand. Then, for each group of the table found among the top-level
 * commands, it gives each subcommand up to two examples that run it and gives the group all its
 * examples and see-also lines; a group with no matching command is skipped.
 */
#include "help_examples.hpp"

#include <CLI/CLI.hpp>

namespace zarv::cli {

// The table is a function-local static built on the first call and returned by reference to every
// caller; each entry holds the group's name, its examples as command and effect pairs, then its
// see-also lines.
const std::vector<GroupHelp>& group_help() {
  static const std::vector<GroupHelp> help = {
      {"info",
       {{"zarv info dungeon.dat graphics.dat", "what each file is, and the command that converts it"},
        {"zarv info -r game/", "every file below a folder; -v lists the ones zarv does not know too"},
        {"zarv info --json game/ | jq '.[].kind'", "the same for scripts"}},
       {"zarv atlas (every file of a folder as a web site)"}},
      {"dungeon",
       {{"zarv dungeon to-json dungeon.dat -o dungeon.json", "the dungeon as its lossless JSON document"},
        {"zarv dungeon from-json dungeon.json -o dungeon.dat", "the edited document back, checked"},
        {"zarv dungeon draw dungeon.dat -d maps", "maps/map-00.png, ... and maps/index.html with the legend"},
        {"zarv dungeon voproject dungeon.dat -o project.json",
         "the editor-project document: maps, squares and every object decoded"},
        {"zarv dungeon to-tiled dungeon.dat -d tiled", "a Tiled map with its tileset and project, to edit in Tiled"},
        {"zarv dungeon from-tiled tiled/dungeon.tmj -o edited.dat",
         "the map back; edits the file cannot hold are refused"},
        {"zarv dungeon to-json -r game/ -d json", "every dungeon file below game/; other files are skipped"}},
       {"zarv save (a savegame keeps its own copy of the dungeon)", "zarv atlas (every map of a game folder)"}},
      {"save",
       {{"zarv save info save.dat", "the party, the clock and each champion as a table"},
        {"zarv save to-json save.dat -o save.json", "the savegame as its JSON document"},
        {"zarv save from-json save.json -o save.dat", "the edited document back; impossible values are refused"}},
       {"zarv dungeon (the dungeon file the savegame started from)"}},
      {"graphics",
       {{"zarv graphics header graphics.dat", "the format version, byte order and entry count as JSON"},
        {"zarv graphics list graphics.dat", "every image record: class numbers, size, payload form"},
        {"zarv graphics png graphics.dat 3 0 0 -o door.png", "one image, chosen by its class numbers"},
        {"zarv graphics extract graphics.dat -d images", "every image as CLS1-CLS2-CLS4.png"},
        {"zarv graphics extract dos/graphics.dat mac/graphics.dat -d images",
         "several archives: images/graphics and images/graphics-2"},
        {"zarv graphics contact-sheet graphics.dat -d sheet", "one page showing every image"},
        {"zarv graphics replace graphics.dat 3-0-0 door.png -o new.dat", "one image replaced by a PNG"},
        {"zarv graphics extract --manifest graphics.dat -d edit && zarv graphics pack edit -o new.dat",
         "every image out, edited in place, and the archive rebuilt"}},
       {"zarv atlas (every archive of a game folder)"}},
      {"music",
       {{"zarv music detect song.hmp", "the container: hmp, smf, mod or modplayer41a"},
        {"zarv music hmp-to-mid song.hmp -o song.mid", "an HMP song as a MIDI file"},
        {"zarv music mid-to-hmp song.mid -o song.hmp", "a MIDI file as an HMP song the game plays"},
        {"zarv music mid-to-hmp song.mid --drop-unsupported -o song.hmp", "the same, leaving out system messages"},
        {"zarv music p41a-to-mod song.p41a -o song.mod", "a packed module as a ProTracker module"},
        {"zarv music mod-to-p41a song.mod -o song.p41a", "a ProTracker module packed as the game keeps it"},
        {"zarv music render song.mod --gain -6 -o song.wav", "a module played into a WAV file, with headroom"}},
       {"zarv sound (Macintosh sounds)", "zarv resfork (the resource forks they come in)"}},
      {"ovn",
       {{"zarv ovn info program.ovn", "hunks, memory sizes and the checksum verdict as JSON"},
        {"zarv ovn roundtrip program.ovn && echo same", "whether the module writes back byte for byte"}},
       {"zarv info (tells an executable from the game's data files)"}},
      {"resfork",
       {{"zarv resfork list sounds.rsrc", "every resource: type, id, size and name"},
        {"zarv resfork extract sounds.rsrc snd 128 -o beep.snd",
         "one resource (types shorter than four "
         "characters are padded with spaces)"},
        {"zarv resfork extract-all sounds.rsrc -d res", "every resource, and every sound also as WAV"},
        {"zarv resfork replace sounds.rsrc snd 128 beep.snd -o new.rsrc",
         "one resource's payload replaced; the wrapper, names and order kept"},
        {"zarv resfork add sounds.adf snd 200 beep.snd -o new.adf", "a new resource, in an AppleDouble file"},
        {"zarv resfork remove sounds.bin TEXT 129 -o new.bin", "one resource taken out of a MacBinary file"}},
       {"zarv sound (one extracted 'snd ' as WAV, and back)"}},
      {"sound",
       {{"zarv sound snd-to-wav beep.snd -o beep.wav", "an extracted 'snd ' resource as WAV"},
        {"zarv sound wav-to-snd beep.wav -o beep.snd",
         "a WAV file as a 'snd ' resource (stereo mixed down, 16 bits rounded to 8)"},
        {"zarv sound wav-to-snd new.wav -o new.snd && zarv resfork replace sounds.rsrc snd 128 new.snd -o out.rsrc",
         "a new sound put into the fork in place of the old"}},
       {"zarv resfork (where the sounds come from)"}},
  };
  return help;
}

namespace {

// Each command is indented two spaces with its effect six spaces beneath it; the text ends without
// a newline, and add_footer separates it from any earlier footer.
std::string footer_of(const GroupHelp& help) {
  std::string text = "EXAMPLES:\n";
  for (const Example& e : help.examples) {
    text += "  " + std::string(e.command) + "\n      " + std::string(e.effect) + "\n";
  }
  text += "\nSEE ALSO:\n";
  for (std::string_view see : help.see_also) text += "  " + std::string(see) + "\n";
  text += "  man zarv; zarv --help";
  return text;
}

}  // namespace

namespace {

// -h and --help work in every command, as the main --help says; listing
// them again under every command's options only lengthens each list.
void hide_help_options(CLI::App& command) {
  // Recurses to every depth; an option with an empty group is left out of the option listing but
  // still parses, and the root's own help option is untouched because only subcommands are
  // visited.
  for (CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
    if (CLI::Option* help = sub->get_help_ptr()) help->group("");
    hide_help_options(*sub);
  }
}

// The examples of one command of a group: those that run it, at most two.
std::string leaf_examples(const GroupHelp& help, const std::string& leaf) {
  constexpr std::size_t kShown = 2;
  const std::string runs = "zarv " + std::string(help.group) + " " + leaf;
  std::string text;
  std::size_t shown = 0;
  for (const Example& e : help.examples) {
    const std::string command(e.command);
    // The run text may appear anywhere, so a command later in a chain counts: pack gets "zarv
    // graphics extract --manifest graphics.dat -d edit && zarv graphics pack edit -o new.dat"
    // through its second half.
    const std::size_t at = command.find(runs);
    // This is computed even when nothing was found, but unsigned arithmetic wraps without harm and
    // the value is only read after the npos test.
    const std::size_t after = at + runs.size();
    // The match must end the command or be followed by a space, so "zarv resfork extract" does not
    // pick up "zarv resfork extract-all sounds.rsrc -d res".
    if (at == std::string::npos || (after < command.size() && command[after] != ' ')) continue;
    text += "  " + command + "\n      " + std::string(e.effect) + "\n";
    // Examples are taken in table order: graphics extract shows the single-archive and
    // several-archive examples and stops, so the --manifest example goes to its own leaf only
    // through pack.
    if (++shown == kShown) break;
  }
  // An empty result means no example runs this leaf, and add_footer then leaves the leaf's footer
  // as it was.
  return text.empty() ? text : "EXAMPLES:\n" + text;
}

void add_footer(CLI::App& command, const std::string& text) {
  if (text.empty()) return;
  const std::string before = command.get_footer();
  // Appends rather than replaces, with a blank line between, so a footer a command set when it was
  // built is kept above the examples.
  command.footer((before.empty() ? "" : before + "\n\n") + text);
}

}  // namespace

void add_help_footers(CLI::App& app) {
  hide_help_options(app);
  for (const GroupHelp& help : group_help()) {
    // Only direct subcommands of the root are searched, by exact name, and the first match is
    // used.
    const auto found = app.get_subcommands([&](const CLI::App* sub) { return sub->get_name() == help.group; });
    if (found.empty()) continue;
    CLI::App* group = found.front();
    // Each leaf gets only its own examples, while the group below gets the whole list and the
    // see-also lines.
    for (CLI::App* leaf : group->get_subcommands([](const CLI::App*) { return true; }))
      add_footer(*leaf, leaf_examples(help, leaf->get_name()));
    add_footer(*group, footer_of(help));
  }
}

}  // namespace zarv::cli
