#include "samples/module_samples.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zarv::samples {

P41Offsets p41_offsets(const P41Layout& layout) {
  const std::size_t table = 20 + 16 * layout.samples.size();
  const std::size_t tracks = table + 8 * layout.track_table.size();
  return {table, tracks, tracks + layout.track_data.size()};
}

std::vector<std::uint8_t> p41_file(const P41Layout& layout) {
  const P41Offsets at = p41_offsets(layout);
  Bytes file(Order::Big);
  file.text("P41A").u8(0);
  file.u8(layout.positions_field.value_or(static_cast<std::uint8_t>(layout.track_table.size())));
  file.u8(layout.sample_count_field.value_or(static_cast<std::uint8_t>(layout.samples.size()))).u8(0);
  // The three section offsets count from the byte after the magic.
  file.u32(static_cast<std::uint32_t>(at.track_data - 4));
  file.u32(static_cast<std::uint32_t>(at.track_table - 4));
  file.u32(static_cast<std::uint32_t>(at.sample_data - 4));
  for (const P41SampleHeader& s : layout.samples) {
    file.u32(s.start).u16(s.length).u32(s.loop_start).u16(s.loop_length).u8(0).u8(s.volume);
    file.u16(static_cast<std::uint16_t>(s.finetune));
  }
  for (const auto& entry : layout.track_table)
    for (std::uint16_t offset : entry) file.u16(offset);
  file.raw(layout.track_data).raw(layout.sample_data);
  return file.take();
}

namespace {

// The song both demo files are written from.
struct Cell {
  std::uint8_t note = 0;    // 1 to 36 (C-1 to B-3), 0 for none
  std::uint8_t sample = 0;  // 1 to 31, 0 for none
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  bool empty() const { return *this == Cell{}; }
};
using Pattern = std::array<std::array<Cell, 4>, 64>;

struct Instrument {
  std::vector<std::uint8_t> data;   // signed 8-bit PCM
  std::uint16_t repeat_start = 0;   // words
  std::uint16_t repeat_length = 1;  // words; 1 = no loop
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;
};

struct Song {
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;  // one per position
};

constexpr std::array<std::uint16_t, 37> kPeriods = {0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                                    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214,
                                                    202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Notes by name within the three octaves: c(2) is C-2.
constexpr std::uint8_t c(int octave) { return static_cast<std::uint8_t>(1 + 12 * (octave - 1)); }
constexpr std::uint8_t kC2 = c(2), kD2 = c(2) + 2, kE2 = c(2) + 4, kF2 = c(2) + 5, kG2 = c(2) + 7, kA2 = c(2) + 9,
                       kC3 = c(3), kC1 = c(1), kG1 = c(1) + 7, kA1 = c(1) + 9, kF1 = c(1) + 5;

std::vector<std::uint8_t> cycle(std::size_t length, double (*shape)(double), double amplitude) {
  std::vector<std::uint8_t> out(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double v = amplitude * shape(static_cast<double>(i) / static_cast<double>(length));
    out[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v)));
  }
  return out;
}

std::vector<Instrument> demo_instruments() {
  std::vector<Instrument> out;
  // 1: square bass, one 64-byte cycle repeated.
  out.push_back({cycle(
                     64, [](double t) { return t < 0.5 ? 1.0 : -1.0; }, 90),
                 0, 32, 56, 0});
  // 2: sawtooth lead, an attack then a looped cycle.
  {
    auto attack = cycle(
        64, [](double t) { return 2 * t - 1; }, 120);
    auto loop = cycle(
        64, [](double t) { return 2 * t - 1; }, 80);
    attack.insert(attack.end(), loop.begin(), loop.end());
    out.push_back({attack, 32, 32, 48, 0});
  }
  // 3: drum, decaying noise from a small generator, played once.
  {
    std::vector<std::uint8_t> noise(3000);
    std::uint32_t state = 0x1234567u;
    for (std::size_t i = 0; i < noise.size(); ++i) {
      state = state * 1103515245u + 12345u;
      const double decay = std::exp(-static_cast<double>(i) / 600.0);
      const double v = (static_cast<double>((state >> 16) & 0xFF) - 128.0) * decay;
      noise[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v * 0.9)));
    }
    out.push_back({noise, 0, 1, 64, 0});
  }
  // 4: sine pad, a little sharp (finetune +2), one looped cycle.
  out.push_back({cycle(
                     32, [](double t) { return std::sin(6.283185307179586 * t); }, 100),
                 0, 16, 40, 2});
  return out;
}

std::vector<Pattern> demo_patterns() {
  std::vector<Pattern> song(3);
  // Position 0: speed 5, bass on repeated notes, a lead with arpeggio, the
  // drum every eight rows, a pad held with a volume command.
  Pattern& a = song[0];
  a[0][0] = {kC1, 1, 0xF, 5};
  for (std::size_t r = 1; r < 4; ++r) a[r][0] = {kC1, 1, 0, 0};  // repeated cells
  a[16][0] = {kA1, 1, 0, 0};
  a[32][0] = {kF1, 1, 0, 0};
  a[48][0] = {kG1, 1, 0, 0};
  const std::uint8_t melody[] = {kC2, kE2, kG2, kE2, kF2, kA2, kG2, kD2};
  for (std::size_t i = 0; i < 8; ++i) a[i * 8][1] = {melody[i], 2, 0x0, static_cast<std::uint8_t>(i % 2 ? 0x37 : 0)};
  for (std::size_t r = 0; r < 64; r += 8) a[r][2] = {kC3, 3, 0, 0};
  a[0][3] = {kC2, 4, 0xC, 0x20};
  a[32][3] = {kG2, 4, 0xA, 0x20};  // volume slide up
  // Position 1: vibrato, portamento and slides on the lead; the drum
  // channel is the same as position 0's (packed as a copy command).
  Pattern& b = song[1];
  b = a;
  for (std::size_t i = 0; i < 4; ++i) b[i * 16][1] = {kC3, 2, 0x4, 0x46};
  b[8][1] = {kE2, 2, 0x3, 0x10};   // tone portamento
  b[24][1] = {0, 0, 0x1, 0x02};    // slide up
  b[40][1] = {0, 0, 0x2, 0x02};    // slide down
  b[56][1] = {kG2, 2, 0xA, 0x04};  // volume slide down
  b[16][3] = {kE2, 4, 0x6, 0x10};  // vibrato going on with a volume slide up
  // Position 2: the ending, everything fading.
  Pattern& e = song[2];
  e = a;
  for (std::size_t r = 32; r < 64; ++r) e[r][0] = r == 32 ? Cell{kC1, 1, 0xA, 0x02} : Cell{0, 0, 0xA, 0x02};
  e[56][1] = {kC3, 2, 0x5, 0x30};  // portamento going on with a volume slide up
  e[60][3] = {kC2, 4, 0xC, 0x00};
  return song;
}

const Song& demo_song() {
  static const Song song{demo_instruments(), demo_patterns()};
  return song;
}

// The packed form of a cell's command: slide amounts upwards are kept in
// the low nibble with bit 7 set, and an arpeggio is command 8.
std::pair<std::uint8_t, std::uint8_t> packed_command(const Cell& cell) {
  const bool slide = cell.effect == 0x5 || cell.effect == 0x6 || cell.effect == 0xA;
  if (slide && (cell.parameter & 0x0F) == 0 && cell.parameter != 0)
    return {cell.effect, static_cast<std::uint8_t>(0x80 | cell.parameter >> 4)};
  if (cell.effect == 0 && cell.parameter != 0) return {0x8, cell.parameter};
  return {cell.effect, cell.parameter};
}

void pack_note(std::vector<std::uint8_t>& out, const Cell& cell, std::int8_t rows) {
  const auto [effect, parameter] = packed_command(cell);
  out.push_back(static_cast<std::uint8_t>(cell.note << 1 | (cell.sample >> 4 & 1)));
  out.push_back(static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | effect));
  out.push_back(parameter);
  out.push_back(static_cast<std::uint8_t>(rows));
}

// One channel of one pattern as packed notes: each note followed by the
// count of identical rows after it (negative) or of empty rows (positive).
std::vector<std::uint8_t> pack_channel(const Pattern& pattern, std::size_t channel) {
  std::vector<std::uint8_t> out;
  std::size_t row = 0;
  while (row < 64) {
    const Cell& cell = pattern[row][channel];
    std::size_t next = row + 1;
    if (!cell.empty()) {
      while (next < 64 && next - row <= 128 && pattern[next][channel] == cell) ++next;
      if (next - row > 1) {
        pack_note(out, cell, static_cast<std::int8_t>(-static_cast<int>(next - row - 1)));
        row = next;
        continue;
      }
    }
    while (next < 64 && next - row <= 127 && pattern[next][channel].empty()) ++next;
    pack_note(out, cell, static_cast<std::int8_t>(next - row - 1));
    row = next;
  }
  return out;
}

constexpr std::size_t kDrumChannel = 2;

bool same_channel(const Pattern& a, const Pattern& b, std::size_t channel) {
  for (std::size_t r = 0; r < 64; ++r)
    if (!(a[r][channel] == b[r][channel])) return false;
  return true;
}

}  // namespace

std::vector<std::uint8_t> module_demo_packed() {
  const Song& song = demo_song();
  P41Layout layout;
  std::uint32_t address = 0;
  for (const Instrument& in : song.instruments) {
    const auto words = static_cast<std::uint16_t>(in.data.size() / 2);
    layout.samples.push_back({address, words, address + 2u * in.repeat_start, in.repeat_length, in.volume,
                              static_cast<std::int16_t>(74 * in.finetune)});
    layout.sample_data.insert(layout.sample_data.end(), in.data.begin(), in.data.end());
    address += static_cast<std::uint32_t>(in.data.size());
  }
  std::uint16_t first_drums = 0;
  std::size_t drum_notes = 0;
  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    std::array<std::uint16_t, 4> entry{};
    for (std::size_t ch = 0; ch < 4; ++ch) {
      entry[ch] = static_cast<std::uint16_t>(layout.track_data.size());
      if (ch == kDrumChannel && p > 0 && same_channel(song.patterns[p], song.patterns[0], ch)) {
        // The same drums again: one copy command replays position 0's notes.
        layout.track_data.insert(layout.track_data.end(), {0x80, static_cast<std::uint8_t>(drum_notes - 1),
                                                           static_cast<std::uint8_t>(first_drums >> 8),
                                                           static_cast<std::uint8_t>(first_drums & 0xFF)});
        continue;
      }
      const auto notes = pack_channel(song.patterns[p], ch);
      if (p == 0 && ch == kDrumChannel) {
        first_drums = entry[ch];
        drum_notes = notes.size() / 4;
      }
      layout.track_data.insert(layout.track_data.end(), notes.begin(), notes.end());
    }
    layout.track_table.push_back(entry);
  }
  return p41_file(layout);
}

namespace {

std::vector<std::uint8_t> protracker_file(const Song& song, const std::vector<std::uint8_t>& order) {
  Bytes file(Order::Big);
  file.text("zarv demo song").fill(6, 0);
  for (std::size_t k = 0; k < 31; ++k) {
    if (k >= song.instruments.size()) {
      file.fill(28, 0).u16(1);
      continue;
    }
    const Instrument& in = song.instruments[k];
    const std::string name = "instrument " + std::to_string(k + 1);
    file.text(name).fill(22 - name.size(), 0);
    file.u16(static_cast<std::uint16_t>(in.data.size() / 2));
    file.u8(static_cast<std::uint8_t>(in.finetune & 0x0F)).u8(in.volume).u16(in.repeat_start).u16(in.repeat_length);
  }
  file.u8(static_cast<std::uint8_t>(order.size())).u8(0x7F);
  for (std::size_t i = 0; i < 128; ++i) file.u8(i < order.size() ? order[i] : 0);
  file.text("M.K.");
  for (const Pattern& pattern : song.patterns)
    for (const auto& row : pattern)
      for (const Cell& cell : row) {
        const std::uint16_t period = kPeriods[cell.note];
        file.u8(static_cast<std::uint8_t>((cell.sample & 0x10) | period >> 8))
            .u8(static_cast<std::uint8_t>(period & 0xFF));
        file.u8(static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | cell.effect)).u8(cell.parameter);
      }
  for (const Instrument& in : song.instruments) file.raw(in.data);
  return file.take();
}

}  // namespace

std::vector<std::uint8_t> module_demo_protracker() {
  const Song& song = demo_song();
  std::vector<std::uint8_t> order(song.patterns.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint8_t>(i);
  return protracker_file(song, order);
}

std::vector<std::uint8_t> module_long_protracker(unsigned seconds) {
  // Each position plays 64 rows at speed 5 and 125 BPM: 6.4 seconds.
  const std::size_t positions = std::clamp<std::size_t>((seconds * 10 + 63) / 64, 1, 127);
  std::vector<std::uint8_t> order(positions);
  for (std::size_t i = 0; i < positions; ++i) order[i] = static_cast<std::uint8_t>(i % 3);
  return protracker_file(demo_song(), order);
}

std::vector<std::uint8_t> module_days_long_protracker() {
  Song song;
  Instrument square;
  square.data = cycle(
      32, [](double t) { return t < 0.5 ? 1.0 : -1.0; }, 100);
  square.repeat_length = 16;
  song.instruments = {square};
  // Each row lasts 31 ticks at 2.5 / 32 s and plays 16 times (EEF): 38.75 s.
  Pattern pattern{};
  pattern[0][0] = {kC2, 1, 0xF, 31};
  pattern[0][1] = {0, 0, 0xF, 32};
  for (auto& row : pattern) row[2] = {0, 0, 0xE, 0xEF};
  song.patterns = {pattern};
  return protracker_file(song, std::vector<std::uint8_t>(128, 0));
}

void write_module_samples(const SampleSink& sink) {
  sink("song.p41a", module_demo_packed());
  sink("song.mod", module_demo_protracker());
}

}  // namespace zarv::samples
