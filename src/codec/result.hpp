#pragma once
// What every fallible function returns: its value, or the error value that
// says why it failed. It is tl::expected with one difference: it cannot be
// dropped. A call whose result is ignored is a failure nobody reports, so
// the compiler flags it.
//
//   codec::Result<Header, Error> read_header(std::span<const std::uint8_t> in);
//   ...
//   if (!header) return tl::unexpected(std::move(header.error()));
#include <tl/expected.hpp>
#include <utility>

namespace zarv::codec {

template <class T, class E>
class [[nodiscard]] Result : public tl::expected<T, E> {
 public:
  using Base = tl::expected<T, E>;
  using Base::Base;
  using Base::operator=;

  Result() = default;
  // What tl::expected's own combinators (and_then, map) hand back.
  Result(const Base& other) : Base(other) {}        // NOLINT: converts implicitly, like the base
  Result(Base&& other) : Base(std::move(other)) {}  // NOLINT
};

}  // namespace zarv::codec
