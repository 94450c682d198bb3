#include "music/mod_p41.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"

namespace zarv::music {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::string_view kMagic = "P41A";
// The three section offsets count from the byte after the magic.
constexpr std::size_t kSectionBase = 4;
constexpr std::size_t kPositionsOffset = 5;
constexpr std::size_t kSampleCountOffset = 6;
constexpr std::size_t kTrackDataOffset = 8;
constexpr std::size_t kTrackTableOffset = 12;
constexpr std::size_t kSampleDataOffset = 16;
constexpr std::size_t kSampleHeadersOffset = 20;
constexpr std::size_t kTrackTableEntrySize = 8;

// A note byte 0 (bit 7 aside) from here on holds no note at all.
constexpr std::uint8_t kFirstEmptyNote = 0x4A;
constexpr std::uint8_t kCopyCommand = 0x80;

// A read that does not fit: the first byte it touches past the end is the
// end itself, or the offset when the read starts beyond it.
Error truncated(const codec::OutOfBounds& miss) {
  return Truncated{std::max(miss.offset, miss.length) + 1, miss.length};
}

template <codec::FieldInt T>
codec::Result<T, Error> be_at(Bytes bytes, std::size_t offset) {
  auto value = codec::ByteCursor(bytes).read_at<T>(offset, codec::ByteOrder::Big);
  if (!value) return tl::unexpected(truncated(value.error()));
  return *value;
}

// Reads the header fields in file order (byte 12 is never read), so a
// header cut short fails at its first missing field.
codec::Result<p41::Sample, Error> read_sample_header(Bytes bytes, std::size_t at) {
  p41::Sample s;
  ZARV_TRY(start, be_at<std::uint32_t>(bytes, at));
  ZARV_TRY(length, be_at<std::uint16_t>(bytes, at + 4));
  ZARV_TRY(loop_start, be_at<std::uint32_t>(bytes, at + 6));
  ZARV_TRY(loop_length, be_at<std::uint16_t>(bytes, at + 10));
  ZARV_TRY(volume, be_at<std::uint8_t>(bytes, at + 13));
  ZARV_TRY(finetune, be_at<std::int16_t>(bytes, at + 14));
  s.start = start;
  s.length = length;
  s.loop_start = loop_start;
  s.loop_length = loop_length;
  s.volume = volume;
  s.finetune = finetune;
  return s;
}

// Addresses are signed in the format; a negative one is as wrong as one
// past the section. Both are shown as the stored 32 bits.
codec::Result<void, Error> check_sample_addresses(const p41::Sample& s, std::size_t k, std::size_t section_size) {
  const auto start = static_cast<std::int32_t>(s.start);
  const auto loop_start = static_cast<std::int32_t>(s.loop_start);
  if (start < 0 || static_cast<std::size_t>(start) > section_size)
    return tl::unexpected(
        Error(P41Invalid{fmt::format("sample {} address {:#x} is outside the sample-data section", k, s.start)}));
  if (loop_start < 0 || loop_start < start)
    return tl::unexpected(Error(
        P41Invalid{fmt::format("sample {} loop address {:#x} precedes its start {:#x}", k, s.loop_start, s.start)}));
  return {};
}

using Cell = std::array<std::uint8_t, 4>;
using Note = std::span<const std::uint8_t, 4>;

// One packed note as its ProTracker cell (an empty note gives four zeros).
Cell decode_note(Note note) {
  const std::uint8_t b0 = note[0] & 0x7F;
  if (b0 >= kFirstEmptyNote) return {};
  std::uint8_t command = note[1];
  std::uint8_t parameter = note[2];
  const std::uint8_t effect = command & 0x0F;
  // Volume slides keep their amount in the high nibble in ProTracker.
  if ((effect == 0x5 || effect == 0x6 || effect == 0xA) && (parameter & 0x80) != 0)
    parameter = static_cast<std::uint8_t>(parameter << 4);
  if (effect == 0x8) command = static_cast<std::uint8_t>(command - 8);
  const std::uint16_t period = p41::kPeriods[b0 >> 1];
  return {static_cast<std::uint8_t>((b0 & 1) << 4 | period >> 8), static_cast<std::uint8_t>(period & 0xFF), command,
          parameter};
}

// Writes one packed note at `row` of a channel and returns the next row to
// write, after the empty or repeated rows its fourth byte asks for.
std::size_t place_note(p41::Pattern& pattern, std::size_t channel, std::size_t row, Note note) {
  const Cell cell = decode_note(note);
  const auto cell_at = [&](std::size_t r) { return pattern.data() + (r * p41::kChannels + channel) * 4; };
  std::memcpy(cell_at(row), cell.data(), cell.size());
  const auto rows = static_cast<std::int8_t>(note[3]);
  if (rows >= 0) return row + static_cast<std::size_t>(rows) + 1;
  const std::size_t last = std::min(row + static_cast<std::size_t>(-rows), p41::kRows - 1);
  for (std::size_t r = row + 1; r <= last; ++r) std::memcpy(cell_at(r), cell.data(), cell.size());
  return last + 1;
}

// Decodes one channel of one position into the pattern.
codec::Result<void, Error> unpack_channel(Bytes bytes, std::size_t track_data, std::size_t start, p41::Pattern& pattern,
                                          std::size_t channel) {
  const codec::ByteCursor input(bytes);
  std::size_t position = start;
  std::size_t row = 0;
  while (row < p41::kRows) {
    auto packed = input.fixed_at<4>(position);
    if (!packed) return tl::unexpected(truncated(packed.error()));
    const Note note = packed->bytes();
    if (note[0] != kCopyCommand) {
      row = place_note(pattern, channel, row, note);
      position += 4;
      continue;
    }
    // A copy command replays notes stored elsewhere in the track data; a
    // copied 0x80 is an ordinary (empty-note) byte, never a nested copy.
    const std::size_t count = static_cast<std::size_t>(note[1]) + 1;
    const std::size_t source = track_data + (static_cast<std::size_t>(note[2]) << 8 | note[3]);
    for (std::size_t i = 0; i < count; ++i) {
      if (row >= p41::kRows) return {};
      auto copied = input.fixed_at<4>(source + 4 * i);
      if (!copied) return tl::unexpected(truncated(copied.error()));
      row = place_note(pattern, channel, row, copied->bytes());
    }
    position += 4;
  }
  return {};
}

}  // namespace

namespace p41 {

codec::Result<std::uint32_t, Error> u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return be_at<std::uint32_t>(bytes, offset);
}

codec::Result<std::vector<Pattern>, Error> unpack_patterns(std::span<const std::uint8_t> bytes, std::size_t positions,
                                                           std::size_t track_data, std::size_t track_table) {
  std::vector<Pattern> patterns;
  patterns.reserve(std::min(positions, kMaxPositions));
  for (std::size_t p = 0; p < positions; ++p) {
    Pattern pattern{};
    for (std::size_t c = 0; c < kChannels; ++c) {
      ZARV_TRY(offset, be_at<std::uint16_t>(bytes, track_table + kTrackTableEntrySize * p + 2 * c));
      ZARV_TRY_VOID(unpack_channel(bytes, track_data, track_data + offset, pattern, c));
    }
    patterns.push_back(pattern);
  }
  return patterns;
}

std::vector<std::span<const std::uint8_t>> extract_samples(std::span<const Sample> samples,
                                                           std::span<const std::uint8_t> bytes, std::size_t section) {
  std::vector<std::span<const std::uint8_t>> data;
  data.reserve(samples.size());
  for (const Sample& s : samples) {
    const std::size_t begin = std::min(bytes.size(), section + s.start);
    const std::size_t end = std::min(bytes.size(), begin + 2 * std::size_t{s.length});
    data.push_back(bytes.subspan(begin, end - begin));
  }
  return data;
}

}  // namespace p41

codec::Result<ModP41, Error> ModP41::parse(std::span<const std::uint8_t> bytes) {
  if (!codec::ByteCursor(bytes).matches_at(0, kMagic)) return tl::unexpected(Error(UnrecognizedFormat{}));

  ZARV_TRY(positions, be_at<std::uint8_t>(bytes, kPositionsOffset));
  if (positions > p41::kMaxPositions)
    return tl::unexpected(Error(
        P41Invalid{fmt::format("pattern-list length {} exceeds the format limit {}", positions, p41::kMaxPositions)}));
  ZARV_TRY(sample_count, be_at<std::uint8_t>(bytes, kSampleCountOffset));
  if (sample_count > p41::kMaxSamples)
    return tl::unexpected(Error(
        P41Invalid{fmt::format("sample count {} exceeds the ProTracker limit {}", sample_count, p41::kMaxSamples)}));

  std::size_t sections[3];
  const std::size_t section_fields[3] = {kTrackDataOffset, kTrackTableOffset, kSampleDataOffset};
  for (int i = 0; i < 3; ++i) {
    ZARV_TRY(offset, p41::u32_at(bytes, section_fields[i]));
    sections[i] = std::size_t{offset} + kSectionBase;
  }
  constexpr std::string_view kSectionNames[3] = {"P41A track-data offset", "P41A track-table offset",
                                                 "P41A sample-data offset"};
  for (int i = 0; i < 3; ++i)
    if (sections[i] >= bytes.size())
      return tl::unexpected(Error(OutOfRange{kSectionNames[i], sections[i], bytes.size()}));
  const auto [track_data, track_table, sample_section] = sections;

  ModP41 module;
  module.song_length = positions;
  module.samples.reserve(sample_count);
  for (std::size_t k = 0; k < sample_count; ++k) {
    ZARV_TRY(sample, read_sample_header(bytes, kSampleHeadersOffset + p41::kSampleHeaderSize * k));
    ZARV_TRY_VOID(check_sample_addresses(sample, k, bytes.size() - sample_section));
    module.samples.push_back(sample);
  }

  ZARV_TRY(patterns, p41::unpack_patterns(bytes, module.song_length, track_data, track_table));
  module.patterns = std::move(patterns);
  module.sample_data = p41::extract_samples(module.samples, bytes, sample_section);
  return module;
}

namespace {

constexpr std::size_t kTitleSize = 20;
constexpr std::size_t kSampleNameSize = 22;
constexpr std::size_t kHeaderSize = 1084;

void put_be16(std::uint8_t* p, std::uint16_t v) { codec::store<std::uint16_t>(p, v, codec::ByteOrder::Big); }

// One 30-byte ProTracker sample slot: name, length, finetune, volume,
// repeat start and repeat length (words).
void write_sample_slot(std::uint8_t* slot, const p41::Sample* s) {
  std::memset(slot, 0, 30);
  if (s == nullptr) {
    put_be16(slot + 28, 1);  // an unused slot still repeats one word
    return;
  }
  put_be16(slot + kSampleNameSize, s->length);
  slot[24] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s->finetune / 74));
  slot[25] = s->volume;
  put_be16(slot + 26, static_cast<std::uint16_t>((s->loop_start - s->start) / 2));
  put_be16(slot + 28, s->loop_length);
}

}  // namespace

codec::ByteBuffer ModP41::to_protracker() const {
  // Every sample takes its stated length: a sample that the packed file cut
  // short is padded with silence, so the samples after it still start
  // where their headers place them.
  std::size_t sample_bytes = 0;
  for (const p41::Sample& s : samples) sample_bytes += 2 * std::size_t{s.length};
  const std::size_t song = std::min(song_length, patterns.size());
  // Readers take the pattern count from the order table (its largest entry
  // + 1), so even an empty song stores pattern 0; without it they would
  // read the first 1,024 sample bytes as notes.
  const std::size_t stored_patterns = std::max<std::size_t>(song, 1);

  codec::ByteBuffer out;
  out.reserve(kHeaderSize + p41::kPatternSize * stored_patterns + sample_bytes);
  std::uint8_t* header = out.prepare(kHeaderSize);
  std::memset(header, 0, kTitleSize);
  for (std::size_t k = 0; k < p41::kMaxSamples; ++k)
    write_sample_slot(header + kTitleSize + 30 * k, k < samples.size() ? &samples[k] : nullptr);
  header[950] = static_cast<std::uint8_t>(song);
  header[951] = 0x7F;
  for (std::size_t i = 0; i < 128; ++i) header[952 + i] = static_cast<std::uint8_t>(i < song ? i : 0);
  std::memcpy(header + 1080, "M.K.", 4);
  out.commit(kHeaderSize);

  for (std::size_t p = 0; p < song; ++p) out.append(patterns[p].data(), patterns[p].size());
  if (song == 0) out.append_fill(p41::kPatternSize, 0);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const auto data = k < sample_data.size() ? sample_data[k] : std::span<const std::uint8_t>{};
    const std::size_t stated = 2 * std::size_t{samples[k].length};
    const std::size_t present = std::min(data.size(), stated);
    out.append(data.data(), present);
    out.append_fill(stated - present, 0);
  }
  return out;
}

}  // namespace zarv::music
