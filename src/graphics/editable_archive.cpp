/*
 * Wraps a parsed Archive so items can be replaced or appended and the file rebuilt. Reads go
 * through item(), which checks appended items first, then replacements, then the original. Each
 * new buffer is stored in storage_, and only a view of it is recorded, so earlier views stay
 * alive. Size limits are checked as an item comes in, so to_bytes only sums sizes, writes the
 * header and copies the items in order.
 */
#include "graphics/editable_archive.hpp"

#include <limits>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "codec/narrow.hpp"
#include "codec/result.hpp"

namespace zarv::graphics {
namespace {

// The size table holds 32 bits for item 0 and 16 bits for every other item.
constexpr std::size_t size_limit(std::size_t item) {
  // Item 0 may hold up to 4,294,967,295 bytes; every other item up to 65,535.
  return item == 0 ? std::numeric_limits<std::uint32_t>::max() : std::numeric_limits<std::uint16_t>::max();
}

}  // namespace

std::optional<Error> EditableArchive::size_refusal(std::size_t k, std::size_t size) {
  if (size <= size_limit(k)) return std::nullopt;
  return Error(ItemTooLarge{k, size, size_limit(k)});
}

codec::Result<EditableArchive, Error> EditableArchive::read(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(archive, Archive::parse(bytes));
  return EditableArchive(std::move(archive));
}

std::span<const std::uint8_t> EditableArchive::item(std::size_t k) const {
  const std::size_t read = original_.entry_count();
  // Numbers from the original entry count upward index appended_; at() throws for a number past
  // its end.
  if (k >= read) return appended_.at(k - read);
  if (!replaced_.empty()) {
    if (const auto found = replaced_.find(k); found != replaced_.end()) return found->second;
  }
  return original_.item(k);
}

std::span<const std::uint8_t> EditableArchive::keep(codec::ByteBuffer bytes) {
  return storage_.emplace_back(std::move(bytes)).bytes();
}

codec::Result<void, Error> EditableArchive::replace_item(std::size_t k, codec::ByteBuffer bytes) {
  if (k >= item_count()) throw InternalFault("an item beyond the archive's end replaced");
  // Checked before keep, so a refused item leaves storage_, replaced_ and appended_ untouched.
  if (auto refused = size_refusal(k, bytes.size())) return tl::unexpected(std::move(*refused));
  const auto view = keep(std::move(bytes));
  // An appended item is overwritten in its slot of appended_, so replaced() stays false for it.
  if (k >= original_.entry_count()) {
    appended_[k - original_.entry_count()] = view;
  } else {
    replaced_[k] = view;
  }
  return {};
}

codec::Result<std::uint16_t, Error> EditableArchive::append_item(codec::ByteBuffer bytes) {
  constexpr std::size_t kMaxItems = std::numeric_limits<std::uint16_t>::max();
  if (item_count() >= kMaxItems) return tl::unexpected(Error(TooManyItems{kMaxItems}));
  // item_count() is still the new item's number here, so an item appended to an empty archive gets
  // the index's 32-bit limit.
  if (auto refused = size_refusal(item_count(), bytes.size())) return tl::unexpected(std::move(*refused));
  appended_.push_back(keep(std::move(bytes)));
  // The number of the item just pushed: with 10 items before the call, it returns 10.
  return codec::narrow<std::uint16_t>(item_count() - 1, "item number");
}

codec::ByteBuffer EditableArchive::to_bytes() const {
  const std::size_t count = item_count();
  // Two bytes each for the signature and the count, four for item 0's size, and two for each other
  // item. With 3 items the header is 12 bytes, with item 1's size at offset 8 and item 2's at
  // offset 10.
  const std::size_t header_size = 2 * count + 6;
  std::size_t total = header_size;
  for (std::size_t k = 0; k < count; ++k) total += item(k).size();
  codec::ByteBuffer out;
  out.reserve(total);
  std::uint8_t* header = out.prepare(header_size);
  const codec::ByteOrder order = byte_order();
  codec::store<std::uint16_t>(header, signature(), order);
  codec::store<std::uint16_t>(header + 2, codec::narrow<std::uint16_t>(count, "entry count"), order);
  codec::store<std::uint32_t>(header + 4, codec::narrow<std::uint32_t>(item(0).size(), "index size"), order);
  for (std::size_t k = 1; k < count; ++k) {
    codec::store<std::uint16_t>(header + 6 + 2 * k, codec::narrow<std::uint16_t>(item(k).size(), "item size"), order);
  }
  out.commit(header_size);
  for (std::size_t k = 0; k < count; ++k) out.append(item(k));
  return out;
}

}  // namespace zarv::graphics
