// Finding a resource fork inside its wrapper.
#include <algorithm>

#include "codec/result.hpp"
#include "mac/byte_order.hpp"
#include "mac/resource_fork.hpp"
#include "music/check_range.hpp"

namespace zarv::mac {
namespace {

// Matched at offset 0 before any MacBinary test, so a file with this magic is never tried as
// MacBinary.
constexpr std::uint8_t kAppleDoubleMagic[4] = {0x00, 0x05, 0x16, 0x07};
constexpr std::uint32_t kAppleDoubleVersion2 = 0x00020000;
// The version is read at byte 4 and the entry count at byte 24; the entry table starts right
// after.
constexpr std::size_t kAppleDoubleHeaderSize = 26;
// Each entry holds an id at byte 0, a data offset at byte 4 and a length at byte 8.
constexpr std::size_t kAppleDoubleEntrySize = 12;
constexpr std::uint32_t kAppleDoubleResourceForkId = 2;
constexpr std::size_t kMacBinaryHeaderSize = 128;

using MacBinaryHeader = codec::FixedBytes<kMacBinaryHeaderSize>;

codec::Result<UnwrappedFork, music::Error> unwrap_apple_double(codec::ByteCursor input) {
  auto header = input.fixed_at<kAppleDoubleHeaderSize>(0);
  if (!header) return tl::unexpected(music::out_of_range("apple_double_header", header.error()));
  // Only version 2 is accepted; any other version is an error and is not taken as a raw fork.
  const std::uint32_t version = header->load<std::uint32_t, 4>(kBig);
  if (version != kAppleDoubleVersion2) return tl::unexpected(music::Error(music::AppleDoubleVersion{version}));
  const std::size_t count = header->load<std::uint16_t, 24>(kBig);
  // Fails when count × 12 bytes do not fit after the header.
  auto entries = input.table_at<kAppleDoubleEntrySize>(kAppleDoubleHeaderSize, count);
  if (!entries) return tl::unexpected(music::out_of_range("apple_double_entries", entries.error()));
  // The first entry with the resource fork id wins, and later ones are never looked at.
  for (const auto entry : *entries) {
    if (entry.load<std::uint32_t, 0>(kBig) != kAppleDoubleResourceForkId) continue;
    // The offset and length come straight from the entry; a range past the input's end is an
    // error.
    auto fork = input.range(entry.load<std::uint32_t, 4>(kBig), entry.load<std::uint32_t, 8>(kBig));
    if (!fork) return tl::unexpected(music::out_of_range("apple_double_resource_fork", fork.error()));
    return UnwrappedFork{ForkWrapper::AppleDouble, *fork};
  }
  // An AppleDouble with no resource fork entry is an error too, with no fallback to raw.
  return tl::unexpected(music::Error(music::AppleDoubleNoResourceFork{}));
}

// Byte 0 and byte 74 are zero, the name length is 1 to 63, and there is a
// resource fork to find.
bool is_mac_binary_with_fork(const MacBinaryHeader& header) {
  const std::uint8_t name_length = header.byte<1>();
  return header.byte<0>() == 0 && header.byte<74>() == 0 && name_length >= 1 && name_length <= 63 &&
         header.load<std::uint32_t, 87>(kBig) != 0;
}

codec::Result<UnwrappedFork, music::Error> unwrap_mac_binary(codec::ByteCursor input, const MacBinaryHeader& header) {
  // Widened to 64 bits so adding 127 cannot wrap; for example, a length of 300 rounds to 384 and
  // puts the fork at 512.
  const std::uint64_t data_fork_length = header.load<std::uint32_t, 83>(kBig);
  const std::uint32_t fork_length = header.load<std::uint32_t, 87>(kBig);
  // The data fork is padded to a whole number of 128-byte blocks.
  const std::uint64_t fork_start = kMacBinaryHeaderSize + (data_fork_length + 127) / 128 * 128;
  auto fork = input.range(fork_start, fork_length);
  if (!fork) return tl::unexpected(music::Error(music::MacBinaryForkTooLarge{fork_length, input.bytes().size()}));
  return UnwrappedFork{ForkWrapper::MacBinary, *fork};
}

}  // namespace

codec::Result<UnwrappedFork, music::Error> unwrap_resource_fork_tagged(std::span<const std::uint8_t> input) {
  const codec::ByteCursor cursor(input);
  // Input shorter than 128 bytes, or whose header fails the check (including a zero fork length),
  // falls through to raw.
  if (cursor.matches_at(0, kAppleDoubleMagic)) return unwrap_apple_double(cursor);
  if (auto header = cursor.fixed_at<kMacBinaryHeaderSize>(0); header && is_mac_binary_with_fork(*header))
    return unwrap_mac_binary(cursor, *header);
  // The whole input is returned as the fork, unchecked here.
  return UnwrappedFork{ForkWrapper::Raw, input};
}

}  // namespace zarv::mac
