/*
 * Tests guarded, which runs a codec call and packs its Result into a ZarvBuffer. Exceptions of any
 * kind become one fixed panic text, and error messages are copied with NUL bytes turned into
 * spaces. A success is copied at exactly its length.
 */
#include "ffi/result_buffer.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"

namespace zarv::ffi {
namespace {

// A minimal error type: guarded takes the error text from message().
struct FailingError {
  std::string text;
  std::string message() const { return text; }
};
using Result = zarv::codec::Result<codec::ByteBuffer, FailingError>;

TEST(Guard, ThrownFaultsBecomeThePanicMessage) {
  const auto throw_fault = []() -> Result { throw InternalFault("zero-width image"); };
  const auto throw_oom = []() -> Result { throw std::bad_alloc(); };
  // Even a thrown int, which does not derive from std::exception, is caught and reported the same
  // way.
  const auto throw_other = []() -> Result { throw 42; };
  for (ZarvBuffer b : {guarded(throw_fault), guarded(throw_oom), guarded(throw_other)}) {
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.len, 0u);
    ASSERT_NE(b.error, nullptr);
    EXPECT_STREQ(b.error, "panic: internal error while processing input");
    zarv_buffer_free(b);
  }
}

TEST(Guard, ErrorsKeepEveryByteWithNulShownAsSpace) {
  ZarvBuffer b = guarded([]() -> Result { return tl::unexpected(FailingError{std::string("a\0b\0", 4)}); });
  ASSERT_NE(b.error, nullptr);
  // The NUL bytes would otherwise end the C string early; turning them into spaces keeps all four
  // bytes visible.
  EXPECT_EQ(std::string(b.error), "a b ");
  zarv_buffer_free(b);
}

TEST(Guard, EmptySuccessHasNonNullDataAndNothingToFree) {
  ZarvBuffer b = guarded([]() -> Result { return codec::ByteBuffer{}; });
  EXPECT_EQ(b.error, nullptr);
  // Data is non-null even with len 0, so the error field, not data or len, tells a success apart.
  EXPECT_NE(b.data, nullptr);
  EXPECT_EQ(b.len, 0u);
  zarv_buffer_free(b);
}

TEST(Guard, SuccessIsTrimmedToItsLength) {
  ZarvBuffer b = guarded([]() -> Result {
    codec::ByteBuffer out;
    // The 4096-byte reservation must not reach the host: len is 3, and freeing must match that
    // allocation.
    out.reserve(4096);
    out.append(std::string_view("abc"));
    return out;
  });
  ASSERT_EQ(b.len, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.len), "abc");
  zarv_buffer_free(b);  // ASan would report a size mismatch or leak
}

}  // namespace
}  // namespace zarv::ffi
