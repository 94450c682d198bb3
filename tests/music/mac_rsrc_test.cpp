/*
 * Tests the parsing of mac::ResourceFork on forks built by samples::resource_fork, and the
 * unwrapping of bare, AppleDouble and MacBinary inputs. Layout recovers where the map, type list
 * and name list lie from the fork's own fields, so cases can patch single big-endian fields with
 * put16 and put32. error_of opens an input, wrapper included, and returns either its error message
 * or "no error". The tests check that resources come back as views into the input in map order,
 * along with the rules for ids and names, each bounds message, overlapping reference lists, shared
 * payloads and lookup.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "mac/resource_fork.hpp"
#include "samples/mac_samples.hpp"
#include "support/big_endian_patch.hpp"

namespace zarv::mac {
namespace {

using samples::ForkResource;
using samples::type_code;
using ByteVec = std::vector<std::uint8_t>;

// Reads a big-endian value at at without bounds checks, so at + 2 (or at + 4 below) must lie
// within b.
std::uint16_t u16be(const ByteVec& b, std::size_t at) {
  return codec::load<std::uint16_t>(b.data() + at, codec::ByteOrder::Big);
}
std::uint32_t u32be(const ByteVec& b, std::size_t at) {
  return codec::load<std::uint32_t>(b.data() + at, codec::ByteOrder::Big);
}
using test::put16;
using test::put32;

// Where the parts of a fork made by the sample builder lie, read from its
// own offsets.
struct Layout {
  // The map offset is the 32-bit field at byte 4 of the fork. The type list and name list offsets
  // are 16-bit fields at map + 24 and map + 26, counted from the map; in small_fork that gives 267
  // + 28 = 295 for the type list.
  std::size_t map, type_list, name_list;
  explicit Layout(const ByteVec& fork)
      : map(u32be(fork, 4)), type_list(map + u16be(fork, map + 24)), name_list(map + u16be(fork, map + 26)) {}
  // The type list opens with a 2-byte count followed by 8-byte entries, so entry 1 of small_fork
  // is at 295 + 2 + 8 = 305.
  std::size_t type_entry(std::size_t i) const { return type_list + 2 + 8 * i; }
  // The 16-bit field at entry + 6 locates that type's reference list relative to the type list.
  // Entry + 4 holds the reference count, stored as one less than the number of resources.
  std::size_t references(const ByteVec& fork, std::size_t type) const {
    return type_list + u16be(fork, type_entry(type) + 6);
  }
};

// Two types with one resource each: 'snd ' 128 named "A" holding three
// bytes, then an unnamed, empty 'TEXT' 5. 339 bytes: data area at 256, map
// at 267, type list at 295, references at 313 and 325, names at 337.
ByteVec small_fork() {
  return samples::resource_fork({{type_code("snd "), 128, "A", {1, 2, 3}}, {type_code("TEXT"), 5, std::nullopt, {}}});
}

// Goes through open, so any wrapper is removed first, and reduces the result to its message or "no
// error".
std::string error_of(std::span<const std::uint8_t> input) {
  auto fork = ResourceFork::open(input);
  return fork ? "no error" : fork.error().message();
}

TEST(ResourceFork, ListsResourcesAsViewsInMapOrder) {
  const ByteVec fork = small_fork();
  ASSERT_EQ(fork.size(), 339u);
  auto parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->resources.size(), 2u);
  const Resource& snd = parsed->resources[0];
  EXPECT_EQ(snd.type_code, type_code("snd "));
  EXPECT_EQ(snd.id, 128);
  // The data area starts at 256, and the payload follows its 4-byte length, so it sits at 256 + 4
  // = 260.
  EXPECT_EQ(snd.data.data(), fork.data() + 260) << "the payload is a view after its length";
  EXPECT_EQ(snd.data.size(), 3u);
  ASSERT_TRUE(snd.name);
  // The name list starts at 337 with the length byte, so the name's bytes begin at 338.
  EXPECT_EQ(snd.name->data(), fork.data() + 338);
  EXPECT_EQ(snd.name->size(), 1u);
  const Resource& text = parsed->resources[1];
  EXPECT_EQ(text.type_code, type_code("TEXT"));
  EXPECT_EQ(text.id, 5);
  EXPECT_TRUE(text.data.empty());
  EXPECT_FALSE(text.name);
}

TEST(ResourceFork, CountsNamesAndIds) {
  ByteVec fork =
      samples::resource_fork({{type_code("snd "), -2, "", {7}}, {type_code("snd "), 300, std::nullopt, {8}}});
  auto parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->resources.size(), 2u) << "a stored count of 1 is two resources";
  EXPECT_EQ(parsed->resources[0].id, -2);
  // Resource ids are signed (-2 survives), and an empty name still counts as a name, unlike
  // nullopt.
  ASSERT_TRUE(parsed->resources[0].name) << "an empty name is still a name";
  EXPECT_TRUE(parsed->resources[0].name->empty());
  EXPECT_FALSE(parsed->resources[1].name);

  // A type count of 0xFFFF means no types, whatever the data area holds.
  put16(fork, Layout(fork).type_list, 0xFFFF);
  parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_TRUE(parsed->resources.empty());
}

TEST(ResourceFork, TheSameResourcesInEveryWrapper) {
  const ByteVec fork = samples::resource_fork(samples::demo_fork_resources());
  const ByteVec one_byte = {'x'};
  struct Case {
    std::string name;
    ByteVec input;
    ForkWrapper wrapper;
    std::size_t fork_at;
  };
  // The cases show where the fork begins inside each wrapper. MacBinary places it after its
  // 128-byte header and the data fork padded to 128-byte blocks, so one data byte moves the fork
  // from 128 to 256.
  const Case cases[] = {
      // Its data area starts at 256 (00 00 01 00): byte 1 is 0, so never MacBinary.
      {"bare", fork, ForkWrapper::Raw, 0},
      {"AppleDouble", samples::apple_double(fork), ForkWrapper::AppleDouble, 82},
      {"MacBinary, empty data fork", samples::mac_binary("Sounds", {}, fork), ForkWrapper::MacBinary, 128},
      {"MacBinary, one-byte data fork", samples::mac_binary("Sounds", one_byte, fork), ForkWrapper::MacBinary, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto unwrapped = unwrap_resource_fork_tagged(c.input);
    ASSERT_TRUE(unwrapped) << unwrapped.error().message();
    EXPECT_EQ(unwrapped->wrapper, c.wrapper);
    // The unwrapped fork is a view into the caller's input rather than a copy.
    EXPECT_EQ(unwrapped->fork.data(), c.input.data() + c.fork_at);
    EXPECT_TRUE(std::equal(fork.begin(), fork.end(), unwrapped->fork.begin(), unwrapped->fork.end()));
    auto opened = ResourceFork::open(c.input);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(opened->resources.size(), 5u);
  }
}

TEST(ResourceFork, ShortInputsAndForklessMacBinaryAreBareForks) {
  // Inputs too short for any wrapper come back as bare forks of their full length.
  for (const ByteVec& input : {ByteVec{}, ByteVec{0, 5, 0x16}}) {
    auto unwrapped = unwrap_resource_fork_tagged(input);
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->wrapper, ForkWrapper::Raw);
    EXPECT_EQ(unwrapped->fork.size(), input.size());
  }
  // A MacBinary header with no resource fork: the whole file is read as a fork.
  ByteVec forkless = samples::mac_binary("Plain", {'d', 'a', 't', 'a'}, {});
  auto unwrapped = unwrap_resource_fork_tagged(forkless);
  ASSERT_TRUE(unwrapped);
  EXPECT_EQ(unwrapped->wrapper, ForkWrapper::Raw);
  EXPECT_EQ(unwrapped->fork.size(), forkless.size());
}

TEST(ResourceFork, EveryBadForkAndWrapperHasItsMessage) {
  const ByteVec fork = small_fork();
  const Layout at(fork);
  const auto changed = [&](std::function<void(ByteVec&)> change) {
    ByteVec out = fork;
    change(out);
    return out;
  };
  const ByteVec apple = samples::apple_double(fork);  // entries: 9 at 26, 2 at 38
  const auto apple_changed = [&](std::function<void(ByteVec&)> change) {
    ByteVec out = apple;
    change(out);
    return out;
  };
  struct Case {
    std::string name;
    ByteVec input;
    std::string message;
  };
  // Worked offsets: putting the type list at 267 + 71 = 338 leaves no room for its 2-byte count. A
  // type count of 6 means 7 entries, ending at 297 + 56 = 353, past 339. A reference list at 295 +
  // 40 = 335 needs 12 bytes, so it overruns.
  const Case cases[] = {
      {"15 bytes", ByteVec(fork.begin(), fork.begin() + 15), "input ended before 16 bytes were available (got 15)"},
      {"3 bytes", ByteVec{1, 2, 3}, "input ended before 16 bytes were available (got 3)"},
      {"data area at the end", changed([](ByteVec& b) { put32(b, 0, 339); }),
       "offset 0x153 (data_offset) is outside the 339-byte input"},
      {"map too short", changed([](ByteVec& b) { put32(b, 4, 310); }),
       "offset 0x136 (resource_map) is outside the 339-byte input"},
      {"type list past the end", changed([&](ByteVec& b) { put16(b, at.map + 24, 71); }),
       "offset 0x152 (type_list_count) is outside the 339-byte input"},
      {"more types than fit", changed([&](ByteVec& b) { put16(b, at.type_list, 6); }),
       "offset 0x127 (type_list) is outside the 339-byte input"},
      // 1 + 28 resources need 348 bytes of references: refused before reserving.
      {"more references than the fork holds", changed([&](ByteVec& b) { put16(b, at.type_entry(1) + 4, 27); }),
       "offset 0x15c (reference_list_entries) is outside the 339-byte input"},
      // 1 + 27 passes the count check and fails at the list itself.
      {"reference list runs past the end", changed([&](ByteVec& b) { put16(b, at.type_entry(1) + 4, 26); }),
       "offset 0x145 (reference_list_entries) is outside the 339-byte input"},
      {"reference list past the end", changed([&](ByteVec& b) { put16(b, at.type_entry(1) + 6, 40); }),
       "offset 0x14f (reference_list_entries) is outside the 339-byte input"},
      {"payload length past the end", changed([&](ByteVec& b) { put32(b, at.references(b, 1) + 4, 80); }),
       "offset 0x150 (resource_payload_length) is outside the 339-byte input"},
      {"payload longer than the fork", changed([](ByteVec& b) { put32(b, 256, 80); }),
       "offset 0x104 (resource_payload) is outside the 339-byte input"},
      {"name past the end", changed([&](ByteVec& b) { put16(b, at.references(b, 0) + 2, 2); }),
       "offset 0x153 (name_length) is outside the 339-byte input"},
      {"name longer than the fork", changed([&](ByteVec& b) { b[at.name_list] = 2; }),
       "offset 0x152 (name_bytes) is outside the 339-byte input"},
      {"AppleDouble header cut", ByteVec(apple.begin(), apple.begin() + 25),
       "offset 0x0 (apple_double_header) is outside the 25-byte input"},
      {"AppleDouble version 1", apple_changed([](ByteVec& b) { put32(b, 4, 0x00010000); }),
       "AppleDouble version is 0x00010000, not the expected 0x00020000 (v2)"},
      {"AppleDouble entries cut", apple_changed([](ByteVec& b) { put16(b, 24, 40); }),
       "offset 0x1a (apple_double_entries) is outside the 421-byte input"},
      {"AppleDouble without fork entry", apple_changed([](ByteVec& b) { put32(b, 38, 1); }),
       "AppleDouble wrapper carries no resource fork (no entry id = 2)"},
      {"AppleDouble fork past the end", apple_changed([](ByteVec& b) { put32(b, 46, 340); }),
       "offset 0x52 (apple_double_resource_fork) is outside the 421-byte input"},
      {"MacBinary fork too large",
       [&] {
         ByteVec b = samples::mac_binary("Sounds", {}, fork);
         // Byte 87 holds the MacBinary resource fork length. The 512-byte file is the 128-byte
         // header plus the 339-byte fork padded to 384.
         put32(b, 87, 5000);
         return b;
       }(),
       "MacBinary header matched but its declared 5000-byte resource fork does not fit the 512-byte input"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.message) << c.name;
}

TEST(ResourceFork, RefusesReferenceListsThatOverlap) {
  const ByteVec fork = small_fork();
  const Layout at(fork);
  // Rewrites type 1's 16-bit list offset, counted from the type list, to point at an absolute
  // position. Type 0's single 12-byte reference runs from 0x139 (313) to 0x145.
  const auto list_of_type_1_at = [&](std::size_t offset) {
    ByteVec out = fork;
    put16(out, at.type_entry(1) + 6, static_cast<std::uint16_t>(offset - at.type_list));
    return out;
  };
  // Type 0's list is 0x139 to 0x145, type 1's follows it at 0x145.
  EXPECT_EQ(error_of(list_of_type_1_at(0x139)),
            "the reference lists of types 0 and 1 overlap (0x139 to 0x145 and 0x139 to 0x145); each type needs a list "
            "of its own");
  EXPECT_EQ(error_of(list_of_type_1_at(0x13F)),
            "the reference lists of types 0 and 1 overlap (0x139 to 0x145 and 0x13f to 0x14b); each type needs a list "
            "of its own");
  EXPECT_EQ(error_of(list_of_type_1_at(0x145)), "no error") << "lists that only touch stand alone";

  // Sixteen types all naming the first one's 64 references would list them
  // sixteen times over.
  const ByteVec shared = samples::shared_reference_list_fork(16, 64);
  // rfind with position 0 only checks that the message starts with the text, so the first
  // overlapping pair, types 0 and 1, is the one reported.
  EXPECT_EQ(error_of(shared).rfind("the reference lists of types 0 and 1 overlap", 0), 0u) << error_of(shared);
}

TEST(ResourceFork, FindsPayloadsSharedBetweenResources) {
  ByteVec fork = samples::resource_fork({{type_code("snd "), 1, std::nullopt, {1, 2}},
                                         {type_code("snd "), 2, std::nullopt, {3}},
                                         {type_code("TEXT"), 3, std::nullopt, {}},
                                         {type_code("TEXT"), 4, std::nullopt, {}}});
  auto parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  // Each empty payload still has its own 4-byte length at its own offset, so no two resources
  // share one.
  EXPECT_FALSE(parsed->shared_payloads()) << "empty payloads of their own share nothing";

  // Resources 1 and 3 pointed at resource 0's payload: two share it.
  const Layout at(fork);
  // The low 24 bits of the word at reference + 4 are the data offset, and the mask drops the
  // attributes byte. Adding 12 reaches the second reference in a type's list: resource 1 in type
  // 0's list and resource 3 in type 1's.
  const std::uint32_t payload_of_0 = u32be(fork, at.references(fork, 0) + 4) & 0xFFFFFF;
  put32(fork, at.references(fork, 0) + 12 + 4, payload_of_0);
  put32(fork, at.references(fork, 1) + 12 + 4, payload_of_0);
  parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  const auto shared = parsed->shared_payloads();
  ASSERT_TRUE(shared);
  // Resources 1 and 3 both reuse resource 0's payload, giving a count of 2. first and second name
  // the earliest pair, 0 and 1.
  EXPECT_EQ(shared->count, 2u);
  EXPECT_EQ(shared->first, 0u);
  EXPECT_EQ(shared->second, 1u);
}

TEST(ResourceFork, FindsTheFirstByStoredTypeAndId) {
  const ByteVec fork = samples::resource_fork({{type_code("snd "), 1, "first", {1}},
                                               {type_code("TEXT"), 1, std::nullopt, {2}},
                                               {type_code("snd "), 1, "second", {3}}});
  auto parsed = ResourceFork::parse(fork);
  ASSERT_TRUE(parsed) << parsed.error().message();
  // find returns the first match in map order, comparing the type code as its stored four-byte
  // value, so the reversed " dns" finds nothing.
  const Resource* found = parsed->find(type_code("snd "), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->data[0], 1) << "the first of two with the same type and id";
  ASSERT_NE(parsed->find(type_code("TEXT"), 1), nullptr);
  EXPECT_EQ(parsed->find(type_code("TEXT"), 1)->data[0], 2);
  EXPECT_EQ(parsed->find(type_code("snd "), 2), nullptr);
  EXPECT_EQ(parsed->find(type_code(" dns"), 1), nullptr) << "type codes compare in stored order";
}

}  // namespace
}  // namespace zarv::mac
