#pragma once
// A PNG reader or writer context that frees itself; running out of memory
// while making one is as fatal as any other allocation failure.
#include <spng.h>

#include <memory>
#include <new>

namespace zarv::graphics {

struct SpngContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

// flags: 0 to read, SPNG_CTX_ENCODER to write.
inline SpngContext make_spng_context(int flags) {
  SpngContext ctx(spng_ctx_new(flags));
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

}  // namespace zarv::graphics
