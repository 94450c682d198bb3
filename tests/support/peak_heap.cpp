/*
 * Replaces malloc and the rest of its family across the program and forwards each call to glibc's
 * internal entry points. Every block is added to a shared atomic total of usable bytes when it is
 * handed out and taken off before it is freed, and a high-water mark follows the total.
 */
#include "support/peak_heap.hpp"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// glibc's own allocator, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

void raise_peak(std::size_t now) {
  std::size_t seen = peak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads seen, and it can also fail spuriously, so the loop
  // runs until the peak is at least now.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void* counted(void* block) {
  // fetch_add returns the total before this block, so adding the block's size gives the total
  // after it. The usable size can be larger than the size requested.
  if (block != nullptr) raise_peak(in_use.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block));
  return block;
}

void uncount(void* block) {
  if (block != nullptr) in_use.fetch_sub(malloc_usable_size(block));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void free(void* block) noexcept {
  uncount(block);
  __libc_free(block);
}
void* realloc(void* block, std::size_t size) noexcept {
  // The old size is read first, because realloc may free or move the block.
  const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr) {
    if (size == 0) in_use.fetch_sub(before);  // realloc(p, 0) freed p
    return nullptr;
  }
  // When realloc succeeds, the old size is removed and the new block is counted, even when the
  // block stays in place.
  in_use.fetch_sub(before);
  return counted(moved);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
// Both aligned entry points go through memalign, so each block is counted only once.
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"

namespace zarv::test {

std::size_t heap_in_use() { return in_use.load(); }
std::size_t heap_peak() { return peak.load(); }
// The peak restarts from the bytes in use now, not from zero.
void reset_heap_peak() { peak.store(in_use.load()); }

}  // namespace zarv::test
