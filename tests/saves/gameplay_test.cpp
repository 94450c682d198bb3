#include "saves/gameplay.hpp"

#include <gtest/gtest.h>

#include "samples/save_samples.hpp"
#include "saves/save_file.hpp"
#include "saves/save_support.hpp"

namespace zarv::saves {
namespace {

using test::Bytes;
using test::to_vector;

// The check every slot table carries refuses a table whose slots are in
// another order than the record's fields.
constexpr SlotTable<EffectsJson> kSwappedEffectsSlots = {{
    {"w_00", {0, SlotRule::Little16}},
    {"b_03", {3, SlotRule::Byte}},
    {"b_02", {2, SlotRule::Byte}},
    {"b_04", {4, SlotRule::Byte}},
    {"dummy", {5, SlotRule::Byte}},
}};
static_assert(!slots_match_fields<EffectsJson>(kSwappedEffectsSlots));
static_assert(slots_match_fields<EffectsJson>(kEffectsSlots));

Bytes encoded(const GameplaySections& g, ByteOrder order, bool beta) {
  SuppressionEncoder e;
  if (!g.encode(e, order, beta)) throw std::runtime_error("encode failed");
  return to_vector(std::move(e).finish());
}

TEST(SaveGameBuffer, ByteOrderRules) {
  std::array<std::uint8_t, 60> bytes{};
  bytes[20] = 0x80;
  bytes[21] = 0x01;
  EXPECT_EQ(SaveGameBuffer::from_decoded_bytes(bytes, ByteOrder::Big)->values.timer_count_raw, 257);
  EXPECT_EQ(SaveGameBuffer::from_decoded_bytes(bytes, ByteOrder::Little)->values.timer_count_raw, 384);
  auto wrong = SaveGameBuffer::from_decoded_bytes(Bytes(56, 0), ByteOrder::Little);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "size mismatch: expected 60 bytes, got 56");

  SaveGameBuffer sgb;
  sgb.values.game_tick = 0x01234567;  // the high byte does not fit the 24-bit slot
  sgb.values.random_seed = 0xABCD1234;
  sgb.values.timer_count_raw = 0x1FF;
  sgb.values.player_x = 0x0102;
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    sgb.order = order;
    const auto out = sgb.as_bytes();
    const bool big = order == ByteOrder::Big;
    EXPECT_EQ((Bytes{out[0], out[1], out[2], out[3]}),
              big ? (Bytes{0x23, 0x45, 0x67, 0}) : (Bytes{0x67, 0x45, 0x23, 0}));
    EXPECT_EQ((Bytes{out[4], out[5], out[6]}), big ? (Bytes{0x12, 0x34, 0}) : (Bytes{0x34, 0x12, 0}));
    EXPECT_EQ((Bytes{out[10], out[11]}), (Bytes{0x02, 0x01}));  // little-endian in every variant
    EXPECT_EQ((Bytes{out[20], out[21]}), big ? (Bytes{0xFF, 0x01}) : (Bytes{0xFF, 0x01}));
  }
}

TEST(GameplaySections, CountsAndStoredBits) {
  GameplaySections g;
  g.savegamebuffer.values.heros_in_party_raw = 0x000C;  // only the low three bits count: 4
  g.savegamebuffer.values.timer_count_raw = 0x0200;     // only nine bits: none
  g.savegamebuffer.values.player_x = 40;                // five bits stored
  g.champions.resize(4);
  g.champions[2].record[54] = 0xAB;
  g.timers.resize(3);  // written whatever the count says, but not read back
  const Bytes stream = encoded(g, ByteOrder::Little, false);
  auto back = GameplaySections::decode_inner(stream, ByteOrder::Little, false);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->champions.size(), 4u);
  EXPECT_EQ(back->champions[2].record[54], 0xAB);
  EXPECT_TRUE(back->timers.empty());
  EXPECT_EQ(back->savegamebuffer.values.player_x, 8);
}

TEST(GameplaySections, ShortStreams) {
  auto beta = GameplaySections::decode_inner(Bytes{0x7F}, ByteOrder::Little, true);
  ASSERT_FALSE(beta);
  EXPECT_EQ(beta.error().message(), "unexpected end of compressed input at output byte 0");
  // A retail stream that ends inside the globals' words.
  auto retail = GameplaySections::decode_inner(Bytes(27 + 8 + 64 + 10, 0xFF), ByteOrder::Little, false);
  ASSERT_FALSE(retail);
  EXPECT_EQ(retail.error().message(), "unexpected end of compressed input at output byte 10");
}

// The builder lays the records out by itself; decoding its files gives the
// values it was given, and re-encoding reproduces the sections' bits.
TEST(GameplaySections, DecodesTheSampleSavegames) {
  for (auto kind : {samples::SaveKind::DosRetail, samples::SaveKind::MacRetail, samples::SaveKind::DosBeta}) {
    const samples::SampleSave sample = samples::sample_save(kind);
    const Bytes file = samples::build_save(sample);
    const auto identified = identify_save(file);
    ASSERT_TRUE(identified);
    auto save = SaveFile::parse(file, identified->order);
    ASSERT_TRUE(save) << save.error().message();
    const bool beta = save->header.is_beta();
    EXPECT_EQ(beta, kind == samples::SaveKind::DosBeta);
    const ByteOrder order = beta ? ByteOrder::Little : save->byte_order;
    auto g = GameplaySections::decode_inner(save->bitstream.bytes(), order, beta);
    ASSERT_TRUE(g) << g.error().message();
    const SgbJson& sgb = g->savegamebuffer.values;
    EXPECT_EQ(sgb.player_x, sample.player_x);
    EXPECT_EQ(sgb.player_y, sample.player_y);
    EXPECT_EQ(sgb.game_tick, sample.game_tick);
    ASSERT_EQ(g->champions.size(), sample.champions.size());
    for (std::size_t i = 0; i < sample.champions.size(); ++i) {
      EXPECT_EQ(g->champions[i].stat(kChampionStats[1]), sample.champions[i].cur_hp);
      EXPECT_EQ(g->champions[i].stat(kChampionStats[8]), sample.champions[i].water);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g->champions[i].record.data())), sample.champions[i].name);
    }
    ASSERT_EQ(g->timers.size(), sample.timers.size());
    EXPECT_EQ(g->timers[2].values.w_00, sample.timers[2].w_00);
    EXPECT_EQ(g->timers[2].values.val_b_lo, sample.timers[2].val_b & 0xFF);
    EXPECT_EQ(g->timers[2].values.val_b_hi, sample.timers[2].val_b >> 8);

    // Re-encoding gives the stream's first bits exactly.
    SuppressionEncoder e;
    if (beta) {
      e.write_bits(0x7F, 8);
      e.write_bits(0x49, 8);
    }
    ASSERT_TRUE(g->encode(e, order, beta));
    const std::size_t bits = e.bit_length();
    const Bytes again = to_vector(std::move(e).finish());
    for (std::size_t b = 0; b < bits; ++b) {
      ASSERT_EQ((again[b / 8] >> (7 - b % 8)) & 1, (save->bitstream[b / 8] >> (7 - b % 8)) & 1) << "bit " << b;
    }
  }
}

TEST(SaveFileFull, SplicesTheOldTailBehindTheNewSections) {
  const Bytes file = samples::build_save(samples::sample_save(samples::SaveKind::DosBeta));
  auto save = SaveFile::parse(file, ByteOrder::Little).value();
  auto g = GameplaySections::decode_inner(save.bitstream.bytes(), ByteOrder::Little, true).value();
  EXPECT_EQ(to_vector(save.to_bytes_from_gameplay(g).value()), file);

  // The beta marker is written whatever the old stream held there.
  save.bitstream[0] = 0;
  save.bitstream[1] = 0;
  EXPECT_EQ(to_vector(save.to_bytes_from_gameplay(g).value()), file);

  // One timer more: the stream keeps its length and the old bits follow
  // from where the new sections end.
  g.timers.push_back(g.timers.front());
  const Bytes longer = to_vector(save.to_bytes_from_gameplay(g).value());
  EXPECT_EQ(longer.size(), file.size());

  // Sections longer than the whole old stream cannot be written.
  auto bare = SaveFile::parse(test::bare_save(), ByteOrder::Little).value();
  auto failed = bare.to_bytes_from_gameplay(GameplaySections{});
  ASSERT_FALSE(failed);
  // 214 save-game buffer bits, 1600 of globals and 16 of effects.
  EXPECT_EQ(failed.error().message(), "source buffer too short: need 1830 bytes, got 8");
}

}  // namespace
}  // namespace zarv::saves
