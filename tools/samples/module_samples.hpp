#pragma once
// Tracker modules written from their layouts: packed modules ("P41A") and
// plain four-channel ProTracker modules ("M.K."), by this generator's own
// byte writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "samples/bytes.hpp"

namespace zarv::samples {

// One packed sample header as stored (16 bytes; byte 12 is written 0).
struct P41SampleHeader {
  std::uint32_t start = 0;
  std::uint16_t length = 0;  // words
  std::uint32_t loop_start = 0;
  std::uint16_t loop_length = 0;  // words
  std::uint8_t volume = 64;
  std::int16_t finetune = 0;  // 74 x the ProTracker finetune
};

// The parts of a packed module, laid out in this order after the 20-byte
// header: sample headers, track table, track data, sample data. The counts
// stored at bytes 5 and 6 are the list sizes unless overridden.
struct P41Layout {
  std::vector<P41SampleHeader> samples;
  std::vector<std::array<std::uint16_t, 4>> track_table;  // per position, per channel
  std::vector<std::uint8_t> track_data;
  std::vector<std::uint8_t> sample_data;
  std::optional<std::uint8_t> positions_field;
  std::optional<std::uint8_t> sample_count_field;
};

// Where each section starts in the file p41_file writes (absolute offsets).
struct P41Offsets {
  std::size_t track_table;
  std::size_t track_data;
  std::size_t sample_data;
};
P41Offsets p41_offsets(const P41Layout& layout);
std::vector<std::uint8_t> p41_file(const P41Layout& layout);

// The demo song, packed: four synthesised instruments (a square bass, a
// sawtooth lead with a loop, a decaying noise drum, a sine pad with a
// finetune), three positions with run-length rows, repeated notes, a copy
// command, arpeggio, slides, vibrato, volume and speed commands.
std::vector<std::uint8_t> module_demo_packed();
// The same song as a plain ProTracker module, written note by note from the
// song itself (not by unpacking the packed file).
std::vector<std::uint8_t> module_demo_protracker();
// A plain ProTracker module that plays for about `seconds` seconds, for
// measuring rendering: the demo song's patterns repeated.
std::vector<std::uint8_t> module_long_protracker(unsigned seconds);
// A 2 KB ProTracker module that plays for about 88 hours: speed 31, tempo
// 32, a pattern delay on every row and 128 positions of that pattern. Its
// rendering would fill 56 GB; renderers must refuse it before playing.
std::vector<std::uint8_t> module_days_long_protracker();

// Tracker modules: the demo song packed and plain.
void write_module_samples(const SampleSink& sink);

}  // namespace zarv::samples
