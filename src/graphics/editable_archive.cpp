#include "graphics/editable_archive.hpp"

#include <limits>

#include "codec/byte_cursor.hpp"
#include "codec/narrow.hpp"
#include "codec/result.hpp"
#include "graphics/archive.hpp"

namespace zarv::graphics {
namespace {

// The size table holds 32 bits for item 0 and 16 bits for every other item.
constexpr std::size_t size_limit(std::size_t item) {
  return item == 0 ? std::numeric_limits<std::uint32_t>::max() : std::numeric_limits<std::uint16_t>::max();
}

}  // namespace

codec::Result<EditableArchive, Error> EditableArchive::read(std::span<const std::uint8_t> bytes) {
  ZARV_TRY(archive, Archive::parse(bytes));
  EditableArchive out;
  out.byte_order_ = archive.byte_order();
  out.signature_ = archive.signature();
  out.items_.reserve(archive.entry_count());
  for (std::size_t k = 0; k < archive.entry_count(); ++k) out.items_.emplace_back(archive.item(k));
  return out;
}

codec::Result<std::uint16_t, Error> EditableArchive::append_item(codec::ByteBuffer bytes) {
  constexpr std::size_t kMaxItems = std::numeric_limits<std::uint16_t>::max();
  if (items_.size() >= kMaxItems) return tl::unexpected(Error(TooManyItems{kMaxItems}));
  items_.push_back(std::move(bytes));
  return codec::narrow<std::uint16_t>(items_.size() - 1, "item number");
}

codec::Result<codec::ByteBuffer, Error> EditableArchive::to_bytes() const {
  std::size_t total = 2 * items_.size() + 6;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    if (items_[k].size() > size_limit(k))
      return tl::unexpected(Error(ItemTooLarge{k, items_[k].size(), size_limit(k)}));
    total += items_[k].size();
  }
  codec::ByteBuffer out;
  out.reserve(total);
  std::uint8_t* header = out.prepare(2 * items_.size() + 6);
  codec::store<std::uint16_t>(header, signature_, byte_order_);
  codec::store<std::uint16_t>(header + 2, codec::narrow<std::uint16_t>(items_.size(), "entry count"), byte_order_);
  codec::store<std::uint32_t>(header + 4, codec::narrow<std::uint32_t>(items_[0].size(), "index size"), byte_order_);
  for (std::size_t k = 1; k < items_.size(); ++k) {
    codec::store<std::uint16_t>(header + 6 + 2 * k, codec::narrow<std::uint16_t>(items_[k].size(), "item size"),
                                byte_order_);
  }
  out.commit(2 * items_.size() + 6);
  for (const auto& item : items_) out.append(item.bytes());
  return out;
}

}  // namespace zarv::graphics
