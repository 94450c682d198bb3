#pragma once
// What every fallible function returns: its value, or the error value that
// says why it failed. It is tl::expected with one difference: it cannot be
// dropped. A call whose result is ignored is a failure nobody reports, so
// the compiler flags it.
//
//   codec::Result<Header, Error> read_header(std::span<const std::uint8_t> in);
//   ...
//   ZARV_TRY(header, read_header(in));   // returns the error, or binds *header
//   ZARV_TRY_VOID(check(header));         // returns the error, or goes on
//
// The error passed up is converted to the caller's error type, which wraps
// it (ConvertError wraps every subsystem error, a subsystem error its
// record errors).
#include <tl/expected.hpp>
#include <type_traits>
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

// A failure on its way up: converts to whichever result the enclosing
// function returns, wrapping the error in that result's error type.
template <class G>
struct PassedError {
  G error;
  template <class T, class E>
  operator Result<T, E>() && {  // NOLINT: converts implicitly at `return`
    return tl::unexpected<E>(E(std::move(error)));
  }
};

template <class R>
PassedError<typename std::decay_t<R>::error_type> pass_error(R&& failed) {
  return {std::forward<R>(failed).error()};
}

}  // namespace zarv::codec

#define ZARV_TRY_CONCAT_INNER(a, b) a##b
#define ZARV_TRY_CONCAT(a, b) ZARV_TRY_CONCAT_INNER(a, b)

// Evaluates the expression (a Result); on failure returns its error from the
// enclosing function, else binds `name` to the value (a reference into the
// result, which lives to the end of the enclosing block: nothing is copied).
#define ZARV_TRY(name, ...) ZARV_TRY_BIND(ZARV_TRY_CONCAT(zarv_try_result_, __LINE__), name, __VA_ARGS__)
#define ZARV_TRY_BIND(result, name, ...)                            \
  auto result = (__VA_ARGS__);                                      \
  if (!result) return ::zarv::codec::pass_error(std::move(result)); \
  auto& name = *result

// Evaluates the expression (a Result); on failure returns its error from the
// enclosing function. The value, if any, is not needed.
#define ZARV_TRY_VOID(...)                                        \
  do {                                                            \
    if (auto zarv_try_step = (__VA_ARGS__); !zarv_try_step) {     \
      return ::zarv::codec::pass_error(std::move(zarv_try_step)); \
    }                                                             \
  } while (false)
