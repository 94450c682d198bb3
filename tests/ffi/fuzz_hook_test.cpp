// The guard as the fuzz targets build it: fuzz_support.hpp defines the
// guard's fuzzing hook, so a fault reaching the guard aborts with its text
// (the fuzzer's crash report) instead of becoming the panic message. A
// binary of its own, since the hook changes the guard for the whole program.
#include <gtest/gtest.h>

#include <new>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "ffi/result_buffer.hpp"
#include "fuzz_support.hpp"

namespace zarv::ffi {
namespace {

struct NoError {
  std::string message() const { return {}; }
};
using Result = zarv::codec::Result<codec::ByteBuffer, NoError>;

TEST(FuzzHook, AFaultReachingTheGuardAborts) {
  EXPECT_DEATH(guarded([]() -> Result { throw InternalFault("MIDI track count does not fit its field"); }),
               "internal fault reached the export's guard: MIDI track count does not fit its field");
  EXPECT_DEATH(guarded([]() -> Result { throw std::bad_alloc(); }), "internal fault reached the export's guard");
}

TEST(FuzzHook, TheIntendedPanicStillAnswers) {
  // An empty image is sent to the guard on purpose: PNG cannot hold it.
  ZarvBuffer b = guarded([]() -> Result { throw InternalFault("PNG cannot hold an empty image"); });
  ASSERT_NE(b.error, nullptr);
  EXPECT_STREQ(b.error, "panic: internal error while processing input");
  zarv_buffer_free(b);
}

}  // namespace
}  // namespace zarv::ffi
