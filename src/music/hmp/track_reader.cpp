#include "music/hmp/track_reader.hpp"

#include <algorithm>

#include "codec/result.hpp"

namespace zarv::music::hmp {
namespace {

constexpr std::size_t kEventReserveCap = std::size_t{4} << 20;  // 64 MiB of events

// Keeps every event in the track, the bodies copied into its store.
class TrackBuilder {
 public:
  explicit TrackBuilder(Track& track) : track_(track) {}

  void delta(std::uint32_t ticks) { track_.events.emplace_back(Delta{ticks}); }

  template <std::size_t N>
  void channel_message(std::uint8_t status, std::span<const std::uint8_t, N> data) {
    const std::uint8_t channel = status & 0x0F;
    switch (status & 0xF0) {
      case 0x80:
        return keep<NoteOff>(channel, data);
      case 0x90:
        return keep<NoteOn>(channel, data);
      case 0xA0:
        return keep<PolyPressure>(channel, data);
      case 0xB0:
        return keep<ControlChange>(channel, data);
      case 0xC0:
        return keep<ProgramChange>(channel, data);
      case 0xD0:
        return keep<ChannelPressure>(channel, data);
      case 0xE0:
        return keep<PitchBend>(channel, data);
      default:
        break;  // the reader hands over channel statuses only
    }
  }

  void sysex(std::uint8_t status, std::span<const std::uint8_t> body) {
    const Body kept = track_.keep_body(body);
    if (status == 0xF0) {
      track_.events.emplace_back(SysEx{kept});
    } else {
      track_.events.emplace_back(SysExEscape{kept});
    }
  }

  void meta(std::uint8_t kind, std::span<const std::uint8_t> body) {
    track_.events.emplace_back(Meta{kind, track_.keep_body(body)});
  }

 private:
  template <class Message, std::size_t N>
  void keep(std::uint8_t channel, std::span<const std::uint8_t, N> data) {
    if constexpr (N == Message::data_bytes) {
      Message message;
      message.channel = channel;
      std::copy(data.begin(), data.end(), message.data.begin());
      track_.events.emplace_back(message);
    }
  }

  Track& track_;
};

}  // namespace

codec::Result<Track, Error> read_track(std::span<const std::uint8_t> data, std::size_t track_number) {
  Track track;
  // Busy tracks with running status hold about 0.6 events a byte (a
  // one-byte delta and two data bytes make two events); growing past this
  // estimate is rare. The cap keeps a huge track from asking for one block
  // of many gigabytes up front: beyond it the list grows as needed.
  track.events.reserve(std::min<std::size_t>(data.size() / 3 * 2 + 2, kEventReserveCap));
  TrackBuilder builder(track);
  ZARV_TRY_VOID(read_track_events(data, track_number, builder));
  return track;
}

}  // namespace zarv::music::hmp
