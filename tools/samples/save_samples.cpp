/*
 * Builds sample savegames in three layouts: a header with the save name, the dungeon part cut from
 * a generated dungeon file, then a gameplay bit stream. Each record is first laid out as whole
 * bytes, with random filler for every byte the sample does not name. Only the bits that the
 * format's mask keeps are then written to the stream, top bit first. All filler comes from one
 * seeded generator, drawn in a fixed order: header, savegamebuffer, globals, champions, effects,
 * timers, tail. The same SampleSave therefore always gives the same file. The Mac retail save is
 * big-endian and the other two are little-endian.
 */
#include "samples/save_samples.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "samples/dungeon_samples.hpp"
#include "saves/champion.hpp"
#include "saves/effects.hpp"
#include "saves/savegamebuffer.hpp"
#include "saves/timer.hpp"

namespace zarv::samples {
namespace {

// The masks are the format's; the record bytes and the bit writing are
// this builder's own.
struct BitSink {
  std::vector<std::uint8_t> out;
  // acc holds the bits not yet making a whole byte (at most seven), and bits counts them.
  unsigned acc = 0;
  unsigned bits = 0;

  // Shifts the low bit of b into acc and emits a byte after eight bits, so the first bit written
  // becomes the top bit of its byte.
  void bit(unsigned b) {
    acc = (acc << 1) | (b & 1u);
    if (++bits == 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
      bits = 0;
    }
  }
  void byte(std::uint8_t b) {
    for (int p = 7; p >= 0; --p) bit(b >> p);
  }
  // Keeps only the bits of each byte that its mask sets, from bit 7 down. For example, mask 0xF0
  // over byte 0xAB writes 1, 0, 1, 0. bytes must be at least as long as mask; bytes past the
  // mask's length are dropped.
  void record(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> mask) {
    for (std::size_t k = 0; k < mask.size(); ++k) {
      for (int p = 7; p >= 0; --p) {
        if ((mask[k] >> p) & 1u) bit(bytes[k] >> p);
      }
    }
  }
  // Pads a partial last byte with zero bits on the right, so three pending bits 101 become 0xA0.
  // out is moved away, so the sink holds no bytes afterwards.
  std::vector<std::uint8_t> finish() {
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    return std::move(out);
  }
};

// Advances state by a fixed odd constant on each call and mixes the result, so a given seed always
// yields the same sequence.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
  template <std::size_t N>
  std::array<std::uint8_t, N> bytes() {
    std::array<std::uint8_t, N> out{};
    for (auto& b : out) b = byte();
    return out;
  }
};

// Big puts the high byte first: 0x1234 becomes 12 34 in Big order and 34 12 in Little order.
void put16(std::uint8_t* p, std::uint16_t v, Order order) {
  p[order == Order::Big ? 1 : 0] = static_cast<std::uint8_t>(v);
  p[order == Order::Big ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
}
// The middle byte sits at p[1] in either order: 0x012345 becomes 01 23 45 in Big order and 45 23
// 01 in Little order.
void put24(std::uint8_t* p, std::uint32_t v, Order order) {
  p[order == Order::Big ? 2 : 0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[order == Order::Big ? 0 : 2] = static_cast<std::uint8_t>(v >> 16);
}

Order order_of(SaveKind kind) { return kind == SaveKind::MacRetail ? Order::Big : Order::Little; }

// Header layout: a u16 of 0 for the beta or 1 otherwise, the 34-byte name field, then three words.
// The first and third words are random. The middle one is 0x9A82 for the beta, 0 for the Mac and
// random for DOS retail.
std::vector<std::uint8_t> save_header(const SampleSave& s, Random& rng) {
  const Order order = order_of(s.kind);
  Bytes out(order);
  out.u16(s.kind == SaveKind::DosBeta ? 0 : 1);
  std::array<std::uint8_t, 34> name = rng.bytes<34>();
  // The name is capped at 33 characters, so the NUL at name[n] always fits in the 34 bytes.
  const std::size_t n = std::min<std::size_t>(s.save_name.size(), 33);
  std::copy_n(s.save_name.begin(), n, name.begin());
  name[n] = 0;  // the bytes after the NUL stay as they are
  out.raw(name);
  out.u16(static_cast<std::uint16_t>(rng.next()));
  if (s.kind == SaveKind::DosBeta) {
    out.u16(0x9A82);
  } else if (s.kind == SaveKind::MacRetail) {
    out.u16(0);
  } else {
    out.u16(static_cast<std::uint16_t>(rng.next()));
  }
  out.u16(static_cast<std::uint16_t>(rng.next()));
  return out.take();
}

// Overwrites named fields in 60 random bytes. The 24-bit tick follows the save's order, while the
// counts, position, direction, map and active champion are little-endian for every kind.
void write_savegamebuffer(BitSink& bits, const SampleSave& s, Random& rng) {
  const Order order = order_of(s.kind);
  auto sgb = rng.bytes<60>();
  put24(&sgb[0], s.game_tick, order);
  put16(&sgb[8], static_cast<std::uint16_t>(s.champions.size()), Order::Little);
  put16(&sgb[10], s.player_x, Order::Little);
  put16(&sgb[12], s.player_y, Order::Little);
  put16(&sgb[14], s.player_dir, Order::Little);
  put16(&sgb[16], s.player_map, Order::Little);
  put16(&sgb[18], 0, Order::Little);  // active champion
  const auto timers = static_cast<unsigned>(s.timers.size());
  // The timer count is split differently per order. For 3 timers, the Mac gets 01 01 (count >> 1,
  // then count & 1) and the DOS kinds get 03 00 (low byte, then high byte).
  sgb[20] = static_cast<std::uint8_t>(order == Order::Big ? timers >> 1 : timers);
  sgb[21] = static_cast<std::uint8_t>(order == Order::Big ? timers & 1u : timers >> 8);
  if (s.kind == SaveKind::DosBeta) {
    bits.record(sgb, saves::kBetaSgbMask);
  } else {
    bits.record(sgb, saves::kRetailSgbMask);
  }
}

// The eight stat words sit at the DOS offsets, or 2 bytes earlier on the Mac. So cur_hp goes to 54
// on DOS and to 52 on the Mac.
void write_champion(BitSink& bits, const SampleChampion& c, SaveKind kind, Random& rng) {
  const Order order = order_of(kind);
  auto record = rng.bytes<saves::kChampionSize>();
  // Zeroing bytes 0..27 leaves a NUL after each text. The name fills at most bytes 0..6, leaving
  // byte 7 zero; the title fills at most 8..26, leaving 27 zero.
  std::fill_n(record.begin(), 28, std::uint8_t{0});
  std::copy_n(c.name.begin(), std::min<std::size_t>(c.name.size(), 7), record.begin());
  std::copy_n(c.title.begin(), std::min<std::size_t>(c.title.size(), 19), record.begin() + 8);
  const bool mac = kind == SaveKind::MacRetail;
  const std::array<std::uint16_t, 8> values = {c.cur_hp, c.max_hp, c.cur_stamina, c.max_stamina,
                                               c.cur_mp, c.max_mp, c.food,        c.water};
  const std::array<std::uint8_t, 8> dos_offsets = {54, 56, 58, 60, 62, 64, 68, 70};
  for (std::size_t i = 0; i < values.size(); ++i) {
    put16(&record[dos_offsets[i] - (mac ? 2u : 0u)], values[i], order);
  }
  const auto& mask = kind == SaveKind::DosBeta     ? saves::kBetaChampionMask
                     : kind == SaveKind::MacRetail ? saves::kMacChampionMask
                                                   : saves::kDosChampionMask;
  bits.record(record, mask);
}

// Byte 2 and every byte after 9 keep their random filler.
void write_timer(BitSink& bits, const SampleTimer& t, Order order, Random& rng) {
  auto record = rng.bytes<saves::kTimerSize>();
  put16(&record[0], t.w_00, order);
  record[3] = t.b_03;
  record[4] = t.ttype;
  record[5] = t.actor;
  put16(&record[6], t.val_a, order);
  put16(&record[8], t.val_b, order);
  bits.record(record, saves::kTimerMask);
}

// Fields must be written in this order: it is the stream's layout, and it is the generator's draw
// order too.
std::vector<std::uint8_t> gameplay_stream(const SampleSave& s, Random& rng) {
  BitSink bits;
  if (s.kind == SaveKind::DosBeta) {
    bits.byte(0x7F);
    bits.byte(0x49);
  }
  // Nothing stands between the beta's two leading bytes and the savegamebuffer.
  write_savegamebuffer(bits, s, rng);
  // Globals: 8 flag bytes, 64 bytes and 64 words, every bit stored.
  for (int i = 0; i < 8 + 64 + 128; ++i) bits.byte(rng.byte());
  for (const SampleChampion& c : s.champions) write_champion(bits, c, s.kind, rng);
  const auto effects = rng.bytes<saves::kEffectsSize>();
  if (s.kind == SaveKind::DosBeta) {
    bits.record(effects, saves::kBetaEffectsMask);
  } else {
    bits.record(effects, saves::kEffectsMask);
  }
  for (const SampleTimer& t : s.timers) write_timer(bits, t, order_of(s.kind), rng);
  // Each tail bit is the low bit of a fresh draw.
  for (std::size_t i = 0; i < s.tail_bits; ++i) bits.bit(static_cast<unsigned>(rng.next()));
  // The stream always ends in the flush byte, so it is never empty.
  auto out = bits.finish();
  if (out.empty()) out.push_back(0);
  return out;
}

}  // namespace

// Finds where the declared sections end. It starts with the 44-byte header plus 16 bytes for each
// map counted in byte 4. Each map then adds one more word than the 5-bit field in bits 6..10 of
// its descriptor word at +8. For example, word 0x0280 has field 10, so it adds 11 words, or 22
// bytes. Next come twice the words at 10 and 6, each record count times its type's size, and
// finally the word at 2.
std::vector<std::uint8_t> dungeon_part(const std::vector<std::uint8_t>& dungeon_file, Order order) {
  const auto u16 = [&](std::size_t at) {
    return order == Order::Big ? static_cast<unsigned>(dungeon_file[at] << 8 | dungeon_file[at + 1])
                               : static_cast<unsigned>(dungeon_file[at + 1] << 8 | dungeon_file[at]);
  };
  const unsigned n_maps = dungeon_file[4];
  std::size_t end = 44 + 16 * n_maps;
  for (unsigned i = 0; i < n_maps; ++i) end += 2 * (((u16(44 + 16 * i + 8) >> 6) & 0x1F) + 1);
  end += 2 * u16(10) + 2 * u16(6);
  // Types 11, 12 and 13 add no bytes, whatever their counts.
  constexpr unsigned record_sizes[16] = {4, 6, 4, 8, 16, 4, 4, 4, 4, 8, 4, 0, 0, 0, 8, 4};
  for (unsigned type = 0; type < 16; ++type) end += record_sizes[type] * u16(12 + 2 * type);
  end += u16(2);
  std::vector<std::uint8_t> part(
      dungeon_file.begin(), dungeon_file.begin() + static_cast<std::ptrdiff_t>(std::min(end, dungeon_file.size())));
  // A file shorter than the computed end is padded with zeros; a longer one is cut at end.
  part.resize(end, 0);
  return part;
}

// One generator serves header and stream, so the header's draws come first and decide the stream's
// filler.
std::vector<std::uint8_t> build_save(const SampleSave& save) {
  Random rng{save.seed};
  std::vector<std::uint8_t> out = save_header(save, rng);
  out.insert(out.end(), save.dungeon_part.begin(), save.dungeon_part.end());
  const auto stream = gameplay_stream(save, rng);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// The beta sample gets three champions and the retail ones four; the seed differs per kind, so no
// two samples share their filler.
SampleSave sample_save(SaveKind kind) {
  const Order order = order_of(kind);
  SampleSave s;
  s.kind = kind;
  s.save_name = kind == SaveKind::DosBeta ? "before the gate" : "deep in the vaults";
  const SampleDungeon dungeon = random_dungeon(7, order, 3, 10, 30);
  s.dungeon_part = dungeon_part(build_dungeon(dungeon), order);
  s.game_tick = 0x012345;
  // The party stands inside its map, as in any game in progress.
  const unsigned size = dungeon.maps.front().map_size_word;
  // The position is capped by the first map's own fields: x by bits 6..10 and y by bits 11..15 of
  // its size word. If bits 6..10 hold 2, x is 2 rather than 3.
  s.player_x = static_cast<std::uint16_t>(std::min(3u, (size >> 6) & 0x1Fu));
  s.player_y = static_cast<std::uint16_t>(std::min(4u, (size >> 11) & 0x1Fu));
  s.player_dir = 1;
  s.player_map = 0;
  s.champions = {
      {"ORLIM", "OF THE GREY HILLS", 87, 120, 540, 700, 12, 30, 1600, 1800},
      {"VESSA", "WIND CALLER", 64, 64, 420, 510, 55, 60, 1200, 1500},
      {"KADRU", "", 130, 150, 800, 800, 0, 0, 900, 1000},
  };
  if (kind != SaveKind::DosBeta) s.champions.push_back({"IBBET", "LAMPLIGHTER", 40, 72, 300, 380, 20, 44, 700, 2000});
  s.timers = {{100, 1, 5, 2, 0x0102, 0x0304}, {250, 0, 9, 0, 0x8000, 7}, {4000, 3, 21, 1, 12, 0xFFFF}};
  s.tail_bits = 12345;
  s.seed = 0x5A5E + static_cast<std::uint64_t>(kind);
  return s;
}

void write_save_samples(const SampleSink& sink) {
  sink("save-dos.dat", build_save(sample_save(SaveKind::DosRetail)));
  sink("save-mac.dat", build_save(sample_save(SaveKind::MacRetail)));
  sink("save-beta.dat", build_save(sample_save(SaveKind::DosBeta)));
}

}  // namespace zarv::samples
