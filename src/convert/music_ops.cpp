/*
 * Adapts the music library's converters and renderers to the export operations. Each one unwraps
 * the library's result with ZARV_TRY, so a library failure comes back as the operation's
 * ConvertError. Every rendering uses kRenderLoops and kRenderSampleRate. music_detect checks the
 * bytes with the music detector and then takes its tag from the format registry.
 */
#include <fmt/format.h>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "convert/formats.hpp"
#include "convert/operations.hpp"
#include "music/detect.hpp"
#include "music/format.hpp"
#include "music/hmp/hmp.hpp"
#include "music/mod_p41_writer.hpp"
#include "music/mod_render.hpp"

namespace zarv::convert {

Output music_detect(Bytes bytes) {
  ZARV_TRY(format, music::detect(bytes));
  // The container's tag, as the format registry names it.
  for (const Format& row : formats()) {
    // A row counts only when it has both a probe and a music tag. The first such row whose probe
    // accepts the bytes gives the tag, so registry order settles between rows that both accept.
    if (row.probe != nullptr && !row.music_tag.empty() && row.probe(bytes)) {
      codec::ByteBuffer out;
      out.append(row.music_tag);
      return out;
    }
  }
  // Reaching here means the detector accepted bytes for which no tagged row's probe is true. This
  // is thrown as an InternalFault rather than returned as an input error.
  throw InternalFault(
      fmt::format("no music row of the format registry takes a detected {}", music::display_name(format)));
}

Output music_hmp_to_smf(Bytes bytes, music::smf::Summary* summary) {
  // Same result as Hmp::parse then to_smf, one track in memory at a time.
  ZARV_TRY(smf, music::Hmp::convert_to_smf(bytes, summary));
  return std::move(smf);
}

// Uses the overload without options and returns only the WAV bytes.
Output music_render_mod_wav(Bytes bytes, const music::RenderProgress& progress) {
  ZARV_TRY(wav, music::render_mod_wav(bytes, kRenderLoops, kRenderSampleRate, progress));
  return std::move(wav);
}

codec::Result<music::RenderedWav, ConvertError> music_render_mod_wav_with(Bytes bytes,
                                                                          const music::RenderOptions& options,
                                                                          const music::RenderProgress& progress) {
  // Returns the whole RenderedWav (file and clipped-sample count), not just its bytes.
  ZARV_TRY(rendered, music::render_mod_wav(bytes, kRenderLoops, kRenderSampleRate, options, progress));
  return std::move(rendered);
}

codec::Result<music::RenderReport, ConvertError> music_render_mod(Bytes bytes, const music::RenderOptions& options,
                                                                  music::FrameSink& sink,
                                                                  const music::RenderProgress& progress) {
  // Gives the frames to `sink` as they are made instead of building a file, and returns only the
  // report.
  ZARV_TRY(report, music::render_module(bytes, kRenderLoops, kRenderSampleRate, options, sink, progress));
  return report;
}

Output music_smf_to_hmp(Bytes bytes, const music::hmp::FromSmfOptions& options, music::hmp::FromSmfSummary* summary) {
  ZARV_TRY(hmp, music::hmp::from_smf(bytes, options, summary));
  return std::move(hmp);
}

Output music_mod_to_p41a(Bytes bytes) {
  ZARV_TRY(packed, music::p41::pack_protracker(bytes));
  return std::move(packed);
}

}  // namespace zarv::convert
