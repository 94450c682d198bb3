#pragma once
// A graphics archive being edited: read once, any number of items replaced
// or appended, written once with the header and item table recomputed.
// Items that were not replaced stay views of the bytes read, so the cost of
// an edit is that of the items it changes; item 0, the index, is kept as
// the bytes it was read as (including any bytes after its last entry), so an
// archive read and written unchanged is the same file.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "graphics/archive.hpp"
#include "graphics/error.hpp"

namespace zarv::graphics {

class EditableArchive final : public ItemSource {
 public:
  // Parses the archive as Archive::parse does (same errors). The archive
  // borrows `bytes`, which must outlive it.
  static codec::Result<EditableArchive, Error> read(std::span<const std::uint8_t> bytes);

  // The archive as it was read: its index, palettes and underlay table,
  // and its items before any edit.
  const Archive& original() const { return original_; }
  codec::ByteOrder byte_order() const { return original_.byte_order(); }
  std::uint16_t signature() const { return original_.signature(); }
  std::size_t item_count() const override { return original_.entry_count() + appended_.size(); }
  // Item k's bytes as they are now (k below item_count()). A view stays
  // valid as long as the archive, even after the item is replaced again.
  std::span<const std::uint8_t> item(std::size_t k) const override;
  // Whether item k holds other bytes than it was read with.
  bool replaced(std::size_t k) const { return replaced_.count(k) != 0; }
  std::size_t replaced_count() const { return replaced_.size(); }

  // Replaces item k (k below item_count()). ItemTooLarge, and nothing
  // changes, when its size field cannot hold the bytes (65,535 bytes; 4 GiB
  // - 1 for the index); nothing is cut.
  codec::Result<void, Error> replace_item(std::size_t k, codec::ByteBuffer bytes);
  // The refusal replace_item gives bytes of `size` for item k, if any.
  static std::optional<Error> size_refusal(std::size_t k, std::size_t size);
  // Adds an item at the end and returns its number; TooManyItems when the
  // 16-bit entry count is full, ItemTooLarge as for replace_item.
  codec::Result<std::uint16_t, Error> append_item(codec::ByteBuffer bytes);

  // The archive file: signature, entry count, item sizes, items. Every
  // size was checked as its item came in, so this cannot fail.
  codec::ByteBuffer to_bytes() const;

 private:
  explicit EditableArchive(Archive original) : original_(std::move(original)) {}
  std::span<const std::uint8_t> keep(codec::ByteBuffer bytes);

  Archive original_;
  // Every buffer handed in, superseded ones too, so that views stay valid.
  // A deque never moves what it holds.
  std::deque<codec::ByteBuffer> storage_;
  std::unordered_map<std::size_t, std::span<const std::uint8_t>> replaced_;
  std::vector<std::span<const std::uint8_t>> appended_;
};

}  // namespace zarv::graphics
