#pragma once
// The Standard MIDI File writer behind Hmp::to_smf and Hmp::convert_to_smf.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_buffer.hpp"
#include "music/hmp/hmp.hpp"

namespace zarv::music::smf {

// Ticks per quarter note of every file written here.
inline constexpr std::uint16_t kDivision = 60;
// The tempo written when the song gives none: 120 quarter notes a minute.
inline constexpr std::uint32_t kDefaultTempo = 500'000;
// The header's track count is 16-bit.
inline constexpr std::size_t kMaxTracks = 0xFFFF;

// Appends `value` in the MIDI variable-length form: big-endian groups of 7
// bits, bit 7 set on every byte but the last; one to five bytes (values of
// 2^28 and above take five).
void push_vlq(codec::ByteBuffer& out, std::uint32_t value);

namespace detail {
// Writes `value` in the variable-length form at p; returns the byte count.
inline std::size_t put_vlq(std::uint8_t* p, std::uint32_t value) {
  std::size_t groups = 1;
  while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
  for (std::size_t i = 0; i < groups; ++i) {
    const auto group = static_cast<std::uint8_t>((value >> (7 * (groups - 1 - i))) & 0x7F);
    p[i] = i + 1 < groups ? static_cast<std::uint8_t>(group | 0x80) : group;
  }
  return groups;
}
}  // namespace detail

// Microseconds per quarter note for a tempo in quarter notes per minute, as
// the 24 bits a tempo event holds: the low 24 bits of 60,000,000 / bpm
// (below 4 quarter notes a minute the quotient has more), and never 0, which
// no tempo event may carry: above 60,000,000 the fastest tempo, 1.
std::uint32_t tempo_for_bpm(std::uint32_t bpm);

// A channel event whose data bytes are not all below 0x80 (an HMP loop
// marker, say) cannot stand as a channel event in a MIDI file: strict
// readers refuse the whole file and lenient ones lose the rest of the
// track. It is written as a sequencer-specific meta event instead, FF 7F,
// holding the non-commercial manufacturer id and the event's own status and
// data bytes, so the file stays valid and nothing is lost.
inline constexpr std::uint8_t kSequencerSpecific = 0x7F;
inline constexpr std::uint8_t kNonCommercialId = 0x7D;

// What a conversion did besides writing the file.
struct Summary {
  // Channel events kept as sequencer-specific meta events (see above).
  std::size_t kept_as_meta = 0;
};

// The 14-byte header of a format-1 file with 60 ticks per quarter note.
// `track_count` is at most kMaxTracks: callers refuse larger songs first.
void write_header(codec::ByteBuffer& out, std::size_t track_count);

// Writes one "MTrk" chunk as its events arrive, the sink of the HMP track
// reader: nothing is kept per event. Channel events are written in full (no
// running status), their data bytes as the song has them (those with a
// byte of 0x80 or more kept as sequencer-specific meta events); the song's empty
// end-of-track events are dropped, their deltas carried to the next event,
// and finish() closes the track with exactly one end-of-track event.
class TrackWriter {
 public:
  // Opens the chunk: "MTrk" and a length patched by finish().
  explicit TrackWriter(codec::ByteBuffer& out, Summary* summary = nullptr);

  // The song's tempo at tick 0, in quarter notes per minute; written on the
  // first track only, before its events.
  void tempo(std::uint32_t bpm);

  void delta(std::uint32_t ticks);
  template <std::size_t N>
  void channel_message(std::uint8_t status, std::span<const std::uint8_t, N> data) {
    if (!all_below_0x80(data)) return keep_as_meta(status, data);
    // The longest variable-length number, the status and the data bytes.
    std::uint8_t* p = out_.prepare(5 + 1 + N);
    std::size_t n = detail::put_vlq(p, pending_);
    p[n++] = status;
    for (std::uint8_t byte : data) p[n++] = byte;
    out_.commit(n);
    pending_ = 0;
  }
  void sysex(std::uint8_t status, std::span<const std::uint8_t> body);
  void meta(std::uint8_t kind, std::span<const std::uint8_t> body);

  // Writes the end-of-track event with the deltas left over and patches the
  // chunk's length.
  void finish();

 private:
  template <std::size_t N>
  static bool all_below_0x80(std::span<const std::uint8_t, N> data) {
    std::uint8_t any = 0;
    for (std::uint8_t byte : data) any |= byte;
    return (any & 0x80) == 0;
  }
  void keep_as_meta(std::uint8_t status, std::span<const std::uint8_t> data);
  void write_body_event(std::span<const std::uint8_t> lead, std::span<const std::uint8_t> body);

  codec::ByteBuffer& out_;
  Summary* summary_;
  std::size_t length_at_;
  std::uint32_t pending_ = 0;
};

// The whole song from its model; the same bytes as convert_to_smf. Counts
// into `summary` when one is given.
codec::ByteBuffer encode(const Hmp& song, Summary* summary = nullptr);

// An upper bound, in all but rare cases, of the file written from an HMP
// input of `input_size` bytes with `track_count` tracks: an event with
// running status grows from a delta and its data bytes by the status byte
// written out, at most by half (a one-byte delta and one data byte), and
// each track adds 8 bytes of chunk header and its closing event.
std::size_t size_estimate(std::size_t input_size, std::size_t track_count);

}  // namespace zarv::music::smf
