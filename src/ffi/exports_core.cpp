#include "ffi/result_buffer.hpp"
#include "zarv/zarv.h"

extern "C" {

ZARV_API const char* zarv_version(void) {
  static const char kVersion[] = ZARV_VERSION;
  return kVersion;
}

ZARV_API void zarv_buffer_free(ZarvBuffer buf) { zarv::ffi::release_buffer(buf); }

}  // extern "C"
