// zarv graphics: the archive header, one image as PNG, every image of an
// archive as PNG files, and an HTML contact sheet of them.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "codec/result.hpp"
#include "contact_sheet.hpp"
#include "convert/guard.hpp"
#include "convert/operations.hpp"
#include "graphics_edit.hpp"
#include "identify.hpp"
#include "number_option.hpp"
#include "output_budget.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

struct PngArgs {
  std::string input;
  unsigned cls1 = 0;
  unsigned cls2 = 0;
  unsigned cls4 = 0;
  std::string output;
};

// Refuses a terminal as output before the input is read, so nothing is decoded for output that
// would be refused. When decoding fails because the image is not found or its record is damaged,
// the message gets a hint to run graphics list. Any other failure is reported without a hint.
int run_png(const PngArgs& args) {
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  // The narrowing casts lose nothing: add_class_options restricts each class number to 0..255
  // before run_png sees it.
  const auto png =
      convert::graphics_decode_png(bytes->span(), static_cast<std::uint8_t>(args.cls1),
                                   static_cast<std::uint8_t>(args.cls2), static_cast<std::uint8_t>(args.cls4));
  if (!png) {
    const bool listed_or_not = png.error().get_if<convert::ImageNotFound>() != nullptr ||
                               png.error().get_if<convert::ImageRecordDamaged>() != nullptr;
    report_failure({args.input, bytes->span()}, "graphics", png.error().detail(),
                   listed_or_not ? "; 'zarv graphics list " + display_name(args.input) + "' shows every image record"
                                 : std::string());
    return kExitFailed;
  }
  return write_result(args.output, *png, Content::Binary);
}

// Each class number is padded to three digits, so classes 7, 12 and 200 give "007-012-200.png".
// Names built from numbers below 1000 therefore sort in numeric order.
std::string png_name(const ImageKey& key) {
  char name[32];
  std::snprintf(name, sizeof name, "%03u-%03u-%03u.png", key.cls1, key.cls2, key.cls4);
  return name;
}

// A PNG's size from its header chunk (width and height, big-endian, at
// bytes 16 to 23).
std::pair<std::uint32_t, std::uint32_t> png_size(const std::uint8_t* png, std::size_t len) {
  // A buffer too short to hold the width and height gives 0 by 0 instead of reading past its end.
  // Bytes 00 00 01 40 at offset 16 read as a width of 320.
  if (len < 24) return {0, 0};
  auto be32 = [png](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
           png[at + 3];
  };
  return {be32(16), be32(20)};
}

// One image as PNG, or the reason it failed in the library's words. A
// broken invariant stops only this image, under the library's guard.
codec::Result<codec::ByteBuffer, ConversionError> image_png(const graphics::Archive& archive, const ImageKey& key) {
  auto png = convert::guarded([&] { return convert::archive_image_png(archive, key.cls1, key.cls2, key.cls4); });
  // The error is moved into tl::unexpected because the guarded result and the returned Result are
  // different types.
  if (!png) return tl::unexpected(std::move(png.error()));
  return std::move(*png);
}

// Decodes every image record of one archive into `dir`, one PNG per record,
// named by its class numbers. The archive is parsed once and each distinct
// image decoded once; images that fail are reported, not fatal. When the
// files would take more than the budget allows, nothing is written.
ArchiveSheet extract_archive(const std::string& input, const std::string& display, const fs::path& dir,
                             unsigned max_ratio) {
  ArchiveSheet sheet;
  sheet.name = display;
  auto bytes = read_input(input);
  if (!bytes) {
    // read_input has said why on stderr already.
    sheet.problem = "cannot read " + input;
    sheet.problem_reported = true;
    return sheet;
  }
  auto archive = graphics::Archive::parse(bytes->span());
  if (!archive) {
    // The archive's parse message has other_command_hint's text for these bytes appended to it.
    sheet.problem = archive.error().message() + other_command_hint(bytes->span(), "graphics");
    return sheet;
  }
  // This builds a line such as "format 3, big-endian, 120 items" from the parsed header.
  sheet.facts = "format " + std::to_string(archive->format_version()) + ", " +
                (archive->byte_order() == codec::ByteOrder::Big ? "big-endian" : "little-endian") + ", " +
                plural(archive->entry_count(), "item", "items");
  const auto keys = convert::archive_image_keys(*archive);
  std::vector<std::string> outputs;
  // Every output path is worked out before anything is decoded, so the overwrite check can stop
  // the run before any work is done. Setting would_overwrite makes extract_one exit with the usage
  // status.
  for (const auto& [cls1, cls2, cls4] : keys) outputs.push_back((dir / png_name({cls1, cls2, cls4})).string());
  if (refuse_overwriting_inputs({input}, outputs)) {
    sheet.problem = "an output would overwrite the archive; nothing written";
    sheet.problem_reported = sheet.would_overwrite = true;
    return sheet;
  }
  // Each group holds the indexes of keys that share one image, and only the group's first key is
  // decoded. group_of maps every key to its group's entry in pngs. The size is multiplied by the
  // group's size because each key gets its own file: a 1000-byte PNG shared by 3 keys adds 3000 to
  // total.
  const auto groups = convert::archive_image_groups(*archive, keys);
  const OutputBudget budget(bytes->size(), max_ratio);
  std::vector<std::size_t> group_of(keys.size());
  std::vector<codec::Result<codec::ByteBuffer, ConversionError>> pngs;
  pngs.reserve(groups.size());
  std::uint64_t total = 0;
  std::size_t decoded = 0;
  Progress progress("extracting " + sheet.name, keys.size());
  for (const auto& group : groups) {
    const auto [cls1, cls2, cls4] = keys[group.front()];
    pngs.push_back(image_png(*archive, {cls1, cls2, cls4}));
    for (std::size_t k : group) group_of[k] = pngs.size() - 1;
    if (pngs.back()) total += std::uint64_t{pngs.back()->size()} * group.size();
    decoded += group.size();
    // The budget is checked after each group, so an oversized archive stops before the rest is
    // decoded and before the folder is created. decoded counts the keys covered so far, which is
    // the count the refusal message names.
    if (!budget.allows(total)) {
      sheet.problem = budget_refusal(budget, "the PNG files of " + std::to_string(decoded) + " of its " +
                                                 plural(keys.size(), "image", "images") + " would take " +
                                                 std::to_string(total) + " bytes");
      return sheet;
    }
    progress.advance(decoded);
  }
  progress.finish();
  std::error_code ec;
  // The folder is created only after every image has been decoded within the budget.
  fs::create_directories(dir, ec);
  if (ec) {
    sheet.problem = "cannot create " + terminal_line(dir.string()) + ": " + ec.message();
    return sheet;
  }
  // Files are written in key order. A group whose decode failed adds one failure per key, each
  // with the same reason.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const ImageKey key{keys[k][0], keys[k][1], keys[k][2]};
    const auto& png = pngs[group_of[k]];
    if (!png) {
      sheet.failed.push_back({key, png.error().message()});
      continue;
    }
    const fs::path file = dir / png_name(key);
    // A failed write goes into failed with the reason "cannot write", so report groups it with the
    // other failures. The width and height come from the PNG's own header.
    if (write_output(file.string(), *png)) {
      const auto [width, height] = png_size(png->data(), png->size());
      sheet.images.push_back({key, file, width, height});
    } else {
      sheet.failed.push_back({key, "cannot write " + file.string()});
    }
  }
  return sheet;
}

// Prints what was extracted on stdout and what failed, grouped by reason,
// on stderr. Returns whether everything succeeded.
bool report(const ArchiveSheet& sheet, const fs::path& dir) {
  // A set problem means nothing was extracted. It is printed here unless the code that found it
  // has already said why.
  if (!sheet.problem.empty()) {
    if (!sheet.problem_reported) report_error(sheet.name + ": " + sheet.problem);
    return false;
  }
  const std::size_t total = sheet.images.size() + sheet.failed.size();
  print_summary(sheet.name + ": extracted " + std::to_string(sheet.images.size()) + " of " +
                plural(total, "image", "images") + " to " + dir.string());
  if (sheet.failed.empty()) return true;
  report_error(sheet.name + ": " + std::to_string(sheet.failed.size()) + " of " + plural(total, "image", "images") +
               " failed:");
  // One line per distinct reason naming the first few images it stopped,
  // and only the first few reasons: a damaged archive of 16,000 images
  // must not print a screenful per image.
  constexpr std::size_t kNamed = 5;
  constexpr std::size_t kReasons = 10;
  // std::map orders the reasons by their text, so the ten shown are the first ten alphabetically,
  // not the most frequent. With 12 reasons, the images of the last 2 reasons are added to
  // unshown_images, and a final line says "for 2 other reasons".
  std::map<std::string, std::vector<ImageKey>> by_reason;
  for (const auto& failure : sheet.failed) by_reason[failure.reason].push_back(failure.key);
  std::size_t shown = 0;
  std::size_t unshown_images = 0;
  for (const auto& [reason, keys] : by_reason) {
    // The comparison uses the count before it is incremented, so reasons 0 to 9 are printed.
    if (shown++ >= kReasons) {
      unshown_images += keys.size();
      continue;
    }
    std::string list;
    for (std::size_t i = 0; i < keys.size() && i < kNamed; ++i) list += (i == 0 ? "" : ", ") + key_caption(keys[i]);
    // With 7 images for one reason, five are named, followed by " and 2 more".
    if (keys.size() > kNamed) list += " and " + std::to_string(keys.size() - kNamed) + " more";
    report_error("  " + list + ": " + reason);
  }
  if (unshown_images > 0)
    report_error("  and " + plural(unshown_images, "image", "images") + " more, for " +
                 plural(by_reason.size() - kReasons, "other reason", "other reasons"));
  return false;
}

struct ExtractArgs {
  std::vector<std::string> inputs;
  std::string dir;
  unsigned max_ratio = OutputBudget::kDefaultRatio;
  bool manifest = false;
};

// One archive into `dir`, with its manifest when asked. Returns the exit
// status.
int extract_one(const ExtractArgs& args, const std::string& input, const fs::path& dir) {
  // --manifest reads the input a second time to copy it, so standard input cannot be used. The
  // manifest's files are checked against the input before any extraction starts.
  if (args.manifest) {
    if (input == "-") {
      report_error("--manifest keeps a copy of the archive and needs it as a file, not standard input");
      return kExitUsage;
    }
    if (refuse_overwriting_inputs({input}, extract_manifest_files(dir))) return kExitUsage;
  }
  const ArchiveSheet sheet = extract_archive(input, display_name(input), dir, args.max_ratio);
  // The overwrite refusal has already been reported, so report is skipped and the usage status is
  // returned.
  if (sheet.would_overwrite) return kExitUsage;
  bool ok = report(sheet, dir);
  // Images that failed are left out of the manifest; pack keeps them as
  // they are.
  if (args.manifest && sheet.problem.empty()) {
    auto bytes = read_input(input);
    ok = bytes && write_extract_manifest(bytes->span(), dir, sheet) && ok;
  }
  return ok ? kExitOk : kExitFailed;
}

// One archive straight into DIR; several into a folder each inside DIR,
// named as contact-sheet names them.
int run_extract(const ExtractArgs& args) {
  // A single archive goes straight into DIR, with no sub-folder.
  if (args.inputs.size() == 1) return extract_one(args, args.inputs.front(), args.dir);
  UniqueNames folders;
  int status = kExitOk;
  for (const auto& input : args.inputs) {
    // Standard input is named "stdin". Through UniqueNames, two inputs with the same stem, such as
    // a/gfx.dat and b/gfx.dat, get separate folders.
    const std::string stem = input == "-" ? "stdin" : fs::path(input).stem().string();
    const int one = extract_one(args, input, fs::path(args.dir) / folders.claim(safe_file_name(stem)));
    // The status kept is the largest returned by any archive, so one failure is not hidden by
    // later successes.
    status = std::max(status, one);
  }
  return status;
}

struct SheetArgs {
  std::vector<std::string> inputs;
  std::string dir;
  unsigned max_ratio = OutputBudget::kDefaultRatio;
};

int run_contact_sheet(const SheetArgs& args) {
  const fs::path page = fs::path(args.dir) / "index.html";
  // Only the page is checked against the inputs here. The PNG files are checked per archive inside
  // extract_archive.
  if (refuse_overwriting_inputs(args.inputs, {page.string()})) return kExitUsage;
  std::vector<ArchiveSheet> sheets;
  bool all_ok = true;
  // Each archive gets its own folder inside DIR, named after the file but
  // never able to leave DIR, and never shared by two archives of one name.
  UniqueNames folders;
  for (const auto& input : args.inputs) {
    const std::string stem = input == "-" ? "stdin" : fs::path(input).stem().string();
    const fs::path dir = fs::path(args.dir) / folders.claim(safe_file_name(stem));
    sheets.push_back(extract_archive(input, display_name(input), dir, args.max_ratio));
    // report is evaluated before all_ok, so every archive is reported even after an earlier one
    // has failed.
    all_ok = report(sheets.back(), dir) && all_ok;
  }
  // The page is written even when some archives failed, and it lists every sheet with its problem
  // or images.
  if (!write_contact_sheet(page, sheets)) return kExitFailed;
  print_summary("contact sheet: " + page.string());
  return all_ok ? kExitOk : kExitFailed;
}

struct ListArgs {
  std::string input;
  std::string output;
  bool json = false;
};

// The image records as a table for people, or the export's JSON document.
int run_list(const ListArgs& args) {
  auto bytes = read_input(args.input);
  if (!bytes) return kExitFailed;
  // The JSON path does not parse the archive here. The whole conversion runs under the library's
  // guard and is written through finish.
  if (args.json)
    return finish(convert::guarded([&] { return convert::graphics_list_json(bytes->span()); }),
                  {args.input, bytes->span()}, "graphics", args.output, true);
  auto archive = graphics::Archive::parse(bytes->span());
  if (!archive) {
    report_failure({args.input, bytes->span()}, "graphics", archive.error().message());
    return kExitFailed;
  }
  const auto records = convert::archive_image_records(*archive);
  // The column widths in the heading match the widths in the snprintf format below.
  std::string table = "cls1 cls2 cls4  item      size  payload             underlay\n";
  for (const auto& r : records) {
    // An image with no known size shows "?", and otherwise shows its width and height as, for
    // example, "320x200".
    const std::string size = r.size ? std::to_string((*r.size)[0]) + "x" + std::to_string((*r.size)[1]) : "?";
    char line[160];
    std::snprintf(line, sizeof line, "%4u %4u %4u %5u %9s  %-18s  %s\n", r.cls1, r.cls2, r.cls4, r.item, size.c_str(),
                  std::string(r.payload).c_str(), r.underlay ? ("item " + std::to_string(*r.underlay)).c_str() : "-");
    table += line;
  }
  // The table ends with a count line such as "42 images".
  table += plural(records.size(), "image", "images") + "\n";
  return write_output(args.output, {reinterpret_cast<const std::uint8_t*>(table.data()), table.size()}) ? kExitOk
                                                                                                        : kExitFailed;
}

void add_class_options(CLI::App& cmd, PngArgs& args) {
  // This transform is what limits each class number to 0..255, which makes the uint8_t casts in
  // run_png lossless.
  const auto byte = number_from(whole_number(0, 255));
  cmd.add_option("cls1", args.cls1, "First class number (category), 0 to 255")->required()->transform(byte);
  cmd.add_option("cls2", args.cls2, "Second class number (number in the category), 0 to 255")
      ->required()
      ->transform(byte);
  cmd.add_option("cls4", args.cls4, "Fourth class number (variant), 0 to 255")->required()->transform(byte);
}

}  // namespace

void add_graphics_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("graphics", "Graphics archive (graphics.dat)");
  // Exactly one subcommand must follow graphics.
  group->require_subcommand(1);

  add_conversion(*group, dispatch, "header", "Summarise the archive header as JSON", "Write the JSON here",
                 convert::graphics_header_json, true, ".json");

  // The arguments are static because the callback lambdas use them without capturing them and run
  // after this function has returned.
  static ListArgs list;
  auto* cmd =
      group->add_subcommand("list", "List the archive's images: class numbers, item, size, payload form, underlay");
  add_io_options(*cmd, list.input, list.output, "Write the list here");
  cmd->add_flag("--json", list.json, "The list as a JSON array (what zarv_graphics_list_json gives)");
  // The callback only stores the action. The command itself runs later, when the caller invokes
  // dispatch.action.
  cmd->callback([&dispatch] { dispatch.action = [] { return run_list(list); }; });

  static PngArgs png;
  cmd = group->add_subcommand("png", "One image, selected by its class numbers, as a PNG file");
  cmd->add_option("input", png.input, "Archive file, or - for standard input")->required();
  add_class_options(*cmd, png);
  cmd->add_option("-o,--output", png.output, "Write the PNG here (default: standard output, not a terminal)");
  cmd->callback([&dispatch] { dispatch.action = [] { return run_png(png); }; });

  static ExtractArgs extract;
  cmd = group->add_subcommand("extract",
                              "Every image of one or more archives as PNG files named CLS1-CLS2-CLS4.png; "
                              "failures are summarised and make the exit status 1");
  // Several inputs are allowed, and with more than one, run_extract gives each its own sub-folder.
  cmd->add_option("inputs", extract.inputs, "Archive files, or - for standard input")->required();
  cmd->add_option("-d,--dir", extract.dir,
                  "Folder for the PNG files (created if missing); with several archives, a sub-folder each named "
                  "after the archive")
      ->required();
  add_max_ratio_option(*cmd, extract.max_ratio);
  cmd->add_flag("--manifest", extract.manifest,
                "Also write DIR/manifest.json and a copy of the archive, so that 'zarv graphics pack DIR' "
                "can rebuild it (images that failed are left out and kept as they are)");
  // Like list, extract only records its action here.
  cmd->callback([&dispatch] { dispatch.action = [] { return run_extract(extract); }; });

  static SheetArgs sheet;
  cmd = group->add_subcommand("contact-sheet",
                              "Extract every image of one or more archives and write DIR/index.html, "
                              "one static page showing them all with their class numbers");
  cmd->add_option("inputs", sheet.inputs, "Archive files")->required();
  cmd->add_option("-d,--dir", sheet.dir, "Directory for the page and the PNG files")->required();
  add_max_ratio_option(*cmd, sheet.max_ratio);
  cmd->callback([&dispatch] { dispatch.action = [] { return run_contact_sheet(sheet); }; });

  // The editing subcommands are added to the same graphics group.
  add_graphics_edit_commands(*group, dispatch);
}

}  // namespace zarv::cli
