#pragma once
// Reading one HMP track's event data. The reader hands every event to a
// sink as it reads it, so one reader serves both the song model (a sink
// that keeps the events) and the MIDI writer (a sink that writes them
// straight into the file, holding nothing per event).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "codec/result.hpp"
#include "music/error.hpp"
#include "music/hmp/event.hpp"

namespace zarv::music::hmp {

// What a sink takes, in the track's order: a delta time before every event,
// then the event. Status bytes are whole (kind and channel); data bytes and
// bodies are views into the track's data, exactly as read (bit 7 included),
// valid only during the call.
template <class S>
concept TrackSink = requires(S& sink, std::uint8_t byte, std::span<const std::uint8_t> body,
                             std::span<const std::uint8_t, 1> one, std::span<const std::uint8_t, 2> two) {
  sink.delta(std::uint32_t{});
  sink.channel_message(byte, one);
  sink.channel_message(byte, two);
  sink.sysex(byte, body);  // status 0xF0 or 0xF7; body without its length
  sink.meta(byte, body);   // the kind byte and the body
};

namespace detail {

// HMP deltas are stored least significant group first, and the byte with
// bit 7 SET is the last: the reverse of the MIDI form on both counts.
inline constexpr std::size_t kDeltaLimit = 4;
// Lengths of SysEx and meta bodies use the MIDI form, at most four bytes.
inline constexpr std::size_t kLengthLimit = 4;

// Reports success as a bool and keeps the first failure in `error_`: the
// per-event path builds no error values at all, which is most of the
// reading time.
template <TrackSink Sink>
class TrackReader {
 public:
  TrackReader(std::span<const std::uint8_t> data, std::size_t track_number, Sink& sink)
      : data_(data), track_number_(track_number), sink_(sink) {}

  codec::Result<void, Error> read() {
    while (pos_ < data_.size()) {
      if (!read_delta()) return tl::unexpected(std::move(*error_));
      // Every delta is followed by an event.
      if (pos_ == data_.size()) return tl::unexpected(Error(Truncated{pos_ + 1, data_.size()}));
      if (!read_event()) return tl::unexpected(std::move(*error_));
    }
    return {};
  }

 private:
  bool fail(Error error) {
    error_.emplace(std::move(error));
    return false;
  }
  bool truncated(std::size_t needed) { return fail(Truncated{needed, data_.size()}); }

  bool read_delta() {
    const std::size_t start = pos_;
    std::uint32_t ticks = 0;
    for (std::size_t i = 0; i < kDeltaLimit; ++i) {
      if (pos_ == data_.size()) return truncated(data_.size() + 1);
      const std::uint8_t b = data_[pos_++];
      ticks |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) != 0) {
        sink_.delta(ticks);
        return true;
      }
    }
    return fail(HmpDeltaUnterminated{track_number_, start, kDeltaLimit});
  }

  bool read_event() {
    const std::size_t status_pos = pos_;
    const std::uint8_t first = data_[pos_];
    std::uint8_t status;
    if (first >= 0x80) {
      status = first;
      running_status_ = status;
      ++pos_;
    } else if (running_status_) {
      status = *running_status_;  // the byte is this event's first data byte
    } else {
      return fail(HmpUnknownStatus{track_number_, status_pos, first});
    }

    switch (status & 0xF0) {
      case 0x80:
      case 0x90:
      case 0xA0:
      case 0xB0:
      case 0xE0:
        return channel_message<2>(status);
      case 0xC0:
      case 0xD0:
        return channel_message<1>(status);
      default:
        break;
    }
    switch (status) {
      case 0xF0:
      case 0xF7: {
        std::span<const std::uint8_t> body;
        if (!read_body(body)) return false;
        sink_.sysex(status, body);
        return true;
      }
      case 0xFF: {
        if (pos_ == data_.size()) return truncated(pos_ + 1);
        const std::uint8_t kind = data_[pos_++];
        std::span<const std::uint8_t> body;
        if (!read_body(body)) return false;
        sink_.meta(kind, body);
        return true;
      }
      default:
        return fail(HmpUnknownStatus{track_number_, status_pos, status});
    }
  }

  template <std::size_t N>
  bool channel_message(std::uint8_t status) {
    if (data_.size() - pos_ < N) return truncated(data_.size() + 1);
    sink_.channel_message(status, data_.subspan(pos_).template first<N>());
    pos_ += N;
    return true;
  }

  // A MIDI-form length, then that many bytes.
  bool read_body(std::span<const std::uint8_t>& body) {
    const std::size_t length_start = pos_;
    std::size_t length = 0;
    for (std::size_t i = 0;; ++i) {
      if (i == kLengthLimit) return truncated(length_start + kLengthLimit + 1);
      if (pos_ == data_.size()) return truncated(pos_ + 1);
      const std::uint8_t b = data_[pos_++];
      length = length << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) break;
    }
    if (length > data_.size() - pos_) return truncated(pos_ + length);
    body = data_.subspan(pos_, length);
    pos_ += length;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t track_number_;
  Sink& sink_;
  std::size_t pos_ = 0;
  std::optional<std::uint8_t> running_status_;
  std::optional<Error> error_;
};

}  // namespace detail

// Reads one track's event data, pairs of an HMP delta time and one event,
// until the data ends (an end-of-track meta event does not end it), and
// hands each to `sink`. On failure the sink has seen the events before the
// fault. Offsets in the errors count from the start of `data`;
// `track_number` is the track's index in the song. Empty data is a track
// with no events.
template <TrackSink Sink>
codec::Result<void, Error> read_track_events(std::span<const std::uint8_t> data, std::size_t track_number, Sink& sink) {
  return detail::TrackReader<Sink>(data, track_number, sink).read();
}

// The same into the song model: the track's events in file order.
codec::Result<Track, Error> read_track(std::span<const std::uint8_t> data, std::size_t track_number);

}  // namespace zarv::music::hmp
