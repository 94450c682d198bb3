#pragma once
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"

namespace zarv::codec {

// Plain integer field types of fixed-layout records (bool and characters are
// not field types).
template <class T>
concept FieldInt = std::integral<T> && !std::same_as<T, bool> &&
                   (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <FieldInt T>
constexpr T byteswap(T value) {
  using U = std::make_unsigned_t<T>;
  auto u = static_cast<U>(value);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(__builtin_bswap16(u));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(__builtin_bswap32(u));
  } else {
    return static_cast<T>(__builtin_bswap64(u));
  }
}

constexpr bool host_is_little() { return std::endian::native == std::endian::little; }

// Loads an integer stored in `order` at p (no bounds check: callers check).
template <FieldInt T>
T load(const std::uint8_t* p, ByteOrder order) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  const bool stored_little = order == ByteOrder::Little;
  return stored_little == host_is_little() ? v : byteswap(v);
}

// Stores an integer in `order` at p (no bounds check: callers check).
template <FieldInt T>
void store(std::uint8_t* p, T value, ByteOrder order) {
  const bool stored_little = order == ByteOrder::Little;
  T v = stored_little == host_is_little() ? value : byteswap(value);
  std::memcpy(p, &v, sizeof(T));
}

// A read that does not fit: `size` bytes at `offset` of an input of
// `length` bytes. Each format turns it into its own error, worded as its
// users know it.
struct OutOfBounds {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::size_t length = 0;
};

// Whether bytes[offset, offset + size) lies within `length` bytes, written
// so that the check itself cannot overflow.
inline bool fits(std::size_t length, std::size_t offset, std::size_t size) {
  return offset <= length && size <= length - offset;
}

// N bytes known to be present: the cursor hands these out only after its
// check, and the offsets of their fields are checked at compile time, so a
// fixed layout is read with no check per field and no way to read past it.
template <std::size_t N>
class FixedBytes {
 public:
  template <FieldInt T, std::size_t Offset>
  T load(ByteOrder order) const {
    static_assert(Offset + sizeof(T) <= N, "field outside the fixed layout");
    return codec::load<T>(p_ + Offset, order);
  }
  template <std::size_t Offset>
  std::uint8_t byte() const {
    static_assert(Offset < N, "byte outside the fixed layout");
    return p_[Offset];
  }
  std::span<const std::uint8_t, N> bytes() const { return std::span<const std::uint8_t, N>(p_, N); }

 private:
  template <std::size_t>
  friend class FixedTable;
  friend class ByteCursor;
  explicit FixedBytes(const std::uint8_t* p) : p_(p) {}
  const std::uint8_t* p_;
};

// `count` consecutive N-byte entries known to be present, walked in order.
template <std::size_t N>
class FixedTable {
 public:
  class Iterator {
   public:
    FixedBytes<N> operator*() const { return FixedBytes<N>(p_); }
    Iterator& operator++() {
      p_ += N;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    friend class FixedTable;
    explicit Iterator(const std::uint8_t* p) : p_(p) {}
    const std::uint8_t* p_;
  };

  std::size_t size() const { return count_; }
  // Entry i, for i below size() (a binary search's probe).
  FixedBytes<N> operator[](std::size_t i) const { return FixedBytes<N>(p_ + N * i); }
  Iterator begin() const { return Iterator(p_); }
  Iterator end() const { return Iterator(p_ + N * count_); }

 private:
  friend class ByteCursor;
  FixedTable(const std::uint8_t* p, std::size_t count) : p_(p), count_(count) {}
  const std::uint8_t* p_;
  std::size_t count_;
};

// A read position over a borrowed byte slice. Every read checks the bounds
// first and fails with OutOfBounds as a value, never reading past the
// slice. Sequential reads start at the position and advance it only on
// success; the `_at` reads and `range` take an offset into the slice and
// leave the position alone. Offsets are those of the slice the cursor was
// made over, so a sub-cursor reports offsets of its own range.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t position = 0)
      : bytes_(bytes), pos_(position <= bytes.size() ? position : bytes.size()) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const std::uint8_t* here() const { return bytes_.data() + pos_; }
  void skip_unchecked(std::size_t n) { pos_ += n; }

  // The integer stored in `order` at the position.
  template <FieldInt T>
  codec::Result<T, OutOfBounds> read(ByteOrder order) {
    if (remaining() < sizeof(T)) return tl::unexpected(miss(pos_, sizeof(T)));
    T v = load<T>(here(), order);
    pos_ += sizeof(T);
    return v;
  }

  // The integer stored in `order` at `offset`.
  template <FieldInt T>
  codec::Result<T, OutOfBounds> read_at(std::size_t offset, ByteOrder order) const {
    if (!fits(bytes_.size(), offset, sizeof(T))) return tl::unexpected(miss(offset, sizeof(T)));
    return load<T>(bytes_.data() + offset, order);
  }

  // The view bytes[offset, offset + size).
  codec::Result<std::span<const std::uint8_t>, OutOfBounds> range(std::size_t offset, std::size_t size) const {
    if (!fits(bytes_.size(), offset, size)) return tl::unexpected(miss(offset, size));
    return bytes_.subspan(offset, size);
  }

  // The next `size` bytes as a view.
  codec::Result<std::span<const std::uint8_t>, OutOfBounds> take(std::size_t size) {
    auto view = range(pos_, size);
    if (view) pos_ += size;
    return view;
  }

  // A cursor over bytes[offset, offset + size), at its start.
  codec::Result<ByteCursor, OutOfBounds> sub(std::size_t offset, std::size_t size) const {
    return range(offset, size).map([](std::span<const std::uint8_t> view) { return ByteCursor(view); });
  }

  // True when the bytes at `offset` are present and equal `expected` (a
  // magic number, a signature).
  bool matches_at(std::size_t offset, std::span<const std::uint8_t> expected) const {
    return fits(bytes_.size(), offset, expected.size()) &&
           std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  bool matches_at(std::size_t offset, std::string_view expected) const {
    return matches_at(offset, {reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()});
  }

  // The N bytes at `offset` as a fixed layout.
  template <std::size_t N>
  codec::Result<FixedBytes<N>, OutOfBounds> fixed_at(std::size_t offset) const {
    if (!fits(bytes_.size(), offset, N)) return tl::unexpected(miss(offset, N));
    return FixedBytes<N>(bytes_.data() + offset);
  }

  // `count` entries of N bytes at `offset`. The check divides instead of
  // multiplying, so a count read from a file cannot wrap it.
  template <std::size_t N>
  codec::Result<FixedTable<N>, OutOfBounds> table_at(std::size_t offset, std::size_t count) const {
    static_assert(N > 0);
    if (offset > bytes_.size() || count > (bytes_.size() - offset) / N)
      return tl::unexpected(miss(offset, count > SIZE_MAX / N ? SIZE_MAX : N * count));
    return FixedTable<N>(bytes_.data() + offset, count);
  }

 private:
  OutOfBounds miss(std::size_t offset, std::size_t size) const { return {offset, size, bytes_.size()}; }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
};

}  // namespace zarv::codec
