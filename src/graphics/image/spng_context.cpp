#include "graphics/image/spng_context.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zarv::graphics {
namespace {

// Each block starts with its capacity, padded so that what follows keeps
// malloc's alignment.
constexpr std::size_t kBlockHeaderSize = alignof(std::max_align_t);
static_assert(kBlockHeaderSize >= sizeof(std::size_t));

// Blocks larger than this go back to the system at once: the cache is for
// the compressor's state and row buffers, not for whole images.
constexpr std::size_t kLargestKept = std::size_t{1} << 20;
// At most this much is kept per thread: more than one context's blocks.
constexpr std::size_t kMostKept = std::size_t{2} << 20;
constexpr std::size_t kMostBlocks = 16;

std::size_t& capacity_of(void* raw) { return *static_cast<std::size_t*>(raw); }
void* user_of(void* raw) { return static_cast<std::byte*>(raw) + kBlockHeaderSize; }
void* raw_of(void* user) { return static_cast<std::byte*>(user) - kBlockHeaderSize; }

// The free blocks of one thread.
class BlockCache {
 public:
  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() {
    for (std::size_t i = 0; i < count_; ++i) std::free(blocks_[i]);
  }

  // A block of at least `size` bytes: the smallest kept one that fits and
  // is not more than twice as large, or a new one. Null when none can be had.
  void* take(std::size_t size) {
    std::size_t best = count_;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t capacity = capacity_of(blocks_[i]);
      if (capacity >= size && capacity / 2 <= size && (best == count_ || capacity < capacity_of(blocks_[best])))
        best = i;
    }
    if (best != count_) {
      void* raw = blocks_[best];
      kept_bytes_ -= capacity_of(raw);
      blocks_[best] = blocks_[--count_];
      return user_of(raw);
    }
    if (size > std::numeric_limits<std::size_t>::max() - kBlockHeaderSize) return nullptr;
    void* raw = std::malloc(kBlockHeaderSize + size);
    if (raw == nullptr) return nullptr;
    capacity_of(raw) = size;
    return user_of(raw);
  }

  // Keeps the block for the next context when there is room, else frees it.
  void give(void* user) {
    if (user == nullptr) return;
    void* raw = raw_of(user);
    const std::size_t capacity = capacity_of(raw);
    if (capacity > kLargestKept || kept_bytes_ + capacity > kMostKept || count_ == kMostBlocks) {
      std::free(raw);
      return;
    }
    blocks_[count_++] = raw;
    kept_bytes_ += capacity;
  }

 private:
  std::array<void*, kMostBlocks> blocks_{};
  std::size_t count_ = 0;
  std::size_t kept_bytes_ = 0;
};

thread_local BlockCache thread_blocks;

void* cached_malloc(std::size_t size) { return thread_blocks.take(size); }

void* cached_calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
  void* block = thread_blocks.take(count * size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}

void* cached_realloc(void* user, std::size_t size) {
  if (user == nullptr) return thread_blocks.take(size);
  const std::size_t capacity = capacity_of(raw_of(user));
  if (capacity >= size) return user;
  void* grown = thread_blocks.take(size);
  if (grown == nullptr) return nullptr;  // the old block stays the caller's
  std::memcpy(grown, user, capacity);
  thread_blocks.give(user);
  return grown;
}

void cached_free(void* user) { thread_blocks.give(user); }

spng_alloc cached_allocator{cached_malloc, cached_realloc, cached_calloc, cached_free};

}  // namespace

SpngContext make_spng_context(int flags) {
  SpngContext ctx(spng_ctx_new2(&cached_allocator, flags));
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

}  // namespace zarv::graphics
