#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "codec/record_error.hpp"
#include "codec/variant_error.hpp"

namespace zarv::graphics {

// The input ended before a structure it declares.
struct Truncated {
  std::size_t needed = 0;
  std::size_t got = 0;
};
// Neither first byte has its top bit set: not an archive signature.
struct BadSignature {
  std::uint16_t value = 0;  // bytes 0 and 1 read little-endian
};
struct UnsupportedVersion {
  std::uint16_t version = 0;
};
struct Ent1Truncated {
  std::uint32_t declared = 0;
  std::size_t available = 0;
};
struct SizeMismatch {
  std::size_t cumulative = 0;
  std::size_t file_size = 0;
};
// The index's record shape as (letter, width) pairs, when it is not the one
// fixed 8-byte shape the archive uses.
struct Ent1Layout {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> layout;
};

// Writing: an item larger than its size-table field can hold (16 bits for
// items 1 onwards, 32 bits for the index). Items are never cut to fit.
struct ItemTooLarge {
  std::size_t item = 0;
  std::size_t size = 0;
  std::size_t limit = 0;
};
// Writing: no item number is left for another item.
struct TooManyItems {
  std::size_t limit = 0;
};

// A failed graphics archive parse or write; message() is the exact one-line
// text (a record error keeps its own rendering).
class Error : public codec::VariantError<codec::RecordError, Truncated, BadSignature, UnsupportedVersion, Ent1Truncated,
                                         SizeMismatch, Ent1Layout, ItemTooLarge, TooManyItems> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::graphics
