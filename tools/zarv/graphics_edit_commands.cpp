// zarv graphics replace: one image of an archive replaced by a PNG.
// zarv graphics pack: an extracted folder (with its manifest) back into an
// archive, re-encoding only the images whose PNG was changed.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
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
  // A payload too large for its size field is made so by the PNG.
  if (const auto* archive = error.get_if<graphics::Error>())
    return archive->get_if<graphics::ItemTooLarge>() == nullptr;
  return error.get_if<graphics::ImageError>() != nullptr ||
         error.get_if<graphics::replace_error::NotFound>() != nullptr ||
         error.get_if<graphics::replace_error::SharedItem>() != nullptr;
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

std::string outcome_text(const ImageKey& key, const graphics::ImageReplaced& outcome) {
  if (outcome.unchanged) return "image " + key_caption(key) + " unchanged";
  std::string text = "image " + key_caption(key) + " replaced (item " + std::to_string(outcome.item) + ", " +
                     std::string(graphics::payload_form_name(outcome.form)) + ")";
  if (outcome.moved_pixels > 0) {
    text += ", " + plural(outcome.moved_pixels, "pixel", "pixels") + " moved to the nearest palette colour";
  }
  return text;
}

// An image that looks different although its PNG was not changed, or was
// changed again by a later image.
std::string also_changed_text(const graphics::AlsoChanged& change) {
  const ImageKey key{change.cls1, change.cls2, change.cls4};
  const std::string what = change.width != change.old_width || change.height != change.old_height
                               ? fmt::format("now {} x {} pixels (was {} x {})", change.width, change.height,
                                             change.old_width, change.old_height)
                               : plural(change.pixels, "pixel looks", "pixels look") + " different";
  const std::string why = change.cause == change.item
                              ? fmt::format("its item {} was re-encoded for another image", change.item)
                              : fmt::format("it is drawn over item {}, which was re-encoded", change.cause);
  return "image " + key_caption(key) + " also changes: " + what + " (" + why + ")";
}

// The lines that tell what an edit did, and what else it changed; or, when
// an image no longer decodes, nothing after saying why.
std::optional<std::vector<std::string>> also_changed_lines(const graphics::ImageEditor& editor,
                                                           const std::string& archive_name) {
  auto changes = editor.also_changed();
  if (!changes) {
    report_error(archive_name + ": " + changes.error().message());
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (const auto& change : *changes) lines.push_back(also_changed_text(change));
  return lines;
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
    report_error("image key '" + terminal_line(args.key) + "' is not CLS1-CLS2-CLS4 with three numbers 0 to 255");
    return kExitUsage;
  }
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  if (refuse_overwriting_inputs({args.archive, args.png}, {args.output})) return kExitUsage;
  auto archive = read_input(args.archive);
  if (!archive) return kExitFailed;
  auto png = read_input(args.png);
  if (!png) return kExitFailed;
  const std::string archive_name = display_name(args.archive);
  auto editor = graphics::ImageEditor::open(archive->span());
  if (!editor) {
    report_replace_failure(editor.error(), archive_name, archive->span(), display_name(args.png));
    return kExitFailed;
  }
  auto outcome = editor->replace(key->cls1, key->cls2, key->cls4, png->span(), args.options.library());
  if (!outcome) {
    report_replace_failure(outcome.error(), archive_name, archive->span(), display_name(args.png));
    return kExitFailed;
  }
  auto notes = also_changed_lines(*editor, archive_name);
  if (!notes) return kExitFailed;
  const codec::ByteBuffer written = outcome->unchanged ? codec::ByteBuffer() : editor->to_bytes();
  const int status = write_result(args.output, outcome->unchanged ? archive->span() : written.bytes(), Content::Binary);
  if (status != kExitOk) return status;
  std::fprintf(stderr, "%s\n", outcome_text(*key, *outcome).c_str());
  for (const auto& line : *notes) std::fprintf(stderr, "%s\n", line.c_str());
  return kExitOk;
}

// ---- the manifest ----

struct ManifestImage {
  ImageKey key;
  std::string png;
  std::size_t line = 0;  // where its entry starts in the manifest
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
      // Lines are counted as the reader moves on, so that counting them
      // stays linear in the manifest's length.
      std::size_t line = 1;
      std::size_t counted = 0;
      while (ok && r.next_element()) {
        std::size_t at = r.offset();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
        line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                                    text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        counted = at;
        manifest.images.emplace_back();
        manifest.images.back().line = line;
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

// An image listed twice would be replaced twice, the second PNG silently
// undoing the first: said with both entries' lines.
std::optional<std::string> duplicate_image(const Manifest& manifest) {
  std::map<std::uint32_t, std::size_t> first_line;
  for (const auto& image : manifest.images) {
    const std::uint32_t key = std::uint32_t{image.key.cls1} << 16 | std::uint32_t{image.key.cls2} << 8 | image.key.cls4;
    const auto [first, fresh] = first_line.emplace(key, image.line);
    if (!fresh) {
      return fmt::format("image {} is listed at line {} and again at line {}; list each image once",
                         key_caption(image.key), first->second, image.line);
    }
  }
  return std::nullopt;
}

// ---- the folder's files ----
//
// pack reads only regular files: a named pipe in the folder would block
// the command (it is opened without waiting for a writer, then refused),
// and a device may never end. A file read whole is checked against
// --max-input before a byte of it is read.

std::string not_regular(mode_t mode) {
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  if (S_ISDIR(mode)) return "is a directory, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

// A regular file of the folder, open; its descriptor closed on every way
// out.
class FolderFile {
 public:
  // Opens `path` when it is a regular file; otherwise says why.
  static codec::Result<FolderFile, std::string> open(const std::string& path) {
    FolderFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd_ < 0 || ::fstat(file.fd_, &file.info_) != 0) {
      return tl::unexpected(FileError(file_error::SystemCall{errno, file_error::Access::Open, path}).message());
    }
    if (!S_ISREG(file.info_.st_mode)) {
      return tl::unexpected(path + ": " + not_regular(file.info_.st_mode) + "; pack reads only regular files");
    }
    return file;
  }
  FolderFile(FolderFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), info_(other.info_) {}
  FolderFile& operator=(FolderFile&&) = delete;
  ~FolderFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(info_.st_size); }

 private:
  explicit FolderFile(int fd) : fd_(fd) {}
  int fd_;
  struct stat info_ {};
};

// The whole of a regular file into `bytes` (its memory reused from file to
// file); why not, when it cannot be read.
std::optional<std::string> read_folder_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  auto file = FolderFile::open(path);
  if (!file) return std::move(file.error());
  if (file->size() > stream_limit()) {
    return fmt::format("{}: {} bytes, more than --max-input allows ({}); raise --max-input to read it", path,
                       file->size(), stream_limit());
  }
  bytes.resize(static_cast<std::size_t>(file->size()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(file->fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError(file_error::SystemCall{errno, file_error::Access::Read, path}).message();
    if (n == 0) break;  // the file was cut short meanwhile: what is there is read
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return std::nullopt;
}

// A regular file mapped, as the archive is: it may be large, and only the
// items that are read are touched.
codec::Result<InputBytes, std::string> map_folder_file(const std::string& path) {
  auto file = FolderFile::open(path);
  if (!file) return tl::unexpected(std::move(file.error()));
  if (file->size() == 0) return InputBytes::owned({});
  if (file->size() > SIZE_MAX) return tl::unexpected(FileError(file_error::TooLarge{path}).message());
  void* address = ::mmap(nullptr, static_cast<std::size_t>(file->size()), PROT_READ, MAP_PRIVATE, file->fd(), 0);
  if (address == MAP_FAILED) {
    return tl::unexpected(FileError(file_error::SystemCall{errno, file_error::Access::Map, path}).message());
  }
  return InputBytes::mapped(address, static_cast<std::size_t>(file->size()));
}

// ---- pack ----

struct PackArgs {
  std::string dir;
  std::string output;
  EditOptions options;
};

// Reads the folder once: the manifest, the archive, and each PNG in turn,
// released once its image is judged (and re-encoded when it changed). The
// archive is written once, and only when every PNG was taken.
int run_pack(const PackArgs& args) {
  if (refuse_binary_on_terminal(args.output)) return kExitUsage;
  const fs::path dir(args.dir);
  const std::string manifest_path = (dir / kManifestName).string();
  std::vector<std::uint8_t> bytes;
  if (auto failure = read_folder_file(manifest_path, bytes)) {
    report_error(*failure);
    return kExitFailed;
  }
  auto manifest = read_manifest({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!manifest) {
    report_error(terminal_line(manifest_path) + ": " + manifest.error());
    return kExitFailed;
  }
  if (auto duplicate = duplicate_image(*manifest)) {
    report_error(terminal_line(manifest_path) + ": " + *duplicate);
    return kExitFailed;
  }
  const std::string archive_path = (dir / manifest->archive).string();
  std::vector<std::string> inputs{manifest_path, archive_path};
  for (const auto& image : manifest->images) inputs.push_back((dir / image.png).string());
  if (refuse_overwriting_inputs(inputs, {args.output})) return kExitUsage;
  auto original = map_folder_file(archive_path);
  if (!original) {
    report_error(original.error());
    return kExitFailed;
  }
  auto editor = graphics::ImageEditor::open(original->span());
  if (!editor) {
    report_replace_failure(editor.error(), archive_path, original->span(), archive_path);
    return kExitFailed;
  }

  // Each PNG is judged against the archive as extracted, so an overlay whose
  // PNG is untouched stays as it is even when the image under it changes.
  std::vector<std::string> done;
  Progress progress("packing " + args.dir, manifest->images.size());
  for (std::size_t k = 0; k < manifest->images.size(); ++k) {
    const auto& image = manifest->images[k];
    const std::string path = inputs[2 + k];
    if (auto failure = read_folder_file(path, bytes)) {
      progress.finish();
      report_error(*failure);
      return kExitFailed;
    }
    auto outcome = editor->replace(image.key.cls1, image.key.cls2, image.key.cls4, bytes, args.options.library());
    if (!outcome) {
      progress.finish();
      report_replace_failure(outcome.error(), archive_path, original->span(), path);
      return kExitFailed;
    }
    if (!outcome->unchanged) done.push_back(outcome_text(image.key, *outcome));
    progress.advance(k + 1);
  }
  progress.finish();
  auto notes = also_changed_lines(*editor, archive_path);
  if (!notes) return kExitFailed;
  const std::size_t re_encoded = editor->replacements();
  const codec::ByteBuffer written = re_encoded == 0 ? codec::ByteBuffer() : editor->to_bytes();
  const int status = write_result(args.output, re_encoded == 0 ? original->span() : written.bytes(), Content::Binary);
  if (status != kExitOk) return status;
  for (const auto& line : done) std::fprintf(stderr, "%s\n", line.c_str());
  for (const auto& line : *notes) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "packed %s: %zu re-encoded, %zu unchanged\n",
               plural(manifest->images.size(), "image", "images").c_str(), re_encoded,
               manifest->images.size() - re_encoded);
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
      "Replace one image by a PNG (its size, colours from the image's palette); the image keeps its payload form, "
      "the new payload is decoded again before it is written, and other images that look different because of "
      "it are named");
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
                             "was changed are re-encoded, all else is kept byte for byte, and images that look "
                             "different because of a change (drawn over it, or sharing its item) are named");
  cmd->add_option("dir", pack.dir, "The folder extract --manifest wrote")->required();
  cmd->add_option("-o,--output", pack.output, "Write the archive here (default: standard output, not a terminal)");
  add_edit_options(*cmd, pack.options);
  cmd->callback([&dispatch] { dispatch.action = [] { return run_pack(pack); }; });
}

}  // namespace zarv::cli
