#include "music/smf/smf.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <variant>

#include "codec/byte_cursor.hpp"
#include "codec/narrow.hpp"

namespace zarv::music::smf {
namespace {

constexpr std::uint32_t kTempoBits = 0xFF'FFFF;  // a tempo event holds 24 bits
constexpr std::uint32_t kFastestTempo = 1;
constexpr std::uint8_t kEndOfTrackEvent[] = {0xFF, hmp::kEndOfTrack, 0x00};

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  return b > max - a ? max : a + b;
}

void put_u32be(codec::ByteBuffer& out, std::uint32_t value) {
  std::uint8_t* p = out.prepare(4);
  codec::store<std::uint32_t>(p, value, codec::ByteOrder::Big);
  out.commit(4);
}

// Hands a track of the song model to the writer, as the reader would have.
struct Replay {
  const hmp::Track& track;
  TrackWriter& writer;

  void operator()(const hmp::Delta& delta) const { writer.delta(delta.ticks); }
  template <std::uint8_t Kind, std::size_t N>
  void operator()(const hmp::ChannelMessage<Kind, N>& message) const {
    writer.channel_message(static_cast<std::uint8_t>(Kind | (message.channel & 0x0F)),
                           std::span<const std::uint8_t, N>(message.data));
  }
  void operator()(const hmp::SysEx& e) const { writer.sysex(0xF0, track.body(e.body)); }
  void operator()(const hmp::SysExEscape& e) const { writer.sysex(0xF7, track.body(e.body)); }
  void operator()(const hmp::Meta& e) const { writer.meta(e.kind, track.body(e.body)); }
};

std::size_t reserve_size(const Hmp& song) {
  std::size_t size = 14 + 16 * song.tracks.size();
  for (const hmp::Track& track : song.tracks) size += 2 * track.events.size() + track.bodies.size();
  return size;
}

}  // namespace

void push_vlq(codec::ByteBuffer& out, std::uint32_t value) {
  std::uint8_t* p = out.prepare(5);
  out.commit(detail::put_vlq(p, value));
}

std::uint32_t tempo_for_bpm(std::uint32_t bpm) {
  if (bpm == 0) return kDefaultTempo;
  const std::uint32_t tempo = 60'000'000 / bpm;
  // A tempo of 0 would stop the clock of every reader; 1 microsecond per
  // quarter note is as fast as a tempo event can say.
  if (tempo == 0) return kFastestTempo;
  return tempo & kTempoBits;
}

void write_header(codec::ByteBuffer& out, std::size_t track_count) {
  const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.append(header, sizeof header);
  const auto count = codec::narrow<std::uint16_t>(track_count, "MIDI track count");
  const std::uint8_t counts[] = {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                                 static_cast<std::uint8_t>(kDivision >> 8), static_cast<std::uint8_t>(kDivision)};
  out.append(counts, sizeof counts);
}

TrackWriter::TrackWriter(codec::ByteBuffer& out, Summary* summary) : out_(out), summary_(summary) {
  out_.append(std::string_view("MTrk"));
  length_at_ = out_.size();
  put_u32be(out_, 0);  // patched by finish()
}

void TrackWriter::tempo(std::uint32_t bpm) {
  const std::uint32_t tempo = tempo_for_bpm(bpm);
  const std::uint8_t event[] = {0x00,
                                0xFF,
                                0x51,
                                0x03,
                                static_cast<std::uint8_t>(tempo >> 16),
                                static_cast<std::uint8_t>(tempo >> 8),
                                static_cast<std::uint8_t>(tempo)};
  out_.append(event, sizeof event);
}

void TrackWriter::delta(std::uint32_t ticks) { pending_ = saturating_add(pending_, ticks); }

void TrackWriter::sysex(std::uint8_t status, std::span<const std::uint8_t> body) {
  const std::uint8_t lead[] = {status};
  write_body_event(lead, body);
}

void TrackWriter::meta(std::uint8_t kind, std::span<const std::uint8_t> body) {
  // The song's own empty end-of-track events are dropped: the file gets one
  // at the very end, and their deltas move on to the next event.
  if (kind == hmp::kEndOfTrack && body.empty()) return;
  const std::uint8_t lead[] = {0xFF, kind};
  write_body_event(lead, body);
}

void TrackWriter::keep_as_meta(std::uint8_t status, std::span<const std::uint8_t> data) {
  std::uint8_t body[4] = {kNonCommercialId, status};
  std::copy(data.begin(), data.end(), body + 2);
  const std::uint8_t lead[] = {0xFF, kSequencerSpecific};
  write_body_event(lead, std::span<const std::uint8_t>(body, 2 + data.size()));
  if (summary_ != nullptr) ++summary_->kept_as_meta;
}

void TrackWriter::write_body_event(std::span<const std::uint8_t> lead, std::span<const std::uint8_t> body) {
  push_vlq(out_, pending_);
  out_.append(lead);
  // A body's length was read in the four-byte MIDI form, so it has 28 bits.
  push_vlq(out_, codec::narrow<std::uint32_t>(body.size(), "MIDI event body length"));
  out_.append(body);
  pending_ = 0;
}

void TrackWriter::finish() {
  // The deltas after the last written event ride on the closing event.
  push_vlq(out_, pending_);
  out_.append(kEndOfTrackEvent, sizeof kEndOfTrackEvent);
  pending_ = 0;
  const std::size_t length = out_.size() - length_at_ - 4;
  // Only an HMP track of nearly 3 GiB (its chunk size is 32-bit) written
  // out half as large again could pass the chunk's 32 bits; such an input
  // ends at the export's guard.
  codec::store<std::uint32_t>(out_.data() + length_at_, codec::narrow<std::uint32_t>(length, "MIDI track length"),
                              codec::ByteOrder::Big);
}

codec::ByteBuffer encode(const Hmp& song, Summary* summary) {
  codec::ByteBuffer out;
  out.reserve(reserve_size(song));
  write_header(out, song.tracks.size());
  for (std::size_t t = 0; t < song.tracks.size(); ++t) {
    const hmp::Track& track = song.tracks[t];
    TrackWriter writer(out, summary);
    if (t == 0) writer.tempo(song.bpm);
    for (const hmp::Event& event : track.events) std::visit(Replay{track, writer}, event);
    writer.finish();
  }
  return out;
}

std::size_t size_estimate(std::size_t input_size, std::size_t track_count) {
  constexpr std::size_t kHeaderAndTempo = 14 + 7;
  constexpr std::size_t kPerTrack = 8 + 4;  // "MTrk", its length and 00 FF 2F 00
  return kHeaderAndTempo + kPerTrack * track_count + input_size + input_size / 2;
}

}  // namespace zarv::music::smf
