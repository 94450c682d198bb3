#include "music/hmp/from_smf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/hmp/event.hpp"
#include "music/hmp/parser.hpp"
#include "music/smf/smf.hpp"

namespace zarv::music::hmp {
namespace {

using Bytes = std::span<const std::uint8_t>;
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint8_t kTempo = 0x51;
constexpr std::uint32_t kMaxChunkData = std::numeric_limits<std::uint32_t>::max() - kChunkHeaderSize;
// The tempo of a MIDI file that sets none, and the one a time-code file's
// HMP ticks are counted at: 60 a quarter note at 120 a minute.
constexpr std::uint32_t kTimeCodeBpm = 120;
constexpr std::uint32_t kTimeCodeTicksPerSecond = kTicksPerQuarter * kTimeCodeBpm / 60;

std::uint32_t be32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Data bytes after a channel status; 0 for what is no channel status.
std::size_t channel_data_bytes(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 0;
  }
}

// Data bytes of a system common or real-time message, which a MIDI file may
// not hold but a careless writer puts there; HMP has no such events.
std::size_t system_data_bytes(std::uint8_t status) {
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

// HMP ticks for a MIDI file's ticks: hmp = src * num / den, to the nearest.
struct Clock {
  std::uint64_t num = 1;
  std::uint64_t den = 1;

  std::uint64_t hmp_ticks(std::uint64_t src) const {
    const Wide scaled = Wide{src} * num;
    return static_cast<std::uint64_t>((2 * scaled + den) / (2 * Wide{den}));
  }
  // How far the rounding moved an event, in the file's own ticks.
  double shift(std::uint64_t src, std::uint64_t hmp) const {
    const Wide a = Wide{hmp} * den;
    const Wide b = Wide{src} * num;
    const Wide diff = a > b ? a - b : b - a;
    return static_cast<double>(diff) / static_cast<double>(num);
  }
};

// One event of a MIDI track, as the HMP song will hold it.
struct Timed {
  std::uint64_t src = 0;   // the file's ticks from the start of the track
  std::size_t number = 0;  // the event's number in the track, from 0
  std::size_t begin = 0;   // the HMP bytes, in the track's event store
  std::size_t length = 0;  // 0 for the end of the track
};

struct TrackEvents {
  std::vector<Timed> events;
  std::vector<std::uint8_t> store;
  std::uint64_t end = 0;  // the time of its end-of-track event
  std::size_t end_number = 0;
};

void put_midi_vlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  const std::size_t n = smf::detail::put_vlq(bytes, value);
  out.insert(out.end(), bytes, bytes + n);
}

class TrackParser {
 public:
  TrackParser(Bytes file, std::size_t begin, std::size_t end, std::size_t track, const FromSmfOptions& options,
              FromSmfSummary& summary, bool time_code)
      : file_(file),
        pos_(begin),
        end_(end),
        track_(track),
        options_(options),
        summary_(summary),
        time_code_(time_code) {}

  codec::Result<TrackEvents, Error> parse() {
    TrackEvents out;
    out.events.reserve((end_ - pos_) / 3);
    out.store.reserve(end_ - pos_);
    std::uint64_t now = 0;
    int running = -1;  // no running status
    for (event_ = 0; pos_ < end_; ++event_) {
      event_at_ = pos_;
      std::uint32_t delta = 0;
      if (!read_vlq(delta, 5)) return fail("its delta time runs past the end of the track or past 32 bits");
      now += delta;
      if (pos_ == end_) return fail("the track ends after a delta time, before its event");
      std::uint8_t status = file_[pos_];
      if (status >= 0x80) {
        ++pos_;
      } else if (running >= 0) {
        status = static_cast<std::uint8_t>(running);
      } else {
        return fail(fmt::format("data byte 0x{:02x} where a status byte belongs (no running status)", status));
      }
      if (const std::size_t n = channel_data_bytes(status); n != 0) {
        running = status;
        if (end_ - pos_ < n) return fail("the track ends inside a channel event");
        for (std::size_t i = 0; i < n; ++i)
          if (file_[pos_ + i] >= 0x80)
            return fail(fmt::format("data byte 0x{:02x} of a channel event has bit 7 set", file_[pos_ + i]));
        keep(out, now, {status}, file_.subspan(pos_, n));
        pos_ += n;
        continue;
      }
      running = -1;  // system and meta events cancel running status
      if (status == 0xF0 || status == 0xF7) {
        Bytes body;
        if (!read_body(body)) return fail("its SysEx length or data runs past the end of the track");
        std::vector<std::uint8_t> lead{status};
        put_midi_vlq(lead, static_cast<std::uint32_t>(body.size()));
        keep(out, now, lead, body);
        continue;
      }
      if (status == 0xFF) {
        if (pos_ == end_) return fail("the track ends inside a meta event");
        const std::uint8_t kind = file_[pos_++];
        Bytes body;
        if (!read_body(body)) return fail("its meta event length or data runs past the end of the track");
        if (kind == kEndOfTrack && body.empty()) {
          out.end = now;
          out.end_number = event_;
          return out;  // whatever follows in the chunk is no part of the track
        }
        meta(out, now, kind, body);
        continue;
      }
      // A system common or real-time message.
      const std::size_t n = system_data_bytes(status);
      if (!options_.drop_unsupported)
        return tl::unexpected(Error(HmpCannotHold{fmt::format(
            "track {} event {} at offset 0x{:x}: status 0x{:02x} is a system message, which no HMP event holds", track_,
            event_, event_at_, status)}));
      if (end_ - pos_ < n) return fail("the track ends inside a system message");
      pos_ += n;
      ++summary_.dropped;
    }
    out.end = now;
    out.end_number = event_;
    return out;
  }

 private:
  tl::unexpected<Error> fail(std::string_view why) {
    return tl::unexpected(
        Error(SmfInvalid{fmt::format("track {} event {} at offset 0x{:x}: {}", track_, event_, event_at_, why)}));
  }

  // The MIDI variable-length form, at most `limit` bytes and 32 bits.
  bool read_vlq(std::uint32_t& value, std::size_t limit) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < limit; ++i) {
      if (pos_ == end_) return false;
      const std::uint8_t b = file_[pos_++];
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) {
        if (v > std::numeric_limits<std::uint32_t>::max()) return false;
        value = static_cast<std::uint32_t>(v);
        return true;
      }
    }
    return false;
  }

  bool read_body(Bytes& body) {
    std::uint32_t length = 0;
    if (!read_vlq(length, 4)) return false;
    if (length > end_ - pos_) return false;
    body = file_.subspan(pos_, length);
    pos_ += length;
    return true;
  }

  void meta(TrackEvents& out, std::uint64_t now, std::uint8_t kind, Bytes body) {
    if (kind == kTempo && time_code_) {
      ++summary_.tempos_ignored;
      return;
    }
    // A channel event that hmp-to-mid could not write as one (a data byte
    // of 0x80 or more, as loop markers have) becomes that event again.
    if (kind == smf::kSequencerSpecific && body.size() >= 3 && body[0] == smf::kNonCommercialId) {
      const std::uint8_t status = body[1];
      const std::size_t n = status >= 0x80 ? channel_data_bytes(status) : 0;
      const Bytes data = body.subspan(2);
      if (n != 0 && data.size() == n && std::any_of(data.begin(), data.end(), [](auto b) { return b >= 0x80; })) {
        keep(out, now, {status}, data);
        return;
      }
    }
    std::vector<std::uint8_t> lead{0xFF, kind};
    put_midi_vlq(lead, static_cast<std::uint32_t>(body.size()));
    keep(out, now, lead, body);
  }

  void keep(TrackEvents& out, std::uint64_t now, std::span<const std::uint8_t> lead, Bytes body) const {
    const std::size_t begin = out.store.size();
    out.store.insert(out.store.end(), lead.begin(), lead.end());
    out.store.insert(out.store.end(), body.begin(), body.end());
    out.events.push_back(Timed{now, event_, begin, out.store.size() - begin});
  }
  void keep(TrackEvents& out, std::uint64_t now, std::initializer_list<std::uint8_t> lead, Bytes body) const {
    keep(out, now, std::span<const std::uint8_t>(lead.begin(), lead.size()), body);
  }

  Bytes file_;
  std::size_t pos_;
  std::size_t end_;
  std::size_t track_;
  const FromSmfOptions& options_;
  FromSmfSummary& summary_;
  bool time_code_;
  std::size_t event_ = 0;
  std::size_t event_at_ = 0;
};

// The HMP delta form: 7 bits a byte, least significant first, bit 7 set on
// the last byte.
void put_hmp_delta(std::vector<std::uint8_t>& out, std::uint32_t ticks) {
  do {
    const auto group = static_cast<std::uint8_t>(ticks & 0x7F);
    ticks >>= 7;
    out.push_back(ticks == 0 ? static_cast<std::uint8_t>(group | 0x80) : group);
  } while (ticks != 0);
}

// A delta longer than an HMP event holds is carried by empty end-of-track
// events, which hmp-to-mid drops while keeping their time.
void put_gap(std::vector<std::uint8_t>& out, std::uint64_t ticks) {
  static constexpr std::uint8_t kFiller[] = {0xFF, kEndOfTrack, 0x00};
  while (ticks > kMaxDelta) {
    put_hmp_delta(out, kMaxDelta);
    out.insert(out.end(), std::begin(kFiller), std::end(kFiller));
    ticks -= kMaxDelta;
  }
  put_hmp_delta(out, static_cast<std::uint32_t>(ticks));
}

void put_u32le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The song's tempo as the header's quarter notes a minute, when some value
// there gives exactly this tempo back.
std::optional<std::uint32_t> bpm_for_tempo(std::uint32_t tempo) {
  if (tempo == 0) return std::nullopt;
  if (const std::uint32_t bpm = 60'000'000 / tempo; bpm != 0 && smf::tempo_for_bpm(bpm) == tempo) return bpm;
  for (std::uint32_t bpm = 1; bpm < 4; ++bpm)  // whose tempo loses its top bits
    if (smf::tempo_for_bpm(bpm) == tempo) return bpm;
  return std::nullopt;
}

codec::Result<Clock, Error> clock_for(std::uint16_t division) {
  if ((division & 0x8000) == 0) {
    if (division == 0) return tl::unexpected(Error(SmfInvalid{"its division is 0 ticks per quarter note"}));
    return Clock{kTicksPerQuarter, division};
  }
  const auto frames = static_cast<std::int8_t>(division >> 8);
  const std::uint64_t resolution = division & 0xFF;
  if (resolution == 0) return tl::unexpected(Error(SmfInvalid{"its time code counts 0 ticks a frame"}));
  switch (frames) {
    case -24:
    case -25:
    case -30:
      return Clock{kTimeCodeTicksPerSecond, static_cast<std::uint64_t>(-frames) * resolution};
    case -29:  // 30 drop-frame: 29.97 frames a second
      return Clock{std::uint64_t{kTimeCodeTicksPerSecond} * 1001, 30000 * resolution};
    default:
      return tl::unexpected(
          Error(SmfInvalid{fmt::format("its time code has {} frames a second, not 24, 25, 29 or 30", -frames)}));
  }
}

}  // namespace

codec::Result<codec::ByteBuffer, Error> from_smf(std::span<const std::uint8_t> bytes, const FromSmfOptions& options,
                                                 FromSmfSummary* summary_out) {
  FromSmfSummary summary;
  if (bytes.size() < 14) return tl::unexpected(Error(Truncated{14, bytes.size()}));
  if (!std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
    return tl::unexpected(Error(SmfInvalid{"it does not begin with MThd"}));
  const std::uint32_t header_length = be32(bytes, 4);
  if (header_length < 6)
    return tl::unexpected(Error(SmfInvalid{fmt::format("its header is {} bytes long, not 6", header_length)}));
  const auto format = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
  const auto track_count = static_cast<std::uint16_t>(bytes[10] << 8 | bytes[11]);
  const auto division = static_cast<std::uint16_t>(bytes[12] << 8 | bytes[13]);
  if (format == 2)
    return tl::unexpected(Error(HmpCannotHold{"a format-2 MIDI file: its tracks are songs of their own"}));
  if (format > 2) return tl::unexpected(Error(SmfInvalid{fmt::format("format {} is not 0, 1 or 2", format)}));
  ZARV_TRY(clock, clock_for(division));
  const bool time_code = (division & 0x8000) != 0;
  summary.ticks_per_quarter = time_code ? 0 : division;

  std::vector<std::uint8_t> out(kHeaderSize, 0);
  std::copy_n("HMIMIDIP013195", 14, out.begin());
  put_u32le(out, kTrackCountOffset, track_count);
  // Without a tempo at the very start a MIDI file plays at 120 quarter notes
  // a minute, which is what the header says then (hmp-to-mid writes the
  // same tempo for 0, but the song read again would say 120).
  std::uint32_t bpm = kTimeCodeBpm;

  std::size_t position = 8 + std::size_t{header_length};
  std::size_t track = 0;
  while (track < track_count) {
    if (position > bytes.size() || bytes.size() - position < 8)
      return tl::unexpected(Error(
          SmfInvalid{fmt::format("its header counts {} tracks, but the file ends after {}", track_count, track)}));
    const std::size_t length = be32(bytes, position + 4);
    const std::size_t begin = position + 8;
    if (length > bytes.size() - begin)
      return tl::unexpected(Error(SmfInvalid{fmt::format(
          "track {} at offset 0x{:x} is {} bytes long, past the end of the file", track, position, length)}));
    position = begin + length;
    if (!std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(begin - 8),
                    bytes.begin() + static_cast<std::ptrdiff_t>(begin - 4), "MTrk"))
      continue;  // a chunk of another kind: readers skip it
    ZARV_TRY(events, TrackParser(bytes, begin, begin + length, track, options, summary, time_code).parse());

    std::size_t first = 0;
    // The song's tempo at its very start goes into the header, where
    // hmp-to-mid takes it from.
    if (track == 0 && !time_code && !events.events.empty()) {
      const Timed& e = events.events.front();
      const auto* p = events.store.data() + e.begin;
      if (e.src == 0 && e.length == 6 && p[0] == 0xFF && p[1] == kTempo && p[2] == 3) {
        if (const auto found = bpm_for_tempo(std::uint32_t{p[3]} << 16 | std::uint32_t{p[4]} << 8 | p[5])) {
          bpm = *found;
          first = 1;
        }
      }
    }

    const std::size_t chunk_at = out.size();
    out.resize(out.size() + kChunkHeaderSize, 0);
    put_u32le(out, chunk_at, static_cast<std::uint32_t>(track));
    std::uint64_t last = 0;
    // Time the song reads as one delta (hmp-to-mid adds up the deltas that
    // filler events carry) must fit the 32 bits a song's delta counts.
    const auto place = [&](std::uint64_t src, std::size_t number) -> codec::Result<void, Error> {
      const std::uint64_t hmp = clock.hmp_ticks(src);
      if (hmp - last > std::numeric_limits<std::uint32_t>::max())
        return tl::unexpected(Error(HmpCannotHold{fmt::format(
            "track {} event {}: {} ticks after the event before it, more than the 4294967295 an HMP song counts", track,
            number, hmp - last)}));
      const double shift = clock.shift(src, hmp);
      if (shift != 0) {
        ++summary.moved;
        summary.max_shift = std::max(summary.max_shift, shift);
      }
      put_gap(out, hmp - last);
      last = hmp;
      return {};
    };
    for (std::size_t i = first; i < events.events.size(); ++i) {
      const Timed& e = events.events[i];
      ZARV_TRY_VOID(place(e.src, e.number));
      out.insert(out.end(), events.store.begin() + static_cast<std::ptrdiff_t>(e.begin),
                 events.store.begin() + static_cast<std::ptrdiff_t>(e.begin + e.length));
    }
    ZARV_TRY_VOID(place(events.end, events.end_number));
    static constexpr std::uint8_t kEnd[] = {0xFF, kEndOfTrack, 0x00};
    out.insert(out.end(), std::begin(kEnd), std::end(kEnd));
    const std::size_t data = out.size() - chunk_at - kChunkHeaderSize;
    if (data > kMaxChunkData)
      return tl::unexpected(Error(HmpCannotHold{fmt::format(
          "track {}: its events take {} bytes, more than the {} of an HMP chunk", track, data, kMaxChunkData)}));
    put_u32le(out, chunk_at + 4, static_cast<std::uint32_t>(data + kChunkHeaderSize));
    ++track;
  }
  put_u32le(out, kBpmOffset, bpm);
  if (summary_out != nullptr) *summary_out = summary;
  return codec::ByteBuffer(std::span<const std::uint8_t>(out));
}

}  // namespace zarv::music::hmp
