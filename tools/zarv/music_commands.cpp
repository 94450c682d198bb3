#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli_support.hpp"
#include "codec/limits.hpp"
#include "convert/guard.hpp"
#include "convert/operations.hpp"
#include "music/mod_render.hpp"
#include "music/wav.hpp"
#include "number_option.hpp"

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
    return finish(convert::guarded([&] { return convert::music_detect(bytes->span()); }),
                  {args.inputs.front(), bytes->span()}, "music", args.output, true);
  }
  std::string listing;
  int status = kExitOk;
  for (const std::string& path : args.inputs) {
    auto bytes = read_input(path);
    if (!bytes) {
      status = kExitFailed;
      continue;
    }
    const auto result = convert::guarded([&] { return convert::music_detect(bytes->span()); });
    if (!result) {
      report_failure({path, bytes->span()}, "music", result.error().message());
      status = kExitFailed;
    } else {
      const auto tag = result->bytes();
      listing += terminal_line(path + ": " + std::string(tag.begin(), tag.end())) + "\n";
    }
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

// "1,234,567": counts the user reads at a glance.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// An HMP song as a MIDI file; says how many of its channel events could
// not stand as such (loop markers, mostly) and went into meta events.
Converted hmp_to_mid(std::span<const std::uint8_t> bytes) {
  music::smf::Summary summary;
  auto smf = convert::music_hmp_to_smf(bytes, &summary);
  if (!smf) return tl::unexpected(std::move(smf.error()));
  std::string note;
  if (summary.kept_as_meta != 0)
    note = plural(summary.kept_as_meta, "channel event", "channel events") +
           " with a data byte of 0x80 or more (loop markers) kept as sequencer-specific meta events";
  return OutputBytes(std::move(*smf)).with_note(std::move(note));
}

// How a tick count of the MIDI file's reads: "3 ticks" or "0.5 ticks".
std::string ticks(double n) { return fmt::format("{:g} {}", n, n == 1 ? "tick" : "ticks"); }

// A MIDI file as an HMP song; says which events moved to the nearest HMP
// tick and by how much at most, and what was left out.
Converted mid_to_hmp(std::span<const std::uint8_t> bytes, bool drop_unsupported) {
  music::hmp::FromSmfSummary summary;
  auto hmp = convert::music_smf_to_hmp(bytes, {.drop_unsupported = drop_unsupported}, &summary);
  if (!hmp) {
    const std::string message = hmp.error().message();
    if (!drop_unsupported && message.find("is a system message") != std::string::npos)
      return tl::unexpected(conversion_error::Refused{message + "; add --drop-unsupported to leave such events out"});
    return tl::unexpected(std::move(hmp.error()));
  }
  std::vector<std::string> notes;
  if (summary.moved != 0) {
    const std::string unit = summary.ticks_per_quarter != 0
                                 ? fmt::format(" of the file's {} a quarter note", summary.ticks_per_quarter)
                                 : std::string(" of the file's time code");
    notes.push_back(fmt::format("{} moved to the nearest of the song's {} ticks a quarter note, by at most {}{}",
                                plural(summary.moved, "event", "events"), music::hmp::kTicksPerQuarter,
                                ticks(summary.max_shift), unit));
  }
  if (summary.dropped != 0) notes.push_back(plural(summary.dropped, "system message", "system messages") + " left out");
  if (summary.tempos_ignored != 0)
    notes.push_back(plural(summary.tempos_ignored, "tempo event", "tempo events") +
                    " of a time-code file ignored (it plays at 120 quarter notes a minute)");
  std::string note;
  for (const std::string& n : notes) note += (note.empty() ? "" : "; ") + n;
  return OutputBytes(std::move(*hmp)).with_note(std::move(note));
}

// A ProTracker module packed as the game keeps some of its music.
Converted mod_to_p41a(std::span<const std::uint8_t> bytes) {
  auto packed = convert::music_mod_to_p41a(bytes);
  if (!packed) return tl::unexpected(std::move(packed.error()));
  return OutputBytes(std::move(*packed));
}

// Songs shorter than this render in a blink; longer ones, converted one at
// a time, show a bar of seconds rendered (when standard error is a
// terminal). Several at once show the batch's bar instead.
constexpr std::size_t kLongSongSeconds = 20;
// What --gain suggests after a render that clipped: 6 dB more headroom.
constexpr double kHeadroomStep = 6;

struct RenderSettings {
  double gain_db = 0;
  // The library's limit unless --max-seconds says otherwise; the option's
  // 0 asks for no limit but the WAV file's.
  double max_seconds = codec::kMaxSongSeconds;
  const CLI::Option* batch_dir = nullptr;  // -d: several songs show the batch's bar, not the song's
  bool batch() const { return batch_dir != nullptr && batch_dir->count() != 0; }
};

std::string clip_note(std::uint64_t clipped, double gain_db) {
  if (clipped == 0) return {};
  return fmt::format("{} {} clipped; try --gain {:g}", grouped(clipped), clipped == 1 ? "sample" : "samples",
                     std::max(gain_db - kHeadroomStep, -codec::kMaxGainDb));
}

// The library's message for a song over the chosen limit, and how to lift it.
std::string too_long_hint(const convert::ConvertError& error) {
  const std::string message = error.message();
  if (message.rfind("song too long: ", 0) == 0 && message.ends_with(" allowed"))
    return "; raise --max-seconds to render it";
  return {};
}

// The library's refusal, with how to lift a length limit it hit.
ConversionError render_refused(const convert::ConvertError& error) {
  const std::string hint = too_long_hint(error);
  if (hint.empty()) return error;
  return conversion_error::Refused{error.message() + hint};
}

// The WAV file written as the song plays: the header first, each block of
// frames as the player gives it, and the header's sizes again at the end.
// The file is opened at the first block, once the module has passed every
// check made before playing, so a refused song leaves nothing behind. A
// failed write ends the rendering (no more room) and finish() says why.
class WavFileSink final : public music::FrameSink {
 public:
  explicit WavFileSink(const OpenOutput& open) : open_(open) {}

  std::span<std::int16_t> room(std::size_t frames) override {
    if (!open()) return {};
    if (block_.size() < 2 * frames) block_.resize(2 * frames);
    return std::span(block_).first(2 * frames);
  }
  void commit(std::size_t frames) override {
    const auto samples = std::span(block_).first(2 * frames);
    music::store_little_endian(samples);
    write(std::as_bytes(samples));
    frames_ += frames;
  }
  WrittenFile finish() && {
    if (open()) check((*file_)->write_at(0, header(frames_)));
    return std::move(*file_);
  }

 private:
  // True while the file is open and every write so far succeeded.
  bool open() {
    if (!file_) {
      file_.emplace(open_());
      if (*file_) check((*file_)->write(header(0)));
    }
    return file_->has_value();
  }
  static std::array<std::uint8_t, music::kWavHeaderSize> header(std::size_t frames) {
    return music::pcm16_stereo_wav_header(convert::kRenderSampleRate, frames);
  }
  void write(std::span<const std::byte> bytes) {
    check((*file_)->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  }
  // A failed write replaces the file by its error; the partial file goes.
  void check(codec::Result<void, FileError> written) {
    if (!written) *file_ = tl::unexpected(ConversionError(written.error()));
  }

  const OpenOutput& open_;
  std::optional<WrittenFile> file_;
  std::vector<std::int16_t> block_;
  std::size_t frames_ = 0;
};

// A module rendered to a WAV file: written to the output file as it plays
// where there is one to go back to for the header, else made in memory.
Converted render_wav(std::span<const std::uint8_t> bytes, const RenderSettings& settings,
                     const OpenOutput& open_output) {
  std::optional<Progress> bar;
  std::size_t shown = 0;
  const music::RenderProgress progress = [&](std::size_t done, std::size_t expected) {
    const std::size_t total = expected / convert::kRenderSampleRate;
    if (settings.batch()) return;
    if (!bar && total >= kLongSongSeconds) bar.emplace("rendering (s)", total);
    const std::size_t seconds = std::min(done / convert::kRenderSampleRate, total);
    if (bar && seconds != shown) bar->advance(shown = seconds);
  };
  const music::RenderOptions options{settings.gain_db,
                                     settings.max_seconds == 0 ? music::kNoSongLimit : settings.max_seconds};
  if (open_output) {
    WavFileSink sink(open_output);
    auto report = convert::music_render_mod(bytes, options, sink, progress);
    bar.reset();
    if (!report) return tl::unexpected(render_refused(report.error()));
    return OutputBytes(std::move(sink).finish()).with_note(clip_note(report->clipped_samples, settings.gain_db));
  }
  auto rendered = convert::music_render_mod_wav_with(bytes, options, progress);
  bar.reset();
  if (!rendered) return tl::unexpected(render_refused(rendered.error()));
  return OutputBytes(std::move(rendered->wav)).with_note(clip_note(rendered->report.clipped_samples, settings.gain_db));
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

  add_conversion_with(*group, dispatch, "hmp-to-mid", "Convert an HMP song to a Standard MIDI File (format 1)",
                      "Write the .mid file here", hmp_to_mid, false, ".mid");

  auto drop_unsupported = std::make_shared<bool>(false);
  auto* to_hmp = add_conversion_with(
      *group, dispatch, "mid-to-hmp",
      "Convert a Standard MIDI File (format 0 or 1) to an HMP song, times to the nearest of its 60 ticks a quarter "
      "note",
      "Write the .hmp file here",
      [drop_unsupported](std::span<const std::uint8_t> bytes) { return mid_to_hmp(bytes, *drop_unsupported); }, false,
      ".hmp");
  to_hmp->add_flag("--drop-unsupported", *drop_unsupported,
                   "Leave out the events an HMP song cannot hold (system messages) and count them, instead of "
                   "refusing the file");

  add_conversion_with(*group, dispatch, "mod-to-p41a",
                      "Pack a four-channel ProTracker module as a Player 4.1A module (title, sample names and "
                      "unplayed patterns are not kept)",
                      "Write the .p41a file here", mod_to_p41a, false, ".p41a");

  add_conversion_with(*group, dispatch, "p41a-to-mod",
                      "Convert a module packed with The Player 4.1A to a four-channel ProTracker module",
                      "Write the .mod file here", p41a_to_mod, false, ".mod");

  // The song's own bar only when one song is rendered: -d marks a batch.
  auto settings = std::make_shared<RenderSettings>();
  auto* render = add_writing_conversion(
      *group, dispatch, "render",
      "Render a tracker module (packed or ProTracker) to a 16-bit stereo WAV file at 44,100 Hz",
      "Write the .wav file here",
      [settings](std::span<const std::uint8_t> bytes, const OpenOutput& open_output) {
        return render_wav(bytes, *settings, open_output);
      },
      false, ".wav");
  render
      ->add_option("--gain", settings->gain_db,
                   fmt::format("Scale the mix by this many decibels, from -{0:g} to {0:g}, before it is clipped to "
                               "16 bits (default 0; four channels at full level clip, -6 gives them room)",
                               codec::kMaxGainDb))
      ->transform(number_from(real_number(-codec::kMaxGainDb, codec::kMaxGainDb)));
  render
      ->add_option("--max-seconds", settings->max_seconds,
                   fmt::format("Refuse songs that play longer than this (default {:g}; 0 for no limit but the WAV "
                               "file's, about 6.8 hours)",
                               codec::kMaxSongSeconds))
      ->transform(number_from(real_number(0, 1e9)));
  settings->batch_dir = render->get_option("--dir");
}

}  // namespace zarv::cli
