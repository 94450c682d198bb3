#include "mac/resource_fork.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "mac/byte_order.hpp"
#include "music/check_range.hpp"

namespace zarv::mac {
namespace {

constexpr std::size_t kForkHeaderSize = 16;
constexpr std::size_t kMapMinimumSize = 30;
// The map's fixed fields before its type list count.
constexpr std::size_t kMapHeaderSize = 28;
constexpr std::size_t kTypeEntrySize = 8;
constexpr std::size_t kReferenceSize = 12;
constexpr std::uint16_t kNoName = 0xFFFF;
constexpr std::size_t kPayloadLengthSize = 4;

struct TypeEntry {
  TypeCode code;
  std::size_t count;          // stored count + 1
  std::size_t references_at;  // offset in the fork
};

TypeEntry type_entry(codec::FixedBytes<kTypeEntrySize> entry, std::size_t type_list) {
  TypeEntry type{};
  std::copy_n(entry.bytes().begin(), 4, type.code.begin());
  type.count = std::size_t{entry.load<std::uint16_t, 4>(kBig)} + 1;
  type.references_at = type_list + entry.load<std::uint16_t, 6>(kBig);
  return type;
}

// Ranges [begin, end) of which some may share bytes.
struct ByteRange {
  std::size_t begin;
  std::size_t end;
};

// How many ranges overlap another, and the overlapping pair with the lowest
// numbers; none when every range stands alone. Sorted by start, a range
// overlaps an earlier one exactly when it starts before the furthest end so
// far, so many ranges cost n log n.
std::optional<SharedRanges> find_overlaps(const std::vector<ByteRange>& ranges) {
  std::vector<std::size_t> by_start(ranges.size());
  for (std::size_t i = 0; i < by_start.size(); ++i) by_start[i] = i;
  std::sort(by_start.begin(), by_start.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(ranges[a].begin, a) < std::pair(ranges[b].begin, b);
  });
  std::optional<SharedRanges> shared;
  std::size_t reaching = 0;  // of the ranges so far, the one that ends last
  for (std::size_t k = 1; k < by_start.size(); ++k) {
    if (ranges[by_start[k - 1]].end > ranges[reaching].end) reaching = by_start[k - 1];
    const std::size_t current = by_start[k];
    if (ranges[current].begin >= ranges[reaching].end) continue;
    const auto [low, high] = std::minmax(current, reaching);
    if (!shared) shared = SharedRanges{0, low, high};
    ++shared->count;
    if (std::pair(low, high) < std::pair(shared->first, shared->second)) {
      shared->first = low;
      shared->second = high;
    }
  }
  return shared;
}

std::optional<music::ReferenceListsOverlap> overlapping_lists(const std::vector<TypeEntry>& types) {
  std::vector<ByteRange> lists;
  lists.reserve(types.size());
  for (const TypeEntry& t : types) lists.push_back({t.references_at, t.references_at + t.count * kReferenceSize});
  const auto shared = find_overlaps(lists);
  if (!shared) return std::nullopt;
  const TypeEntry& a = types[shared->first];
  const TypeEntry& b = types[shared->second];
  return music::ReferenceListsOverlap{shared->first,  a.references_at, a.count,
                                      shared->second, b.references_at, b.count};
}

// Everything one reference needs besides its type.
struct ForkLayout {
  codec::ByteCursor fork;
  std::size_t data_offset;
  std::size_t name_list;
};

// Reads one reference into `resource`, a new element of the fork's list:
// written in place, with the error built only when a read would leave the
// fork. A fork lists up to tens of thousands of references, so this is the
// open's inner loop.
std::optional<music::Error> read_reference(const ForkLayout& layout, codec::FixedBytes<kReferenceSize> reference,
                                           const TypeCode& type_code, Resource& resource) {
  const std::span<const std::uint8_t> fork = layout.fork.bytes();
  const std::size_t len = fork.size();
  resource.type_code = type_code;
  resource.id = reference.load<std::int16_t, 0>(kBig);
  const std::uint16_t name_offset = reference.load<std::uint16_t, 2>(kBig);
  const std::uint32_t payload_offset = reference.load<std::uint32_t, 4>(kBig) & 0xFFFFFF;

  const std::size_t length_at = layout.data_offset + payload_offset;
  if (!codec::fits(len, length_at, kPayloadLengthSize))
    return music::out_of_range("resource_payload_length", {length_at, kPayloadLengthSize, len});
  const std::size_t payload_length = codec::load<std::uint32_t>(fork.data() + length_at, kBig);
  const std::size_t payload_at = length_at + kPayloadLengthSize;
  if (!codec::fits(len, payload_at, payload_length))
    return music::out_of_range("resource_payload", {payload_at, payload_length, len});
  resource.data = fork.subspan(payload_at, payload_length);

  if (name_offset != kNoName) {
    const std::size_t name_at = layout.name_list + name_offset;
    if (!codec::fits(len, name_at, 1)) return music::out_of_range("name_length", {name_at, 1, len});
    const std::size_t name_length = fork[name_at];
    if (!codec::fits(len, name_at + 1, name_length))
      return music::out_of_range("name_bytes", {name_at + 1, name_length, len});
    resource.name = fork.subspan(name_at + 1, name_length);
  }
  return std::nullopt;
}

}  // namespace

codec::Result<ResourceFork, music::Error> ResourceFork::parse(std::span<const std::uint8_t> bytes) {
  const codec::ByteCursor fork(bytes);
  const std::size_t len = bytes.size();
  auto header = fork.fixed_at<kForkHeaderSize>(0);
  if (!header) return tl::unexpected(music::Error(music::Truncated{kForkHeaderSize, len}));
  const std::size_t data_offset = header->load<std::uint32_t, 0>(kBig);
  const std::size_t map_at = header->load<std::uint32_t, 4>(kBig);
  if (data_offset >= len) return tl::unexpected(music::Error(music::OutOfRange{"data_offset", data_offset, len}));
  auto map = fork.fixed_at<kMapMinimumSize>(map_at);
  if (!map) return tl::unexpected(music::out_of_range("resource_map", map.error()));

  const std::size_t type_list = map_at + map->load<std::uint16_t, 24>(kBig);
  const std::size_t name_list = map_at + map->load<std::uint16_t, 26>(kBig);
  auto stored_types = fork.read_at<std::uint16_t>(type_list, kBig);
  if (!stored_types) return tl::unexpected(music::out_of_range("type_list_count", stored_types.error()));
  const std::size_t type_count = *stored_types == 0xFFFF ? 0 : std::size_t{*stored_types} + 1;
  // A short list is named by where it starts, its count.
  auto types = fork.table_at<kTypeEntrySize>(type_list + 2, type_count);
  if (!types) return tl::unexpected(music::Error(music::OutOfRange{"type_list", type_list, len}));

  std::vector<TypeEntry> type_entries;
  type_entries.reserve(type_count);
  for (const auto entry : *types) type_entries.push_back(type_entry(entry, type_list));
  // Every reference takes 12 bytes of the fork, so a total above len / 12
  // cannot be true; refusing it first keeps a false count from reserving
  // more than the fork can describe.
  std::size_t total = 0;
  for (const TypeEntry& type : type_entries) total += type.count;
  if (total > len / kReferenceSize) return tl::unexpected(music::Error(music::ReferenceCountTooLarge{total, len}));
  // Lists that share references would list them once per type: a small
  // fork could then name millions of resources.
  if (auto overlap = overlapping_lists(type_entries)) return tl::unexpected(music::Error(*overlap));

  ResourceFork result;
  result.resources.reserve(total);
  const ForkLayout layout{fork, data_offset, name_list};
  for (const TypeEntry& type : type_entries) {
    auto references = fork.table_at<kReferenceSize>(type.references_at, type.count);
    if (!references) return tl::unexpected(music::out_of_range("reference_list_entries", references.error()));
    for (const auto reference : *references) {
      if (auto error = read_reference(layout, reference, type.code, result.resources.emplace_back()))
        return tl::unexpected(std::move(*error));
    }
  }
  return result;
}

codec::Result<ResourceFork, music::Error> ResourceFork::open(std::span<const std::uint8_t> input) {
  ZARV_TRY(unwrapped, unwrap_resource_fork_tagged(input));
  return parse(unwrapped.fork);
}

std::optional<SharedRanges> ResourceFork::shared_payloads() const {
  // Every payload lies in the one fork, so addresses order them as offsets
  // would. The length field is part of what a reference points at.
  std::vector<ByteRange> payloads;
  payloads.reserve(resources.size());
  for (const Resource& r : resources) {
    const auto at = reinterpret_cast<std::uintptr_t>(r.data.data());
    payloads.push_back({at - kPayloadLengthSize, at + r.data.size()});
  }
  return find_overlaps(payloads);
}

bool plausible_fork_header(std::span<const std::uint8_t> fork) {
  if (fork.size() < kForkHeaderSize) return false;
  const auto at = [&](std::size_t offset) -> std::uint64_t {
    return codec::load<std::uint32_t>(fork.data() + offset, kBig);
  };
  const std::uint64_t data_offset = at(0), map_offset = at(4), data_length = at(8), map_length = at(12);
  // The data area follows the header and ends before the map, which holds
  // its own header and ends within the fork.
  if (data_offset < kForkHeaderSize || data_offset + data_length > map_offset) return false;
  if (map_length < kMapMinimumSize || map_offset + map_length > fork.size()) return false;
  // Both lists the map points at lie past the map's own header, in the map.
  const std::span<const std::uint8_t> map = fork.subspan(map_offset, map_length);
  const std::uint16_t type_list = codec::load<std::uint16_t>(map.data() + 24, kBig);
  const std::uint16_t name_list = codec::load<std::uint16_t>(map.data() + 26, kBig);
  return type_list >= kMapHeaderSize && type_list + 2u <= map_length && name_list >= kMapHeaderSize &&
         name_list <= map_length;
}

std::string escaped_text(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0xF];
    }
  }
  return out;
}

const Resource* ResourceFork::find(const TypeCode& type_code, std::int16_t id) const {
  const auto it = std::find_if(resources.begin(), resources.end(),
                               [&](const Resource& r) { return r.id == id && r.type_code == type_code; });
  return it == resources.end() ? nullptr : &*it;
}

}  // namespace zarv::mac
