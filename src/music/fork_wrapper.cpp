// Finding a resource fork inside its wrapper.
#include "codec/byte_cursor.hpp"
#include "music/check_range.hpp"
#include "music/mac_rsrc.hpp"

namespace zarv::music {
namespace {

// The AppleDouble layout used below: magic at 0, version at 4, entry count at 24, then 12-byte
// entries of id, offset and length.
constexpr std::uint8_t kAppleDoubleMagic[4] = {0x00, 0x05, 0x16, 0x07};
constexpr std::uint32_t kAppleDoubleVersion2 = 0x00020000;
constexpr std::size_t kAppleDoubleHeaderSize = 26;
constexpr std::size_t kAppleDoubleEntrySize = 12;
constexpr std::uint32_t kAppleDoubleResourceForkId = 2;
constexpr std::size_t kMacBinaryHeaderSize = 128;

std::uint16_t u16be(const std::uint8_t* p) { return codec::load<std::uint16_t>(p, codec::ByteOrder::Big); }
std::uint32_t u32be(const std::uint8_t* p) { return codec::load<std::uint32_t>(p, codec::ByteOrder::Big); }

tl::expected<UnwrappedFork, Error> unwrap_apple_double(std::span<const std::uint8_t> input) {
  // The input is too short for the header even to hold the entry count, so the error is reported
  // at offset 0.
  if (input.size() < kAppleDoubleHeaderSize) return tl::unexpected(Error(OutOfRange{"apple_double_header", 0, input.size()}));
  const std::uint32_t version = u32be(input.data() + 4);
  if (version != kAppleDoubleVersion2) return tl::unexpected(Error(AppleDoubleVersion{version}));
  // A 16-bit count caps the entry table at 65535 x 12 bytes, so the product cannot overflow;
  // check_range then bounds every entry the loop reads.
  const std::size_t count = u16be(input.data() + 24);
  auto entries = check_range(input, kAppleDoubleHeaderSize, count * kAppleDoubleEntrySize, "apple_double_entries");
  if (!entries) return tl::unexpected(std::move(entries.error()));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = entries->data() + i * kAppleDoubleEntrySize;
    // The first entry with id 2 is taken, and any later one is never looked at.
    if (u32be(entry) != kAppleDoubleResourceForkId) continue;
    // A fork entry pointing outside the input fails the whole call rather than trying a later
    // entry.
    auto fork = check_range(input, u32be(entry + 4), u32be(entry + 8), "apple_double_resource_fork");
    if (!fork) return tl::unexpected(std::move(fork.error()));
    return UnwrappedFork{ForkWrapper::AppleDouble, *fork};
  }
  return tl::unexpected(Error(AppleDoubleNoResourceFork{}));
}

// Byte 0 and byte 74 are zero, the name length is 1 to 63, and there is a
// resource fork to find.
bool is_mac_binary_with_fork(std::span<const std::uint8_t> input) {
  if (input.size() < kMacBinaryHeaderSize) return false;
  return input[0] == 0 && input[74] == 0 && input[1] >= 1 && input[1] <= 63 && u32be(input.data() + 87) != 0;
}

tl::expected<UnwrappedFork, Error> unwrap_mac_binary(std::span<const std::uint8_t> input) {
  // Held in 64 bits so that adding the 127 of padding cannot overflow: a 200-byte data fork rounds
  // up to 256, which puts the fork at 384.
  const std::uint64_t data_fork_length = u32be(input.data() + 83);
  const std::uint32_t fork_length = u32be(input.data() + 87);
  // The data fork is padded to a whole number of 128-byte blocks.
  const std::uint64_t fork_start = kMacBinaryHeaderSize + (data_fork_length + 127) / 128 * 128;
  // Comparing the length with what remains after fork_start keeps the subtraction from wrapping.
  if (fork_start > input.size() || fork_length > input.size() - fork_start)
    return tl::unexpected(Error(MacBinaryForkTooLarge{fork_length, input.size()}));
  return UnwrappedFork{ForkWrapper::MacBinary, input.subspan(fork_start, fork_length)};
}

}  // namespace

// The AppleDouble magic is tried first, then the MacBinary checks; input that matches neither is
// taken as a bare fork and tagged Raw.
tl::expected<UnwrappedFork, Error> unwrap_resource_fork_tagged(std::span<const std::uint8_t> input) {
  if (input.size() >= 4 && std::equal(input.begin(), input.begin() + 4, kAppleDoubleMagic))
    return unwrap_apple_double(input);
  if (is_mac_binary_with_fork(input)) return unwrap_mac_binary(input);
  return UnwrappedFork{ForkWrapper::Raw, input};
}

}  // namespace zarv::music
