#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "convert/guard.hpp"
#include "zarv/zarv.h"

namespace zarv::ffi {

// A null pointer is an empty input, whatever the length says.
inline std::span<const std::uint8_t> input_view(const std::uint8_t* data, std::size_t len) {
  if (data == nullptr) return {};
  return {data, len};
}

// A success buffer: the output shrunk to its length and handed over as is.
ZarvBuffer ok_buffer(codec::ByteBuffer&& output);
// An error buffer holding a NUL-terminated copy of the message, each NUL
// byte inside it shown as a space so nothing of the message is lost.
ZarvBuffer error_buffer(std::string_view message) noexcept;
// Releases a buffer built by the two functions above.
void release_buffer(ZarvBuffer buf) noexcept;

// Defined only by the fuzz targets (fuzz/fuzz_support.hpp): there a fault
// that reaches the guard is a finding, and the hook aborts with its text so
// the fuzzer reports it and keeps the input. Everywhere else the symbol
// stays unresolved and the guard answers with the panic message.
[[gnu::weak]] void on_panic_while_fuzzing(const char* what);

// Hands a caught fault to the fuzzing hook when there is one.
void report_panic_while_fuzzing(std::exception_ptr fault) noexcept;

// Runs one operation under the library's guard and turns its result into
// a buffer. Anything thrown inside (an internal fault, std::bad_alloc),
// making the buffer included, becomes the panic message: nothing ever
// unwinds into the host.
template <class Operation>
ZarvBuffer guarded(Operation&& operation) noexcept {
  auto buffer = convert::guarded(
      [&]() -> codec::Result<ZarvBuffer, convert::ConvertError> {
        auto result = std::forward<Operation>(operation)();
        if (!result) return error_buffer(result.error().message());
        return ok_buffer(std::move(*result));
      },
      report_panic_while_fuzzing);
  // The guard's only error is the fault it caught.
  return buffer ? *buffer : error_buffer(convert::kPanicMessage);
}

}  // namespace zarv::ffi
