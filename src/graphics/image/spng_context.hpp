#pragma once
// A PNG reader or writer context that frees itself; running out of memory
// while making one is as fatal as any other allocation failure.
//
// A context's memory (above all the compressor's state: a few blocks of
// 64 KiB that it builds for every image) comes from a small cache of blocks
// kept per thread, so that taking many small images out of an archive does
// not return those blocks to the system and fault them in again for each
// image. The cache holds at most a few of the blocks one context uses.
#include <spng.h>

#include <memory>
#include <new>

namespace zarv::graphics {

struct SpngContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

// flags: 0 to read, SPNG_CTX_ENCODER to write.
SpngContext make_spng_context(int flags);

}  // namespace zarv::graphics
