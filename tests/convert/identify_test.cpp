/*
 * Tests identify on resource forks, bare and wrapped in AppleDouble or MacBinary, and on inputs
 * that resemble forks only through their zeros or through one header word changed so the header
 * disagrees with itself. It also checks the formats() table: one row per FileKind with a unique
 * name, format_of and kind_name agreeing with each row, and every listed export declared in the
 * public C header.
 */
#include "convert/identify.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "samples/mac_samples.hpp"

namespace zarv::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v big-endian into the four bytes from at; the caller must leave room for all four.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Renders identify's answer as the kind name and summary, or "nothing" when no kind matched, so
// each case compares one string.
std::string identified(const Bytes& bytes) {
  const auto found = identify(bytes);
  return found ? std::string(kind_name(found->kind)) + ": " + found->summary : "nothing";
}

TEST(Identify, AResourceForkNeedsHeadersThatAgreeNotJustZeros) {
  const Bytes fork = samples::resource_fork(samples::demo_fork_resources());
  const auto changed = [&](std::size_t at, std::uint32_t value) {
    Bytes out = fork;
    put32(out, at, value);
    return out;
  };
  // Reads the big-endian word at bytes 4 to 7, which the cases below use as the map's start.
  const std::uint32_t map_at =
      std::uint32_t{fork[4]} << 24 | std::uint32_t{fork[5]} << 16 | std::uint32_t{fork[6]} << 8 | fork[7];
  // Each changed case overwrites one big-endian header word so that two fields contradict each
  // other, as its name describes.
  const struct {
    const char* name;
    Bytes bytes;
    std::string expected;
  } cases[] = {
      {"bare", fork, "resource fork: bare, 5 resources of 2 types"},
      {"AppleDouble", samples::apple_double(fork), "resource fork: in AppleDouble, 5 resources of 2 types"},
      {"MacBinary", samples::mac_binary("Sounds", {}, fork), "resource fork: in MacBinary, 5 resources of 2 types"},
      // Zeros read as a fork of one empty resource, but no fork is laid out so.
      {"100 zeros", Bytes(100), "nothing"},
      {"64 KiB of zeros", Bytes(65536), "nothing"},
      {"zeros in AppleDouble", samples::apple_double(Bytes(300)), "nothing"},
      {"data area inside the header", changed(0, 8), "nothing"},
      {"data area past the map", changed(8, map_at), "nothing"},
      {"map past the end", changed(12, static_cast<std::uint32_t>(fork.size())), "nothing"},
      {"map shorter than its header", changed(12, 29), "nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(identified(c.bytes), c.expected) << c.name;
}

TEST(Formats, OneRowPerKindEachNamedAndTakenByExportsOfTheHeader) {
  // The path is relative to tests/convert, so the test must be run from there.
  std::ifstream header_file("../../include/zarv/zarv.h");
  ASSERT_TRUE(header_file) << "run from tests/convert";
  std::stringstream header;
  header << header_file.rdbuf();
  std::set<std::string_view> names;
  std::set<FileKind> kinds;
  for (const Format& format : formats()) {
    EXPECT_TRUE(kinds.insert(format.kind).second) << format.name;
    EXPECT_TRUE(names.insert(format.name).second) << format.name;
    EXPECT_EQ(&format_of(format.kind), &format);
    EXPECT_EQ(kind_name(format.kind), format.name);
    EXPECT_FALSE(format.exports.empty()) << format.name;
    // An export counts only if the header declares a ZarvBuffer function of exactly that name.
    for (const std::string_view name : format.exports)
      EXPECT_NE(header.str().find("ZARV_API ZarvBuffer " + std::string(name) + "("), std::string::npos) << name;
  }
  // With one distinct kind per row, the row count must equal MacSound's value plus one.
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(FileKind::MacSound) + 1);
}

}  // namespace
}  // namespace zarv::convert
