#pragma once
// A graphics archive that owns its items, for editing: read one, replace or
// append items, and write it back with the header and item table
// recomputed. Item 0, the index, is kept as the bytes it was read as
// (including any bytes after its last entry), so an archive read and
// written unchanged is the same file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "graphics/error.hpp"

namespace zarv::graphics {

class EditableArchive {
 public:
  // Parses the archive as Archive::parse does (same errors) and copies its
  // items.
  static codec::Result<EditableArchive, Error> read(std::span<const std::uint8_t> bytes);

  codec::ByteOrder byte_order() const { return byte_order_; }
  std::uint16_t signature() const { return signature_; }
  std::size_t item_count() const { return items_.size(); }
  // Item k's bytes (k below item_count()).
  std::span<const std::uint8_t> item(std::size_t k) const { return items_.at(k).bytes(); }

  // Replaces item k (k below item_count()). Sizes are checked when written.
  void replace_item(std::size_t k, codec::ByteBuffer bytes) { items_.at(k) = std::move(bytes); }
  // Adds an item at the end and returns its number; TooManyItems when the
  // 16-bit entry count is full.
  codec::Result<std::uint16_t, Error> append_item(codec::ByteBuffer bytes);

  // The archive file: signature, entry count, item sizes, items. Fails
  // with ItemTooLarge naming the first item whose size its table field
  // cannot hold (65,535 bytes; 4 GiB - 1 for the index); nothing is cut.
  codec::Result<codec::ByteBuffer, Error> to_bytes() const;

 private:
  codec::ByteOrder byte_order_ = codec::ByteOrder::Little;
  std::uint16_t signature_ = 0;
  std::vector<codec::ByteBuffer> items_;
};

}  // namespace zarv::graphics
