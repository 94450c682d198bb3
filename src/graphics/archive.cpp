/*
 * Parses a graphics archive into item boundaries and answers lookups by class key. parse reads the
 * signature and accepts only version 4 or 5 with a nonzero count. It reads item 0's 32-bit size at
 * byte 4 and the 16-bit sizes after it, then turns them into running offsets that must end exactly
 * at the input's length. Finally it parses item 0 as the index and indexes the palettes. The
 * Archive keeps views into the caller's bytes, and item, find, find_bytes and format_flags all
 * read through those offsets and the index.
 */
#include "graphics/archive.hpp"

#include <limits>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "graphics/signature.hpp"

namespace zarv::graphics {
namespace {

// The 16-bit sizes of items 1 to n - 1 start here, after the 2-byte signature, the 2-byte count
// and item 0's 4-byte size.
constexpr std::size_t kSizeTableStart = 8;

// Where the items start: the signature, the count, item 0's 32-bit size and
// the n - 1 16-bit sizes.
constexpr std::size_t header_size(std::size_t n) { return 2 * n + 6; }

// offsets[k] for every item boundary, or the SizeMismatch that ends the parse.
codec::Result<std::vector<std::size_t>, Error> item_offsets(std::span<const std::uint8_t> bytes,
                                                            codec::FixedTable<2> sizes, std::uint32_t item0_size,
                                                            codec::ByteOrder order) {
  // n counts item 0 as well, whose size is not in the 16-bit table.
  const std::size_t n = sizes.size() + 1;
  std::vector<std::size_t> offsets;
  // n items have n + 1 boundaries, and item k runs from offsets[k] to offsets[k + 1].
  offsets.reserve(n + 1);
  offsets.push_back(header_size(n));
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  auto add = [&](std::size_t size) {
    // A running sum that would pass the largest size_t is reported as a mismatch expecting that
    // maximum, instead of wrapping round to a small offset.
    if (size > kMax - offsets.back()) return false;
    offsets.push_back(offsets.back() + size);
    return true;
  };
  if (!add(item0_size)) return tl::unexpected(Error(SizeMismatch{kMax, bytes.size()}));
  for (const auto size : sizes) {
    if (!add(size.load<std::uint16_t, 0>(order))) return tl::unexpected(Error(SizeMismatch{kMax, bytes.size()}));
  }
  // Example: for n = 2, header_size is 10, and sizes 10 and 4 give offsets 10, 20 and 24. The
  // input must then be exactly 24 bytes; one byte more or less is a SizeMismatch.
  if (offsets.back() != bytes.size()) return tl::unexpected(Error(SizeMismatch{offsets.back(), bytes.size()}));
  return offsets;
}

}  // namespace

codec::Result<Archive, Error> Archive::parse(std::span<const std::uint8_t> bytes) {
  const std::size_t length = bytes.size();
  ZARV_TRY(signature, read_signature(bytes));
  const std::uint16_t version = signature.format_version();
  if (version != 4 && version != 5) return tl::unexpected(Error(UnsupportedVersion{version}));
  const std::size_t n = signature.entry_count;
  // A count of 0 leaves no item to hold the index, so it is a mismatch against the 8-byte header
  // of a one-item archive.
  if (n == 0) return tl::unexpected(Error(SizeMismatch{8, length}));
  const codec::ByteCursor input(bytes);
  auto item0_size = input.read_at<std::uint32_t>(4, signature.byte_order);
  if (!item0_size) return tl::unexpected(Error(Truncated{kSizeTableStart, length}));
  // Item 0's size is the one 32-bit entry; items 1 to n - 1 have 16 bits.
  auto sizes = input.table_at<2>(kSizeTableStart, n - 1);
  if (!sizes) return tl::unexpected(Error(Truncated{header_size(n), length}));
  // The size table fitting in the input means the header does too, so this subtraction cannot
  // underflow. Checking here reports a short index as Ent1Truncated with the bytes actually left.
  if (length - header_size(n) < *item0_size) {
    return tl::unexpected(Error(Ent1Truncated{*item0_size, length - header_size(n)}));
  }
  ZARV_TRY(offsets, item_offsets(bytes, *sizes, *item0_size, signature.byte_order));

  // Item 0 is the index, and it starts right after the header at offsets[0].
  ZARV_TRY(ent1, Ent1::parse(bytes.subspan((offsets)[0], *item0_size)));

  Archive archive;
  archive.byte_order_ = signature.byte_order;
  archive.signature_ = signature.word;
  archive.entry_count_ = signature.entry_count;
  archive.offsets_ = std::move(offsets);
  archive.data_ = bytes;
  archive.ent1_ = std::move(ent1);
  // The palette indexing walks ent1_, so it runs only after the index is stored.
  archive.index_palettes();
  return archive;
}

std::span<const std::uint8_t> Archive::item(std::size_t k) const {
  // entry_count_ is n and offsets_ holds n + 1 values, so offsets_[k + 1] is in range for every k
  // that passes this check.
  if (k >= entry_count_) return {};
  return data_.subspan(offsets_[k], offsets_[k + 1] - offsets_[k]);
}

std::optional<EntryData> Archive::find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3,
                                       std::uint8_t cls4) const {
  const GraphicFileEntry* entry = ent1_.find(cls1, cls2, cls3, cls4);
  if (entry == nullptr) return std::nullopt;
  // Kinds 11 and 12 keep their value in the entry's data field itself, so no item is read.
  if (entry->cls3 == kKindValue || entry->cls3 == kKindValue2) return EntryData{EntryValue{entry->data}};
  // For other kinds, data is an item number. One that is out of range gives nothing rather than an
  // empty view.
  if (entry->data < entry_count_) return EntryData{item(entry->data)};
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Archive::find_bytes(std::uint8_t cls1, std::uint8_t cls2,
                                                                 std::uint8_t cls3, std::uint8_t cls4) const {
  auto found = find(cls1, cls2, cls3, cls4);
  if (!found) return std::nullopt;
  // An inline value is not bytes, so a key of kind 11 or 12 gives nothing here.
  if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&*found)) return *bytes;
  return std::nullopt;
}

std::uint8_t Archive::format_flags() const {
  auto found = find(0, 0, kKindValue, 0);
  if (!found) return 0;
  // The format flags are the inline value of record (0, 0, 11, 0). Only its low byte is kept; a
  // record that is an item gives 0.
  if (const auto* value = std::get_if<EntryValue>(&*found)) return static_cast<std::uint8_t>(value->value & 0xFF);
  return 0;
}

}  // namespace zarv::graphics
