#pragma once
// Tracker modules packed with The Player 4.1A ("P41A" at offset 0): the
// reader, and the writer of the same song as a plain four-channel
// ProTracker module ("M.K." at 1080) that every tracker and player opens.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::music {

namespace p41 {

// ProTracker periods of finetune 0, indexed by note (0 = no note, 1 = C-1):
// the packed form stores the note, the module its period.
inline constexpr std::array<std::uint16_t, 37> kPeriods = {
    0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

inline constexpr std::size_t kMaxPositions = 127;
inline constexpr std::size_t kMaxSamples = 31;
inline constexpr std::size_t kSampleHeaderSize = 16;
inline constexpr std::size_t kRows = 64;
inline constexpr std::size_t kChannels = 4;
inline constexpr std::size_t kPatternSize = kRows * kChannels * 4;  // 1,024 bytes

// One ProTracker pattern: 64 rows of four 4-byte cells, channel 0 to 3.
using Pattern = std::array<std::uint8_t, kPatternSize>;

// One packed sample header, as read.
struct Sample {
  std::uint32_t start = 0;        // address, from the start of the sample data section
  std::uint32_t loop_start = 0;   // the loop's address, in the same frame as `start`
  std::uint16_t length = 0;       // in 16-bit words
  std::uint16_t loop_length = 0;  // in words
  std::int16_t finetune = 0;      // 74 times the ProTracker finetune value
  std::uint8_t volume = 0;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// The big-endian u32 at `offset`, or Truncated naming the first byte past
// the input's end that the read would touch (needed = its position + 1).
codec::Result<std::uint32_t, Error> u32_at(std::span<const std::uint8_t> bytes, std::size_t offset);

// Unpacks one pattern per song position from the packed tracks: the track
// table at `track_table` (absolute offset; 8 bytes per position, one 16-bit
// offset per channel) points into the track data at `track_data`. Fails
// with Truncated at the first byte a note or table read finds missing.
codec::Result<std::vector<Pattern>, Error> unpack_patterns(std::span<const std::uint8_t> bytes, std::size_t positions,
                                                           std::size_t track_data, std::size_t track_table);

// Each sample's bytes as a view into `bytes`: from the sample section
// (absolute offset `section`) + start, 2 x length bytes, cut short where the
// input ends.
std::vector<std::span<const std::uint8_t>> extract_samples(std::span<const Sample> samples,
                                                           std::span<const std::uint8_t> bytes, std::size_t section);

}  // namespace p41

// A parsed packed module. The sample data are views into the parsed input,
// which must outlive the value; the patterns are unpacked and owned.
struct ModP41 {
  std::vector<p41::Sample> samples;                        // at most 31, in file order
  std::vector<p41::Pattern> patterns;                      // one per song position
  std::vector<std::span<const std::uint8_t>> sample_data;  // one per sample
  std::size_t song_length = 0;                             // song positions, 0 to 127

  // Reads the header, the sample headers, every pattern and the sample
  // data. Fails with UnrecognizedFormat (no "P41A"), Truncated, OutOfRange
  // (a section offset at or past the end) or P41Invalid (too many positions
  // or samples, a sample address outside its section or a loop before its
  // sample), in that order of checking.
  static codec::Result<ModP41, Error> parse(std::span<const std::uint8_t> bytes);

  // The song as a four-channel ProTracker module: 1,084 bytes of header,
  // the patterns in song order, then the samples. Cannot fail.
  codec::ByteBuffer to_protracker() const;
};

}  // namespace zarv::music
