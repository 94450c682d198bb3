// zarv graphics replace: one image of an archive replaced by a PNG.
// zarv graphics pack: an extracted folder (with its manifest) back into an
// archive, re-encoding only the images whose PNG was changed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphics/replace.hpp"
#include "graphics_edit.hpp"
#include "identify.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace zarv::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "manifest.json";
constexpr const char* kArchiveCopyName = "archive.dat";
constexpr std::string_view kManifestFormat = "zarv-graphics-extract";
constexpr unsigned kManifestVersion = 1;

// "CLS1-CLS2-CLS4", three numbers 0 to 255 (the PNG names of extract,
// 001-002-000, are accepted as they are).
std::optional<ImageKey> parse_key(const std::string& text) {
  unsigned parts[3];
  std::size_t at = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (k > 0 && (at >= text.size() || text[at++] != '-')) return std::nullopt;
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    }
    if (at == start || value > 255) return std::nullopt;
    parts[k] = value;
  }
  if (at != text.size()) return std::nullopt;
  return ImageKey{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                  static_cast<std::uint8_t>(parts[2])};
}

// Whether a refusal is about the archive (it does not read, or the image
// is not there or does not decode) rather than about the PNG.
bool about_archive(const graphics::ReplaceError& error) {
  return error.get_if<graphics::Error>() != nullptr || error.get_if<graphics::ImageError>() != nullptr ||
         error.get_if<graphics::replace_error::NotFound>() != nullptr;
}

// The library's reason, with the option that lifts a refusal where one does.
std::string replace_failure(const graphics::ReplaceError& error) {
  std::string text = error.message();
  if (error.get_if<graphics::replace_error::SlotSize>() != nullptr) {
    text += " (--resize-slot lets the PNG set the image's size)";
  } else if (error.get_if<graphics::replace_error::ColourNotInPalette>() != nullptr) {
    text += " (--nearest maps every colour to the nearest one of the palette)";
  }
  return text;
}

// Says why an image could not be replaced, naming the file at fault.
void report_replace_failure(const graphics::ReplaceError& error, const std::string& archive_name,
                            std::span<const std::uint8_t> archive, const std::string& png_name) {
  if (about_archive(error)) {
    report_error(archive_name + ": " + error.message() + other_command_hint(archive, "graphics"));
  } else {
    report_error(png_name + ": " + replace_failure(error));
  }
}

std::string outcome_text(const ImageKey& key, const graphics::ReplaceOutcome& outcome) {
  if (outcome.unchanged) return "image " + key_caption(key) + " unchanged";
  std::string text = "image " + key_caption(key) + " replaced (item " + std::to_string(outcome.item) + ", " +
                     std::string(graphics::payload_form_name(outcome.form)) + ")";
  if (outcome.moved_pixels > 0) {
    text += ", " + plural(outcome.moved_pixels, "pixel", "pixels") + " moved to the nearest palette colour";
  }
  return text;
}

struct EditOptions {
  bool nearest = false;
  bool resize_slot = false;
  graphics::ReplaceOptions library() const { return {nearest, resize_slot}; }
};

void add_edit_options(CLI::App& cmd, EditOptions& options) {
  cmd.add_flag("--nearest", options.nearest,
               "Map colours the palette lacks to its nearest colour (and say how many pixels moved) "
               "instead of refusing the PNG");
  cmd.add_flag("--resize-slot", options.resize_slot,
               "Let the PNG change the image's width and height (not for images drawn over, or under, another)");
}

// ---- replace ----

struct ReplaceArgs {
  std::string archive;
  std::string key;
  std::string png;
  std::string output;
  EditOptions options;
};

int run_replace(const ReplaceArgs& args) {
  const auto key = parse_key(args.key);
  if (!key) {
    report_error("image key '" + args.key + "' is not CLS1-CLS2-CLS4 with three numbers 0 to 255");
    return kExitUsage;
  }
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  if (refuse_overwriting_inputs({args.archive, args.png}, {args.output})) return kExitUsage;
  auto archive = read_input(args.archive);
  if (!archive) return kExitFailed;
  auto png = read_input(args.png);
  if (!png) return kExitFailed;
  auto outcome = graphics::replace_image_png(archive->span(), key->cls1, key->cls2, key->cls4, png->span(),
                                             args.options.library());
  if (!outcome) {
    report_replace_failure(outcome.error(), display_name(args.archive), archive->span(), display_name(args.png));
    return kExitFailed;
  }
  const int status = write_result(args.output, outcome->archive.bytes(), Content::Binary);
  if (status == kExitOk) std::fprintf(stderr, "%s\n", outcome_text(*key, *outcome).c_str());
  return status;
}

// ---- the manifest ----

struct ManifestImage {
  ImageKey key;
  std::string png;
};
struct Manifest {
  std::string archive;
  std::vector<ManifestImage> images;
};

codec::ByteBuffer manifest_json(const ArchiveSheet& sheet) {
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_object();
  w.key("format");
  w.string_value(kManifestFormat);
  w.key("version");
  w.uint_value(kManifestVersion);
  w.key("archive");
  w.string_value(kArchiveCopyName);
  w.key("images");
  w.begin_array();
  for (const auto& image : sheet.images) {
    w.begin_object();
    w.key("cls1");
    w.uint_value(image.key.cls1);
    w.key("cls2");
    w.uint_value(image.key.cls2);
    w.key("cls4");
    w.uint_value(image.key.cls4);
    w.key("png");
    w.string_value(image.file.filename().string());
    w.end_object();
  }
  w.end_array();
  w.end_object();
  out.push_back('\n');
  return out;
}

bool read_manifest_image(json::Reader& r, ManifestImage& image) {
  if (!r.begin_object("an image of the manifest")) return false;
  std::string_view key;
  while (r.next_key(key)) {
    bool ok = true;
    if (key == "cls1") {
      ok = r.read_integer(image.key.cls1);
    } else if (key == "cls2") {
      ok = r.read_integer(image.key.cls2);
    } else if (key == "cls4") {
      ok = r.read_integer(image.key.cls4);
    } else if (key == "png") {
      ok = r.read_string(image.png);
    } else {
      ok = r.skip_value();
    }
    if (!ok) return false;
  }
  if (r.failed()) return false;
  // A PNG name is a plain file name inside the folder, never a path.
  if (image.png.empty() || image.png != safe_file_name(image.png)) return r.fail("unsafe PNG name in the manifest");
  return true;
}

// The manifest: the command's own small document, read with the library's
// JSON reader.
codec::Result<Manifest, std::string> read_manifest(std::string_view text) {
  json::Reader r(text);
  Manifest manifest;
  std::string format;
  unsigned version = 0;
  bool ok = r.begin_object("the manifest");
  std::string_view key;
  while (ok && r.next_key(key)) {
    if (key == "format") {
      ok = r.read_string(format);
    } else if (key == "version") {
      ok = r.read_integer(version);
    } else if (key == "archive") {
      ok = r.read_string(manifest.archive);
    } else if (key == "images") {
      ok = r.begin_array("a list of images");
      while (ok && r.next_element()) {
        manifest.images.emplace_back();
        ok = read_manifest_image(r, manifest.images.back());
      }
    } else {
      ok = r.skip_value();
    }
  }
  if (ok && !r.failed()) ok = r.finish();
  if (r.failed()) return tl::unexpected(r.error().message());
  if (format != kManifestFormat || version != kManifestVersion) {
    return tl::unexpected(std::string("not a manifest of zarv graphics extract (format ") +
                          std::string(kManifestFormat) + ", version 1)");
  }
  if (manifest.archive.empty() || manifest.archive != safe_file_name(manifest.archive)) {
    return tl::unexpected(std::string("the manifest's archive is not a plain file name"));
  }
  return manifest;
}

// ---- pack ----

struct PackArgs {
  std::string dir;
  std::string output;
  EditOptions options;
};

// One changed image: its key and PNG bytes.
struct Change {
  ImageKey key;
  std::string png_path;
  InputBytes png;
};

int run_pack(const PackArgs& args) {
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  const fs::path dir(args.dir);
  const std::string manifest_path = (dir / kManifestName).string();
  auto manifest_bytes = read_input(manifest_path);
  if (!manifest_bytes) return kExitFailed;
  auto manifest = read_manifest({reinterpret_cast<const char*>(manifest_bytes->data()), manifest_bytes->size()});
  if (!manifest) {
    report_error(manifest_path + ": " + manifest.error());
    return kExitFailed;
  }
  const std::string archive_path = (dir / manifest->archive).string();
  std::vector<std::string> inputs{manifest_path, archive_path};
  for (const auto& image : manifest->images) inputs.push_back((dir / image.png).string());
  if (refuse_overwriting_inputs(inputs, {args.output})) return kExitUsage;
  auto original = read_input(archive_path);
  if (!original) return kExitFailed;

  // Which PNGs differ from the archive as extracted. Each is judged against
  // the original archive, so an overlay whose PNG is untouched stays as it
  // is even when the image under it changes.
  std::vector<Change> changes;
  for (const auto& image : manifest->images) {
    const std::string path = (dir / image.png).string();
    auto png = read_input(path);
    if (!png) return kExitFailed;
    auto outcome = graphics::replace_image_png(original->span(), image.key.cls1, image.key.cls2, image.key.cls4,
                                               png->span(), args.options.library());
    if (!outcome) {
      report_replace_failure(outcome.error(), archive_path, original->span(), path);
      return kExitFailed;
    }
    if (!outcome->unchanged) changes.push_back({image.key, path, std::move(*png)});
  }

  codec::ByteBuffer archive(original->span());
  std::vector<std::string> done;
  for (const auto& change : changes) {
    auto outcome = graphics::replace_image_png(archive.bytes(), change.key.cls1, change.key.cls2, change.key.cls4,
                                               change.png.span(), args.options.library());
    if (!outcome) {
      report_replace_failure(outcome.error(), archive_path, archive.bytes(), change.png_path);
      return kExitFailed;
    }
    done.push_back(outcome_text(change.key, *outcome));
    archive = std::move(outcome->archive);
  }
  const int status = write_result(args.output, archive.bytes(), Content::Binary);
  if (status != kExitOk) return status;
  for (const auto& line : done) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "packed %s: %zu re-encoded, %zu unchanged\n",
               plural(manifest->images.size(), "image", "images").c_str(), changes.size(),
               manifest->images.size() - changes.size());
  return kExitOk;
}

}  // namespace

std::vector<std::string> extract_manifest_files(const fs::path& dir) {
  return {(dir / kArchiveCopyName).string(), (dir / kManifestName).string()};
}

bool write_extract_manifest(std::span<const std::uint8_t> archive, const fs::path& dir, const ArchiveSheet& sheet) {
  if (!write_output((dir / kArchiveCopyName).string(), archive)) return false;
  return write_output((dir / kManifestName).string(), manifest_json(sheet).bytes());
}

void add_graphics_edit_commands(CLI::App& group, Dispatch& dispatch) {
  static ReplaceArgs replace;
  auto* cmd = group.add_subcommand(
      "replace",
      "Replace one image by a PNG (its size, colours from the image's palette); the image keeps its payload form "
      "and the new archive is decoded again before it is written");
  cmd->add_option("archive", replace.archive, "Archive file, or - for standard input")->required();
  cmd->add_option("key", replace.key, "The image's class numbers as CLS1-CLS2-CLS4, e.g. 1-2-0 or 001-002-000")
      ->required();
  cmd->add_option("png", replace.png, "The new picture, a PNG file")->required();
  cmd->add_option("-o,--output", replace.output,
                  "Write the new archive here (default: standard output, not a terminal)");
  add_edit_options(*cmd, replace.options);
  cmd->callback([&dispatch] { dispatch.action = [] { return run_replace(replace); }; });

  static PackArgs pack;
  cmd = group.add_subcommand("pack",
                             "Rebuild an archive from a folder written by 'extract --manifest': images whose PNG "
                             "was changed are re-encoded, all else is kept byte for byte");
  cmd->add_option("dir", pack.dir, "The folder extract --manifest wrote")->required();
  cmd->add_option("-o,--output", pack.output, "Write the archive here (default: standard output, not a terminal)");
  add_edit_options(*cmd, pack.options);
  cmd->callback([&dispatch] { dispatch.action = [] { return run_pack(pack); }; });
}

}  // namespace zarv::cli
