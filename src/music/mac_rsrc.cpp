/*
 * Parses a Mac resource fork. A 16-byte header gives the offsets of the data section and the map;
 * the map gives the type list and the name list; each type entry points at a list of 12-byte
 * references. Each reference becomes a Resource with its type, id, optional name and payload, the
 * payload a view into the fork. open unwraps the tagged input before parsing, and find searches
 * the parsed list. Every offset is checked against the fork before it is read, failing with
 * Truncated or OutOfRange.
 */
#include "music/mac_rsrc.hpp"

#include <algorithm>

#include "codec/byte_cursor.hpp"
#include "music/check_range.hpp"

namespace zarv::music {
namespace {

constexpr std::size_t kForkHeaderSize = 16;
constexpr std::size_t kMapMinimumSize = 30;
constexpr std::size_t kTypeEntrySize = 8;
constexpr std::size_t kReferenceSize = 12;
constexpr std::uint16_t kNoName = 0xFFFF;

std::uint16_t u16be(const std::uint8_t* p) { return codec::load<std::uint16_t>(p, codec::ByteOrder::Big); }
std::uint32_t u32be(const std::uint8_t* p) { return codec::load<std::uint32_t>(p, codec::ByteOrder::Big); }

tl::unexpected<Error> out_of_range(std::string_view what, std::size_t offset, std::span<const std::uint8_t> fork) {
  return tl::unexpected(Error(OutOfRange{what, offset, fork.size()}));
}

struct TypeEntry {
  TypeCode code;
  std::size_t count;             // stored count + 1
  std::size_t references_at;     // offset in the fork
};

// Entries follow the list's 2-byte count, 8 bytes each, so entry 2 starts at type_list + 18. The
// caller must already have checked that the entry lies inside the fork.
TypeEntry type_entry(std::span<const std::uint8_t> fork, std::size_t type_list, std::size_t i) {
  const std::uint8_t* p = fork.data() + type_list + 2 + kTypeEntrySize * i;
  TypeEntry entry{};
  std::copy_n(p, 4, entry.code.begin());
  entry.count = std::size_t{u16be(p + 4)} + 1;
  entry.references_at = type_list + u16be(p + 6);
  return entry;
}

// Everything one reference needs besides its type.
struct ForkLayout {
  std::span<const std::uint8_t> fork;
  std::size_t data_offset;
  std::size_t name_list;
};

tl::expected<Resource, Error> read_reference(const ForkLayout& layout, const std::uint8_t* reference,
                                             const TypeCode& type_code) {
  const auto fork = layout.fork;
  Resource resource;
  resource.type_code = type_code;
  resource.id = static_cast<std::int16_t>(u16be(reference));
  const std::uint16_t name_offset = u16be(reference + 2);
  // The low three bytes give the payload's offset within the data section; the high byte is masked
  // off.
  const std::uint32_t payload_offset = u32be(reference + 4) & 0xFFFFFF;

  // A payload is a 4-byte big-endian length followed by that many bytes, and both parts are
  // checked before they are read.
  const std::size_t length_at = layout.data_offset + payload_offset;
  if (!codec::fits(fork.size(), length_at, 4)) return out_of_range("resource_payload_length", length_at, fork);
  const std::uint32_t payload_length = u32be(fork.data() + length_at);
  if (!codec::fits(fork.size(), length_at + 4, payload_length))
    return out_of_range("resource_payload", length_at + 4, fork);
  // The payload is a subspan of the fork, so the Resource is usable only while the fork's bytes
  // live.
  resource.data = fork.subspan(length_at + 4, payload_length);

  // A name is one length byte followed by that many bytes, counted from the start of the name
  // list; 0xFFFF means the resource has none.
  if (name_offset != kNoName) {
    const std::size_t name_at = layout.name_list + name_offset;
    auto length = check_range(fork, name_at, 1, "name_length");
    if (!length) return tl::unexpected(std::move(length.error()));
    auto name = check_range(fork, name_at + 1, length->front(), "name_bytes");
    if (!name) return tl::unexpected(std::move(name.error()));
    resource.name = *name;
  }
  return resource;
}

}  // namespace

tl::expected<ResourceFork, Error> ResourceFork::parse(std::span<const std::uint8_t> fork) {
  const std::size_t len = fork.size();
  if (len < kForkHeaderSize) return tl::unexpected(Error(Truncated{kForkHeaderSize, len}));
  const std::size_t data_offset = u32be(fork.data());
  const std::size_t map = u32be(fork.data() + 4);
  if (data_offset >= len) return out_of_range("data_offset", data_offset, fork);
  // The minimum map size guarantees that the two list offsets at map + 24 and map + 26 can be
  // read.
  if (map + kMapMinimumSize > len) return out_of_range("resource_map", map, fork);

  const std::size_t type_list = map + u16be(fork.data() + map + 24);
  const std::size_t name_list = map + u16be(fork.data() + map + 26);
  if (type_list + 2 > len) return out_of_range("type_list_count", type_list, fork);
  const std::uint16_t stored_types = u16be(fork.data() + type_list);
  // The stored count is one less than the number of types, so a stored 0 means one type, while
  // 0xFFFF means none.
  const std::size_t type_count = stored_types == 0xFFFF ? 0 : std::size_t{stored_types} + 1;
  // This checks that every type entry is readable before type_entry reads it without checks of its
  // own.
  if (type_list + 2 + kTypeEntrySize * type_count > len) return out_of_range("type_list", type_list, fork);

  // Every reference takes 12 bytes of the fork, so a total above len / 12
  // cannot be true; refusing it first keeps a false count from reserving
  // more than the fork can describe.
  std::size_t total = 0;
  for (std::size_t i = 0; i < type_count; ++i) total += type_entry(fork, type_list, i).count;
  if (total > len / kReferenceSize) return out_of_range("reference_list_entries", total * kReferenceSize, fork);

  ResourceFork result;
  result.resources.reserve(total);
  const ForkLayout layout{fork, data_offset, name_list};
  for (std::size_t i = 0; i < type_count; ++i) {
    const TypeEntry type = type_entry(fork, type_list, i);
    // A type's references must lie wholly inside the fork; its count is the stored value plus one.
    auto references = check_range(fork, type.references_at, kReferenceSize * type.count, "reference_list_entries");
    if (!references) return tl::unexpected(std::move(references.error()));
    for (std::size_t k = 0; k < type.count; ++k) {
      auto resource = read_reference(layout, references->data() + kReferenceSize * k, type.code);
      if (!resource) return tl::unexpected(std::move(resource.error()));
      result.resources.push_back(*resource);
    }
  }
  return result;
}

tl::expected<ResourceFork, Error> ResourceFork::open(std::span<const std::uint8_t> input) {
  return unwrap_resource_fork_tagged(input).and_then(
      [](const UnwrappedFork& unwrapped) { return parse(unwrapped.fork); });
}

// The search is linear and returns the first resource matching both id and type. The pointer stays
// valid only while resources is not changed.
const Resource* ResourceFork::find(const TypeCode& type_code, std::int16_t id) const {
  const auto it = std::find_if(resources.begin(), resources.end(),
                               [&](const Resource& r) { return r.id == id && r.type_code == type_code; });
  return it == resources.end() ? nullptr : &*it;
}

}  // namespace zarv::music
