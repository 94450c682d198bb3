#pragma once
// The one guard between an operation and its host: the exports, the command
// and the atlas all run conversions through it, so an internal fault (a
// thrown InternalFault, std::bad_alloc) reaches every host as the same
// Panic error and never as a crash or an escaping exception.
#include <exception>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

#include "convert/convert_error.hpp"

namespace zarv::convert {

// Told of each fault the guard catches, before it becomes Panic (the fuzz
// targets report it there); nothing for hosts that only want the message.
using FaultHook = void (*)(std::exception_ptr fault) noexcept;

// Runs `operation`, which returns a codec::Result<T, ConvertError>, and
// hands back its result, or Panic when anything was thrown inside.
template <class Operation>
auto guarded(Operation&& operation, FaultHook on_fault = nullptr) noexcept -> std::invoke_result_t<Operation&&> {
  try {
    return std::forward<Operation>(operation)();
  } catch (...) {
    if (on_fault != nullptr) on_fault(std::current_exception());
    return tl::unexpected(ConvertError(Panic{}));
  }
}

}  // namespace zarv::convert
