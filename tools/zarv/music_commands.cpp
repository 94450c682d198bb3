#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "cli_support.hpp"
#include "convert/operations.hpp"
#include "music/mod_render.hpp"

namespace zarv::cli {
namespace {

struct DetectArgs {
  std::vector<std::string> inputs;
  std::string output;
};

// One file: its bare tag, as the export gives it. Several: one
// "FILE: tag" line each, the failures reported and counted in the status.
int run_detect(const DetectArgs& args) {
  if (args.inputs.size() == 1) {
    auto bytes = read_input(args.inputs.front());
    if (!bytes) return kExitFailed;
    return finish(zarv_music_detect(bytes->data(), bytes->size()), args.output, true);
  }
  std::string listing;
  int status = kExitOk;
  for (const std::string& path : args.inputs) {
    auto bytes = read_input(path);
    if (!bytes) {
      status = kExitFailed;
      continue;
    }
    ZarvBuffer result = zarv_music_detect(bytes->data(), bytes->size());
    if (result.error != nullptr) {
      report_error(path + ": " + result.error);
      status = kExitFailed;
    } else {
      listing += path + ": " + std::string(reinterpret_cast<const char*>(result.data), result.len) + "\n";
    }
    zarv_buffer_free(result);
  }
  const auto* text = reinterpret_cast<const std::uint8_t*>(listing.data());
  if (!write_output(args.output, {text, listing.size()})) return kExitFailed;
  return status;
}

// A packed module as a plain ProTracker module (a ProTracker module is
// written back unchanged).
Converted p41a_to_mod(std::span<const std::uint8_t> bytes) {
  auto mod = music::to_protracker_bytes(bytes);
  if (!mod) return tl::unexpected(convert::ConvertError(std::move(mod.error())));
  return OutputBytes(std::move(*mod));
}

// Songs shorter than this render in a blink; longer ones, converted one at
// a time, show a bar of seconds rendered (when standard error is a
// terminal). Several at once show the batch's bar instead.
constexpr std::size_t kRenderRate = 44100;
constexpr std::size_t kLongSongSeconds = 20;

Converted render_wav(std::span<const std::uint8_t> bytes, bool show_song_progress) {
  std::optional<Progress> bar;
  std::size_t shown = 0;
  const music::RenderProgress progress = [&](std::size_t done, std::size_t expected) {
    const std::size_t total = expected / kRenderRate;
    if (!show_song_progress) return;
    if (!bar && total >= kLongSongSeconds) bar.emplace("rendering (s)", total);
    const std::size_t seconds = std::min(done / kRenderRate, total);
    if (bar && seconds != shown) bar->advance(shown = seconds);
  };
  try {
    auto wav = convert::music_render_mod_wav(bytes, progress);
    bar.reset();
    if (!wav) return tl::unexpected(std::move(wav.error()));
    return OutputBytes(std::move(*wav));
  } catch (const std::exception&) {
    // What the export's guard reports for the same fault; a batch runs this
    // on worker threads, where nothing may escape.
    return tl::unexpected(conversion_error::Panic{});
  }
}

}  // namespace

void add_music_commands(CLI::App& app, Dispatch& dispatch) {
  auto* group = app.add_subcommand("music", "Music files: HMP songs, MIDI files, tracker modules");
  group->require_subcommand(1);

  auto detect = std::make_shared<DetectArgs>();
  auto* cmd = group->add_subcommand(
      "detect", "Name each file's music container: hmp, smf, mod or modplayer41a (FILE: tag for several files)");
  cmd->add_option("inputs", detect->inputs, "Input files, or - for standard input")->required();
  cmd->add_option("-o,--output", detect->output, "Write the result here (default: standard output)");
  cmd->callback([&dispatch, detect] { dispatch.action = [detect] { return run_detect(*detect); }; });

  add_conversion(*group, dispatch, "hmp-to-mid", "Convert an HMP song to a Standard MIDI File (format 1)",
                 "Write the .mid file here", zarv_music_hmp_to_smf, false, ".mid");

  add_conversion_with(*group, dispatch, "p41a-to-mod",
                      "Convert a module packed with The Player 4.1A to a four-channel ProTracker module",
                      "Write the .mod file here", p41a_to_mod, false, ".mod");

  // The song's own bar only when one song is rendered: -d marks a batch.
  auto batch_dir = std::make_shared<const CLI::Option*>(nullptr);
  auto* render = add_conversion_with(
      *group, dispatch, "render",
      "Render a tracker module (packed or ProTracker) to a 16-bit stereo WAV file at 44,100 Hz",
      "Write the .wav file here",
      [batch_dir](std::span<const std::uint8_t> bytes) {
        return render_wav(bytes, *batch_dir == nullptr || (*batch_dir)->count() == 0);
      },
      false, ".wav");
  *batch_dir = render->get_option("--dir");
}

}  // namespace zarv::cli
