/*
 * Turns HMP bytes into a song model or into Standard MIDI File bytes. parse reads the header and
 * chunk directory, then builds each track with read_track. convert_to_smf reads the same header
 * and directory but streams each track's events through an smf::TrackWriter into one output
 * buffer. Both stop at the first failing track.
 */
#include "music/hmp/hmp.hpp"

#include "codec/result.hpp"
#include "music/hmp/parser.hpp"
#include "music/hmp/track_reader.hpp"
#include "music/smf/smf.hpp"

namespace zarv::music {

codec::Result<Hmp, Error> Hmp::parse(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(header, hmp::read_header(bytes));
  ZARV_TRY(directory, hmp::read_chunk_directory(bytes, header.track_count));

  Hmp song;
  song.bpm = header.bpm;
  song.tracks.reserve(directory.size());
  for (std::size_t t = 0; t < directory.size(); ++t) {
    const hmp::TrackDir& entry = (directory)[t];
    // The subspan stays inside the input because read_chunk_directory checked each chunk's payload
    // against it; t is the track index that track errors report.
    ZARV_TRY(track, hmp::read_track(bytes.subspan(entry.offset, entry.length), t));
    song.tracks.push_back(std::move(track));
  }
  return song;
}

codec::ByteBuffer Hmp::to_smf(smf::Summary* summary) const { return smf::encode(*this, summary); }

codec::Result<codec::ByteBuffer, Error> Hmp::convert_to_smf(std::span<const std::uint8_t> bytes,
                                                            smf::Summary* summary) {
  ZARV_TRY(header, hmp::read_header(bytes));
  ZARV_TRY(directory, hmp::read_chunk_directory(bytes, header.track_count));

  codec::ByteBuffer out;
  // Reserved once; pages the file does not reach are never touched, and
  // the caller trims the block to the file's size.
  out.reserve(smf::size_estimate(bytes.size(), directory.size()));
  smf::write_header(out, directory.size());
  for (std::size_t t = 0; t < directory.size(); ++t) {
    const hmp::TrackDir& entry = (directory)[t];
    smf::TrackWriter writer(out, summary);
    // The header's tempo is written once, at the start of the first track and before its events.
    if (t == 0) writer.tempo(header.bpm);
    ZARV_TRY_VOID(hmp::read_track_events(bytes.subspan(entry.offset, entry.length), t, writer));
    // Runs only after a track reads cleanly; on a failure ZARV_TRY_VOID returns first, so the
    // partly written buffer is dropped.
    writer.finish();
  }
  return out;
}

}  // namespace zarv::music
