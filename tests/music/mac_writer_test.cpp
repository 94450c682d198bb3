// Resource forks and 'snd ' sounds written: edits in every wrapper checked
// against the reader, and WAV files turned into sounds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "mac/fork_writer.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"
#include "mac/snd_writer.hpp"
#include "music/wav.hpp"
#include "samples/mac_samples.hpp"
#include "support/big_endian_patch.hpp"
#include "wav_reader.hpp"

namespace zarv::mac {
namespace {

using samples::ForkResource;
using samples::type_code;
using ByteVec = std::vector<std::uint8_t>;
using test::put16;
using test::put32;

// Copies a writer's output buffer into a plain vector so that EXPECT_EQ can compare it with the
// input files and print both on failure.
ByteVec bytes_of(const codec::ByteBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

// The MacBinary sample made a MacBinary II file: version bytes and a valid
// header CRC, which independent readers want.
ByteVec mac_binary_ii(const ByteVec& fork) {
  const std::string data = "The data fork.\r";
  ByteVec file = samples::mac_binary("Sounds", {data.begin(), data.end()}, fork);
  // Bytes 122 and 123 are set before the CRC because the CRC covers bytes 0 to 123; setting them
  // afterwards would leave the stored CRC wrong.
  file[122] = 129;
  file[123] = 129;
  // put16 writes big-endian, which matches the check in expect_wrapper_kept that reads byte 124 as
  // the high byte.
  put16(file, 124, mac_binary_crc(std::span(file).first(124)));
  return file;
}

// One file to run a test on, with the label that SCOPED_TRACE prints when an expectation inside
// the loop fails.
struct Wrapped {
  std::string name;
  ByteVec file;
};

// Puts the same fork into each of the four containers, so every writer test loops over these and
// checks each edit in each container.
std::vector<Wrapped> every_wrapper(const ByteVec& fork) {
  const std::string data = "The data fork of a MacBinary sample.\r";
  return {{"bare", fork},
          {"AppleDouble", samples::apple_double(fork)},
          {"MacBinary", samples::mac_binary("Sounds", {data.begin(), data.end()}, fork)},
          {"MacBinary II", mac_binary_ii(fork)}};
}

// A resource as the reader lists it, with copies of its bytes.
struct Listed {
  // The fields are listed in the order of the sample resources, so one initializer serves both the
  // reader side and the expected side.
  TypeCode type;
  std::int16_t id;
  // Stays nullopt when the resource has no name, which the comparison keeps apart from a present
  // but empty name.
  std::optional<ByteVec> name;
  ByteVec data;
  // The defaulted equality lets whole vectors of Listed be compared with EXPECT_EQ.
  bool operator==(const Listed&) const = default;
};

// The reader is given the whole wrapped file, not an unwrapped fork, so this also checks that it
// finds the fork inside each container.
std::vector<Listed> listing(std::span<const std::uint8_t> file) {
  auto fork = ResourceFork::open(file);
  // This is a nonfatal expectation, and an empty list is returned on failure, so the comparison
  // against the expected listing that follows also fails instead of reading an error as a value.
  EXPECT_TRUE(fork) << fork.error().message();
  std::vector<Listed> out;
  if (!fork) return out;
  for (const Resource& r : fork->resources) {
    std::optional<ByteVec> name;
    if (r.name) name = ByteVec(r.name->begin(), r.name->end());
    out.push_back({r.type_code, r.id, name, ByteVec(r.data.begin(), r.data.end())});
  }
  return out;
}

// Builds the listing the reader should give for the resources a sample fork was made from; the
// tests expect the reader to list them in that input order.
std::vector<Listed> listing_of(const std::vector<ForkResource>& resources) {
  std::vector<Listed> out;
  for (const ForkResource& r : resources) {
    std::optional<ByteVec> name;
    if (r.name) name = ByteVec(r.name->begin(), r.name->end());
    out.push_back({r.type, r.id, name, r.data});
  }
  return out;
}

TEST(ForkWriter, MacBinaryCrcIsXmodem) {
  const std::string check = "123456789";
  // "123456789" is the standard check input for CRC-16/XMODEM, and 0x31C3 is that CRC's published
  // check value.
  EXPECT_EQ(mac_binary_crc({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0x31C3);
}

TEST(ForkWriter, EveryPayloadReplacedByItselfGivesTheFileBack) {
  const ByteVec demo = samples::resource_fork(samples::demo_fork_resources());
  // Names given as empty strings, one payload of zero bytes and a negative id, which are edge
  // cases for offsets and name lists.
  const ByteVec empty_name = samples::resource_fork({{type_code("STR "), -1, "", {}}, {type_code("snd "), 0, "", {9}}});
  for (const ByteVec& fork : {demo, empty_name, samples::large_resource_fork(300)}) {
    for (const Wrapped& w : every_wrapper(fork)) {
      SCOPED_TRACE(w.name);
      for (const Listed& r : listing(w.file)) {
        // Each id already exists, so the change must be Replaced, and rewriting a payload with its
        // own bytes must give back every byte of the input.
        auto edited = replace_resource(w.file, r.type, r.id, r.data);
        ASSERT_TRUE(edited) << edited.error().message();
        EXPECT_EQ(edited->change, ForkChange::Replaced);
        ASSERT_EQ(bytes_of(edited->file), w.file) << "resource " << r.id;
      }
    }
  }
}

// What the wrapper keeps around the fork: everything before it, and for
// MacBinary the header's fields besides the fork's length and the CRC.
void expect_wrapper_kept(const Wrapped& w, std::span<const std::uint8_t> edited, std::size_t fork_size) {
  // Both calls return spans into their input, which is why the fork's position can be found by
  // subtracting data pointers.
  auto before = unwrap_resource_fork_tagged(w.file);
  auto after = unwrap_resource_fork_tagged(edited);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->wrapper, after->wrapper);
  EXPECT_EQ(after->fork.size(), fork_size);
  const std::size_t fork_at = static_cast<std::size_t>(after->fork.data() - edited.data());
  // The fork must start at the same offset after the edit, so only what follows it may change
  // length.
  EXPECT_EQ(fork_at, static_cast<std::size_t>(before->fork.data() - w.file.data()));
  ByteVec old_prefix(w.file.begin(), w.file.begin() + static_cast<std::ptrdiff_t>(fork_at));
  ByteVec new_prefix(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(fork_at));
  if (before->wrapper == ForkWrapper::AppleDouble) {
    // Offset 46 holds a length that the edit changes legitimately, so it is blanked in both
    // prefixes and every other byte before the fork must match.
    put32(old_prefix, 26 + 12 + 8, 0);  // the fork entry's length
    put32(new_prefix, 26 + 12 + 8, 0);
  }
  if (before->wrapper == ForkWrapper::MacBinary) {
    // A MacBinary file stays padded to a multiple of 128 bytes after the edit.
    EXPECT_EQ(edited.size() % 128, 0u);
    // Plain MacBinary samples need not carry a valid CRC, so the rule checked is that the edited
    // header's CRC is valid exactly when the original's was.
    const bool had_crc = mac_binary_crc(std::span(w.file).first(124)) == (w.file[124] << 8 | w.file[125]);
    EXPECT_EQ(mac_binary_crc(edited.first(124)) == (edited[124] << 8 | edited[125]), had_crc);
    for (ByteVec* prefix : {&old_prefix, &new_prefix}) {
      // The fork length at 87 and the CRC at 124 are the only header fields allowed to differ.
      put32(*prefix, 87, 0);
      put16(*prefix, 124, 0);
    }
  }
  EXPECT_EQ(old_prefix, new_prefix);
}

TEST(ForkWriter, ReplacingChangesOnlyThatPayloadInEveryWrapper) {
  const auto resources = samples::demo_fork_resources();
  const ByteVec fork = samples::resource_fork(resources);
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{40000}}) {
    for (const Wrapped& w : every_wrapper(fork)) {
      SCOPED_TRACE(w.name + ", " + std::to_string(size) + " bytes");
      ByteVec payload(size);
      // Multiplying by 7 and truncating to a byte gives a pattern that is not constant, so a
      // payload written at the wrong offset would show.
      for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
      // The first resource: every payload after it moves.
      auto edited = replace_resource(w.file, type_code("snd "), 128, payload);
      ASSERT_TRUE(edited) << edited.error().message();
      std::vector<Listed> expected = listing_of(resources);
      expected[0].data = payload;
      EXPECT_EQ(listing(edited->file.bytes()), expected);
      // The test expects no padding between payloads: a 3-byte payload replacing, say, a 10-byte
      // one makes the fork exactly 7 bytes shorter.
      const std::size_t grown = fork.size() + size - resources[0].data.size();
      expect_wrapper_kept(w, edited->file.bytes(), grown);
    }
  }
}

TEST(ForkWriter, AddsAfterItsTypeOrAsANewTypeAndRemovesBackToTheInput) {
  const auto resources = samples::demo_fork_resources();
  const ByteVec fork = samples::resource_fork(resources);
  struct Case {
    const char* what;
    TypeCode type;
    std::int16_t id;
    // The index follows the layout of the demo fork: three sounds come first, so 'snd ' 200 lands
    // at index 3, and the new type goes after all five resources, at index 5.
    std::size_t listed_at;  // where the new resource lists
  };
  const Case cases[] = {
      {"a sound after the other sounds", type_code("snd "), 200, 3},
      {"a new type after the others", type_code("PICT"), -5, 5},
  };
  const ByteVec payload = {1, 2, 3, 4, 5};
  for (const Case& c : cases) {
    for (const Wrapped& w : every_wrapper(fork)) {
      SCOPED_TRACE(std::string(c.what) + " in " + w.name);
      // Neither id exists, so the result must be Added, and the new resource gets no name.
      auto added = replace_resource(w.file, c.type, c.id, payload);
      ASSERT_TRUE(added) << added.error().message();
      EXPECT_EQ(added->change, ForkChange::Added);
      std::vector<Listed> expected = listing_of(resources);
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.listed_at),
                      Listed{c.type, c.id, std::nullopt, payload});
      EXPECT_EQ(listing(added->file.bytes()), expected);
      auto removed = remove_resource(added->file.bytes(), c.type, c.id);
      ASSERT_TRUE(removed) << removed.error().message();
      ASSERT_TRUE(*removed);
      // Byte equality after the removal means adding changed nothing else in the file, and
      // removing undid it completely.
      EXPECT_EQ(bytes_of(**removed), w.file) << "removing what was added gives the input back";
    }
  }
}

TEST(ForkWriter, RemovesEachResourceAndEmptiesAFork) {
  const auto resources = samples::demo_fork_resources();
  for (const Wrapped& w : every_wrapper(samples::resource_fork(resources))) {
    SCOPED_TRACE(w.name);
    ByteVec file = w.file;
    std::vector<Listed> expected = listing_of(resources);
    // Last first, then first: a type's last resource takes its type entry along.
    for (const std::size_t at : {std::size_t{4}, std::size_t{0}, std::size_t{2}, std::size_t{0}, std::size_t{0}}) {
      auto removed = remove_resource(file, expected[at].type, expected[at].id);
      ASSERT_TRUE(removed) << removed.error().message();
      ASSERT_TRUE(*removed);
      file = bytes_of(**removed);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
      EXPECT_EQ(listing(file), expected);
    }
    // The header and application area, and a map of 30 bytes with no types.
    EXPECT_EQ(unwrap_resource_fork_tagged(file)->fork.size(), 256u + 30u);
    // Removing from a fork that lacks the resource succeeds but yields false, and the file is not
    // returned as changed.
    auto missing = remove_resource(file, type_code("snd "), 128);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing) << "nothing to remove";
    // And a first resource into the empty fork.
    auto added = replace_resource(file, type_code("snd "), 1, ByteVec{42});
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(listing(added->file.bytes()), (std::vector<Listed>{{type_code("snd "), 1, std::nullopt, {42}}}));
  }
}

TEST(ForkWriter, SharedBytesAreRefusedOrKept) {
  // Two references to one payload, and two to one name.
  ByteVec fork = samples::resource_fork({{type_code("snd "), 1, "Same", {1, 2, 3}},
                                         {type_code("snd "), 2, std::nullopt, {4}},
                                         {type_code("TEXT"), 3, "B", {5}}});
  // The map follows the 256-byte header and a data area of 4-byte lengths plus payloads: (4+3) +
  // (4+1) + (4+1) = 17, so the map starts at 273.
  const std::size_t map = 256 + 7 + 5 + 5;
  // The references follow the map's 28-byte header, its 2-byte type count and two 8-byte type
  // entries; each reference is 12 bytes, so 'snd ' 2 is at +12 and 'TEXT' 3 is at +24.
  const std::size_t refs = map + 28 + 2 + 16;
  put32(fork, refs + 12 + 4, 0);  // 'snd ' 2 points at 'snd ' 1's payload
  put16(fork, refs + 24 + 2, 0);  // 'TEXT' 3 named by 'snd ' 1's name
  // Writing over a payload that two references share would silently change the other resource, so
  // the writer refuses and leaves the fork unchanged.
  auto refused = replace_resource(fork, type_code("snd "), 2, ByteVec{9});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "resource 'snd ' 2 shares its payload bytes with 'snd ' 1; changing one would change both, so the fork "
            "is left as it is");

  // Removal is allowed with shared bytes, but the payload and name that survive must still belong
  // to the resources that point at them.
  auto removed = remove_resource(fork, type_code("snd "), 1);
  ASSERT_TRUE(removed && *removed) << (removed ? "" : removed.error().message());
  const std::vector<Listed> expected = {
      {type_code("snd "), 2, std::nullopt, {1, 2, 3}},
      {type_code("TEXT"), 3, ByteVec{'S', 'a', 'm', 'e'}, {5}},
  };
  EXPECT_EQ(listing((*removed)->bytes()), expected) << "the other's payload and name stay";
}

TEST(ForkWriter, RefusesWhatTheFieldsCannotHoldAndDamagedForks) {
  // A payload that would start past the 24-bit offsets of the data area.
  const ByteVec big = samples::resource_fork({{type_code("DATA"), 1, std::nullopt, ByteVec(0xFFFFFC)}});
  // The single payload starts at offset 0 and takes 4 + 0xFFFFFC = 16777216 bytes, so a second
  // payload would need an offset one past the 24-bit maximum.
  auto refused = replace_resource(big, type_code("DATA"), 2, ByteVec{1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the written file would need a payload offset of 16777216, more than the 16777215 its field holds");

  ByteVec cut = samples::apple_double(samples::resource_fork(samples::demo_fork_resources()));
  cut.resize(300);
  // Both operations must report the same damage from reading the cut input, before any edit is
  // tried.
  for (const bool remove : {false, true}) {
    const auto message = remove ? remove_resource(cut, type_code("snd "), 128).error().message()
                                : replace_resource(cut, type_code("snd "), 128, {}).error().message();
    EXPECT_EQ(message, "offset 0x52 (apple_double_resource_fork) is outside the 300-byte input");
  }
}

// ---- 'snd ' ----

ByteVec wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, const ByteVec& data,
            std::uint16_t format = 1) {
  // RIFF fields are little-endian, so u16 writes the low byte first and u32 writes the low half
  // first.
  ByteVec out;
  const auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto tag = [&](std::string_view t) {
    for (const char c : t) out.push_back(static_cast<std::uint8_t>(c));
  };
  tag("RIFF");
  // The 36 counts "WAVE" (4 bytes), the fmt chunk's header and body (8 + 16) and the data chunk's
  // header (8).
  u32(static_cast<std::uint32_t>(36 + data.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  // Byte rate, for example 8000 × 2 × 16 / 8 = 32000 for 16-bit stereo at 8000 Hz.
  u32(rate * channels * bits / 8);
  u16(static_cast<std::uint32_t>(channels * bits / 8));
  u16(bits);
  tag("data");
  u32(static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Each value is written as 16-bit two's complement, low byte first: -32768 becomes 0x00, 0x80.
ByteVec le16(std::initializer_list<int> values) {
  ByteVec out;
  for (int v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

TEST(SndWriter, EverySoundWeReadComesBackFromItsWav) {
  std::vector<ByteVec> sounds;
  for (const ForkResource& r : samples::demo_fork_resources()) {
    if (r.type == type_code("snd ")) sounds.push_back(r.data);
  }
  sounds.push_back(samples::snd_resource(0x56EE8BA3, samples::tone(880, 22255, 2225)));
  // A soundCmd at another header offset, a plain rate, an odd length.
  ByteVec other = samples::snd_resource(8000u << 16, {1, 2, 128, 255, 0});
  // Eight bytes are inserted at 14 to make room for a second command, and byte 5 is set to 2; the
  // second command has its high bit set and gives 22 as the offset of the header, which the
  // insertion moved.
  other.insert(other.begin() + 14, 8, 0);
  other[5] = 2;
  put16(other, 6, 0x0051);  // a bufferCmd without the offset flag: not the one
  put32(other, 10, 0);
  put16(other, 14, 0x8050);
  put32(other, 18, 22);
  sounds.push_back(other);
  // The highest rate with no samples at all, for the empty case.
  sounds.push_back(samples::snd_resource(65535u << 16, {}));
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE("sound " + std::to_string(i));
    auto read = Snd::parse(sounds[i]);
    ASSERT_TRUE(read) << read.error().message();
    const codec::ByteBuffer wav_file = read->to_wav();
    test::keep_wav_for_independent_reader("snd-back-" + std::to_string(i) + ".wav", wav_file.bytes(),
                                          {read->sample_rate, 1, 1, read->samples});
    auto back = wav_to_snd(wav_file.bytes());
    ASSERT_TRUE(back) << back.error().message();
    // The test expects to_wav's output to need neither mixing nor reduction, so converting it back
    // loses nothing.
    EXPECT_FALSE(back->mixed_down || back->reduced);
    auto again = Snd::parse(back->resource.bytes());
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(again->sample_rate, read->sample_rate);
    EXPECT_TRUE(std::equal(again->samples.begin(), again->samples.end(), read->samples.begin(), read->samples.end()));
    // Ours are laid out as the writer lays them out: the same bytes.
    if (i + 2 < sounds.size()) {
      EXPECT_EQ(bytes_of(back->resource), sounds[i]);
    }
  }
}

TEST(SndWriter, MixesDownAndRoundsTo8Bits) {
  struct Case {
    const char* what;
    ByteVec file;
    ByteVec samples;
    bool mixed, reduced;
  };
  // Traced: 0 and 255 average 127.5, which rounds to 128, and 10 and 11 give 11; 0x1280 is 0x12.80
  // in the high byte and rounds to 0x13, and 32767 would round to 256, so it is clamped to 255;
  // -128 gives -0.5, which rounds up to 0, or 128.
  const Case cases[] = {
      {"8-bit stereo: halves round up", wav(8000, 2, 8, {0, 255, 10, 11, 128, 128}), {128, 11, 128}, true, false},
      {"16-bit mono",
       wav(8000, 1, 16, le16({-32768, 32767, 127, 128, -128, -129, 0x1280})),
       {0, 255, 128, 129, 128, 127, 128 + 0x13},
       false,
       true},
      {"16-bit stereo in one rounding",
       wav(8000, 2, 16, le16({32767, 32767, -32768, -32768, 128, 127, 200, 200})),
       {255, 0, 128, 129},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto snd = wav_to_snd(c.file);
    ASSERT_TRUE(snd) << snd.error().message();
    EXPECT_EQ(snd->mixed_down, c.mixed);
    EXPECT_EQ(snd->reduced, c.reduced);
    auto read = Snd::parse(snd->resource.bytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sample_rate, 8000u);
    EXPECT_EQ(ByteVec(read->samples.begin(), read->samples.end()), c.samples);
  }
}

TEST(SndWriter, ReadsChunksAnywhereAndTheExtensibleForm) {
  ByteVec file = wav(11025, 1, 8, {1, 2, 3});
  // A "LIST" chunk of odd size (so padded) before "fmt ", and the data's pad byte.
  const ByteVec list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Inserted right after the 12-byte RIFF/WAVE header, the chunk takes 8 + 3 bytes plus one pad
  // byte, since chunk sizes are padded to even lengths.
  file.insert(file.begin() + 12, list.begin(), list.end());
  // The data chunk is 3 bytes long, so a pad byte follows it and must not be read as a chunk.
  file.push_back(0);
  auto snd = wav_to_snd(file);
  ASSERT_TRUE(snd) << snd.error().message();
  EXPECT_EQ(Snd::parse(snd->resource.bytes())->samples.size(), 3u);

  ByteVec extensible = wav(11025, 1, 8, {7}, 0xFFFE);
  const ByteVec tail = {22, 0, 8, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  put32(extensible, 16, 0);  // fmt size, rewritten little-endian below
  // The fmt body grows by the 24 bytes of the tail, so its size becomes 16 + 24 = 40, written as
  // the low byte.
  extensible[16] = 40;
  // Offset 36 is the end of the original 16-byte fmt body, which starts at 20.
  extensible.insert(extensible.begin() + 36, tail.begin(), tail.end());
  snd = wav_to_snd(extensible);
  ASSERT_TRUE(snd) << snd.error().message();
}

TEST(SndWriter, EveryRefusalSaysWhy) {
  ByteVec no_data = wav(8000, 1, 8, {});
  // Cutting at 36 drops the data chunk's header along with its bytes.
  no_data.resize(36);
  ByteVec long_data = wav(8000, 1, 8, {1, 2});
  // Byte 40 is the low byte of the data chunk's size, so 9 bytes are declared but only 2 follow.
  long_data[40] = 9;
  ByteVec short_fmt = wav(8000, 1, 8, {1});
  // The fmt body shrinks by two bytes, and its size field is set to 14 to match.
  short_fmt.erase(short_fmt.begin() + 34, short_fmt.begin() + 36);  // no bits field
  short_fmt[16] = 14;
  ByteVec align = wav(8000, 2, 16, {0, 0, 0, 0});
  // Byte 32 is the low byte of block align, set to 2 where a 16-bit stereo frame takes 4 bytes.
  align[32] = 2;
  const std::string prefix = "not a WAV file the sound writer takes: ";
  struct Case {
    ByteVec file;
    std::string message;
  };
  const Case cases[] = {
      {ByteVec{'R', 'I', 'F', 'F'}, prefix + "it does not start with a RIFF header of form WAVE"},
      {no_data, prefix + "it has no \"data\" chunk"},
      {long_data, prefix + "its \"data\" chunk at offset 36 declares 9 bytes but only 2 follow"},
      {short_fmt, prefix + "its \"fmt \" chunk holds 14 bytes, not 16"},
      {wav(8000, 1, 32, ByteVec(4), 3), prefix + "its samples are of format 0x0003, not integer PCM"},
      {wav(8000, 3, 8, ByteVec(3)), prefix + "it has 3 channels; a sound is made of 1 or 2"},
      {wav(8000, 1, 24, ByteVec(3)), prefix + "its samples have 24 bits; a sound is made of 8 or 16"},
      {align, prefix + "its block align is 2, not the 4 bytes of a frame"},
      {wav(8000, 2, 16, ByteVec(6)), prefix + "its \"data\" chunk of 6 bytes is not a whole number of 4-byte frames"},
      {wav(0, 1, 8, {1}), "a sample rate of 0 Hz does not fit a sound header, which holds 1 to 65535 Hz"},
      {wav(65536, 1, 8, {1}), "a sample rate of 65536 Hz does not fit a sound header, which holds 1 to 65535 Hz"},
  };
  for (const Case& c : cases) {
    auto snd = wav_to_snd(c.file);
    ASSERT_FALSE(snd) << c.message;
    EXPECT_EQ(snd.error().message(), c.message);
  }
  // 65535 Hz, the top of the range, must be accepted and read back unchanged.
  auto top = wav_to_snd(wav(65535, 1, 8, {1}));
  ASSERT_TRUE(top);
  EXPECT_EQ(Snd::parse(top->resource.bytes())->sample_rate, 65535u);
}

}  // namespace
}  // namespace zarv::mac
