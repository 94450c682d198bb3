#include "music/mod_p41_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "music/mod_p41.hpp"

namespace zarv::music::p41 {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Cell = std::array<std::uint8_t, 4>;

constexpr std::size_t kModHeaderSize = 1084;
constexpr std::size_t kSlotsAt = 20;
constexpr std::size_t kSlotSize = 30;
constexpr std::size_t kSongLengthAt = 950;
constexpr std::size_t kOrderAt = 952;
constexpr std::size_t kPackedHeaderSize = 20;
constexpr std::size_t kTrackTableEntry = 8;
constexpr std::size_t kMaxTrackOffset = 0xFFFF;

tl::unexpected<Error> refuse(std::string reason) { return tl::unexpected(Error(ModCannotPack{std::move(reason)})); }

std::uint16_t be16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
void put_be16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}
void put_be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The packed note that decodes to `cell` (its fourth byte, the row count,
// is left 0), or why there is none.
tl::expected<Cell, std::string> pack_cell(const Cell& cell) {
  const std::uint16_t period = static_cast<std::uint16_t>((cell[0] & 0x0F) << 8 | cell[1]);
  const unsigned sample = (cell[0] & 0xF0) | cell[2] >> 4;
  const std::uint8_t effect = cell[2] & 0x0F;
  std::uint8_t parameter = cell[3];
  const auto note = std::find(p41::kPeriods.begin(), p41::kPeriods.end(), period);
  if (note == p41::kPeriods.end()) return tl::unexpected(fmt::format("period {} is not one of its 36 notes", period));
  if (sample > 31) return tl::unexpected(fmt::format("sample number {} is above 31", sample));
  // The packed form reads effect 8 as effect 0.
  if (effect == 0x8) return tl::unexpected(std::string("effect 8 has no packed form"));
  if ((effect == 0x5 || effect == 0x6 || effect == 0xA) && (parameter & 0x80) != 0) {
    // A slide of 8 or more up is stored in the low nibble with bit 7 set.
    if ((parameter & 0x0F) != 0)
      return tl::unexpected(fmt::format(
          "effect {:X} with parameter 0x{:02x} (a slide both up and down) has no packed form", effect, parameter));
    parameter = static_cast<std::uint8_t>(0x80 | parameter >> 4);
  }
  const auto index = static_cast<std::uint8_t>(note - p41::kPeriods.begin());
  return Cell{static_cast<std::uint8_t>(unsigned{index} << 1 | sample >> 4),
              static_cast<std::uint8_t>((sample & 0x0F) << 4 | effect), parameter, 0};
}

bool is_empty(const Cell& cell) { return cell == Cell{}; }

// One channel of one pattern as packed notes: each note says how many of
// the rows after it repeat it (a negative count) or stay empty.
codec::Result<std::vector<std::uint8_t>, Error> pack_channel(Bytes pattern, std::size_t number, std::size_t channel) {
  std::array<Cell, kRows> cells;
  for (std::size_t r = 0; r < kRows; ++r) std::memcpy(cells[r].data(), &pattern[(r * kChannels + channel) * 4], 4);
  std::vector<std::uint8_t> out;
  std::size_t row = 0;
  while (row < kRows) {
    const Cell& cell = cells[row];
    auto packed = pack_cell(cell);
    if (!packed) return refuse(fmt::format("pattern {} row {} channel {}: {}", number, row, channel, packed.error()));
    std::size_t next = row + 1;
    if (!is_empty(cell)) {
      while (next < kRows && next - row <= 128 && cells[next] == cell) ++next;
    }
    if (next > row + 1) {
      (*packed)[3] = static_cast<std::uint8_t>(256 - (next - row - 1));  // repeated rows
    } else {
      while (next < kRows && next - row <= 127 && is_empty(cells[next])) ++next;
      (*packed)[3] = static_cast<std::uint8_t>(next - row - 1);  // empty rows
    }
    out.insert(out.end(), packed->begin(), packed->end());
    row = next;
  }
  return out;
}

struct SlotFields {
  std::uint16_t length, repeat_start, repeat_length;
  std::uint8_t finetune, volume;
};

SlotFields slot_at(Bytes mod, std::size_t k) {
  const std::size_t at = kSlotsAt + kSlotSize * k + 22;
  return {be16(mod, at), be16(mod, at + 4), be16(mod, at + 6), mod[at + 2], mod[at + 3]};
}

// An unused slot, as to_protracker writes it: no length, no settings and a
// repeat length of 1 (its name aside).
bool unused(const SlotFields& s) {
  return s.length == 0 && s.repeat_start == 0 && s.repeat_length == 1 && s.finetune == 0 && s.volume == 0;
}

}  // namespace

codec::Result<codec::ByteBuffer, Error> pack_protracker(std::span<const std::uint8_t> mod) {
  if (mod.size() < kModHeaderSize || std::memcmp(mod.data() + 1080, "M.K.", 4) != 0)
    return refuse("it is not a four-channel ProTracker module (no M.K. at offset 1080)");
  const std::size_t positions = mod[kSongLengthAt];
  if (positions > kMaxPositions)
    return refuse(
        fmt::format("its song has {} positions, more than the {} a packed module holds", positions, kMaxPositions));
  std::size_t pattern_count = 0;
  for (std::size_t i = 0; i < 128; ++i) pattern_count = std::max<std::size_t>(pattern_count, mod[kOrderAt + i] + 1u);
  const std::size_t patterns_end = kModHeaderSize + kPatternSize * pattern_count;
  if (mod.size() < patterns_end)
    return refuse(fmt::format("it ends inside its patterns: {} patterns need {} bytes, the file has {}", pattern_count,
                              patterns_end, mod.size()));

  std::size_t sample_count = 0;
  for (std::size_t k = 0; k < kMaxSamples; ++k)
    if (!unused(slot_at(mod, k))) sample_count = k + 1;

  // Tracks: each position's four channels, a stream stored once however
  // many positions and channels read it.
  std::vector<std::uint8_t> table(kTrackTableEntry * positions);
  std::vector<std::uint8_t> tracks;
  std::unordered_map<std::string, std::size_t> stored;  // stream bytes -> offset
  for (std::size_t p = 0; p < positions; ++p) {
    const std::size_t number = mod[kOrderAt + p];
    const Bytes pattern = mod.subspan(kModHeaderSize + kPatternSize * number, kPatternSize);
    for (std::size_t c = 0; c < kChannels; ++c) {
      ZARV_TRY(stream, pack_channel(pattern, number, c));
      auto [it, added] = stored.try_emplace(std::string(stream.begin(), stream.end()), tracks.size());
      if (added) tracks.insert(tracks.end(), stream.begin(), stream.end());
      if (it->second > kMaxTrackOffset)
        return refuse(fmt::format("its packed tracks pass the {} bytes a packed module's track table reaches",
                                  kMaxTrackOffset + 1));
      put_be16(table, kTrackTableEntry * p + 2 * c, static_cast<std::uint16_t>(it->second));
    }
  }

  const std::size_t headers_end = kPackedHeaderSize + kSampleHeaderSize * sample_count;
  const std::size_t table_at = headers_end;
  const std::size_t tracks_at = table_at + table.size();
  const std::size_t samples_at = tracks_at + tracks.size();
  std::size_t sample_bytes = 0;
  for (std::size_t k = 0; k < sample_count; ++k) sample_bytes += 2 * std::size_t{slot_at(mod, k).length};

  std::vector<std::uint8_t> out(samples_at, 0);
  out.reserve(samples_at + std::max<std::size_t>(sample_bytes, 1));
  std::memcpy(out.data(), "P41A", 4);
  out[5] = static_cast<std::uint8_t>(positions);
  out[6] = static_cast<std::uint8_t>(sample_count);
  // Section offsets count from the byte after the magic.
  put_be32(out, 8, static_cast<std::uint32_t>(tracks_at - 4));
  put_be32(out, 12, static_cast<std::uint32_t>(table_at - 4));
  put_be32(out, 16, static_cast<std::uint32_t>(samples_at - 4));
  std::copy(table.begin(), table.end(), out.begin() + static_cast<std::ptrdiff_t>(table_at));
  std::copy(tracks.begin(), tracks.end(), out.begin() + static_cast<std::ptrdiff_t>(tracks_at));

  std::size_t data_at = patterns_end;  // where the module's sample bytes run
  std::uint32_t start = 0;
  for (std::size_t k = 0; k < sample_count; ++k) {
    const SlotFields s = slot_at(mod, k);
    const std::size_t h = kPackedHeaderSize + kSampleHeaderSize * k;
    put_be32(out, h, start);
    put_be16(out, h + 4, s.length);
    put_be32(out, h + 6, start + 2u * s.repeat_start);
    put_be16(out, h + 10, s.repeat_length);
    out[h + 13] = s.volume;
    // The finetune nibble is signed: 8 to 15 are -8 to -1.
    const int finetune = (s.finetune & 0x0F) >= 8 ? (s.finetune & 0x0F) - 16 : (s.finetune & 0x0F);
    put_be16(out, h + 14, static_cast<std::uint16_t>(static_cast<std::int16_t>(finetune * 74)));
    // A sample the module cuts short is filled with silence, as
    // to_protracker fills one, so the samples after it keep their place.
    const std::size_t stated = 2 * std::size_t{s.length};
    const std::size_t present = data_at < mod.size() ? std::min(stated, mod.size() - data_at) : 0;
    out.insert(out.end(), mod.begin() + static_cast<std::ptrdiff_t>(std::min(data_at, mod.size())),
               mod.begin() + static_cast<std::ptrdiff_t>(std::min(data_at, mod.size()) + present));
    out.resize(out.size() + stated - present, 0);
    data_at += stated;
    start += static_cast<std::uint32_t>(stated);
  }
  // The sample section must hold a byte for the reader to find it.
  if (sample_bytes == 0) out.push_back(0);
  return codec::ByteBuffer(std::span<const std::uint8_t>(out));
}

}  // namespace zarv::music::p41
