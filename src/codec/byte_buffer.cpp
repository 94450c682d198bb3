#include "codec/byte_buffer.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zarv::codec {

namespace {

// Blocks this large are made of huge pages when the process asks for them.
// Only whole aligned huge pages inside a block are advised, so no other
// allocation shares the advice; the advice is a hint, and its failure
// changes nothing.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kAdvisedBlockMin = 2 * kHugePage;

std::atomic<bool> huge_pages_wanted{false};

void advise_huge_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::uintptr_t last = (start + size) & ~std::uintptr_t{kHugePage - 1};
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

ByteBuffer::ByteBuffer(std::size_t zero_filled_size) { resize(zero_filled_size); }

ByteBuffer::ByteBuffer(std::span<const std::uint8_t> bytes) {
  reserve(bytes.size());
  append(bytes);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) { append(other.bytes()); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) {
    clear();
    append(other.bytes());
  }
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::resize(std::size_t n) {
  if (n > size_) {
    reserve(n);
    std::memset(data_ + size_, 0, n - size_);
  }
  size_ = n;
}

void ByteBuffer::append_fill(std::size_t n, std::uint8_t b) {
  std::memset(prepare(n), b, n);
  size_ += n;
}

void ByteBuffer::grow_for(std::size_t extra) {
  if (extra > std::numeric_limits<std::size_t>::max() - size_) throw std::bad_alloc();
  std::size_t needed = size_ + extra;
  // A buffer's first block is the size its writer asked for.
  if (capacity_ == 0) return reserve_to(std::max(needed, std::size_t{64}));
  std::size_t doubled = capacity_ > std::numeric_limits<std::size_t>::max() / 2 ? needed : capacity_ * 2;
  grow_to(std::max({needed, doubled, std::size_t{64}}));
}

void ByteBuffer::use_huge_pages(bool on) { huge_pages_wanted.store(on, std::memory_order_relaxed); }

void ByteBuffer::grow_to(std::size_t capacity) {
  void* p = std::realloc(data_, capacity);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = capacity;
}

void ByteBuffer::reserve_to(std::size_t capacity) {
  // Only a buffer's first block is made of huge pages: the size asked for
  // first is the size the writer expects. The advice splits the block's
  // mapping, so that realloc can no longer remap it and would hold old and
  // new at once; a block already in use is left to realloc.
  if (capacity_ == 0 && capacity >= kAdvisedBlockMin && huge_pages_wanted.load(std::memory_order_relaxed)) {
    allocate_in_huge_pages(capacity);
  } else {
    grow_to(capacity);
  }
}

void ByteBuffer::allocate_in_huge_pages(std::size_t capacity) {
  // The block is made of whole huge pages and advised before anything is
  // written to it. free() takes it back as any other block.
  if (capacity > std::numeric_limits<std::size_t>::max() - kHugePage) throw std::bad_alloc();
  capacity = (capacity + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, capacity);
  if (p == nullptr) throw std::bad_alloc();
  advise_huge_pages(p, capacity);
  std::free(data_);  // a first block has nothing before it; null by then
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = capacity;
}

void ByteBuffer::shrink_to_fit() {
  if (capacity_ == size_ && data_ != nullptr) return;
  // realloc(p, 0) may free; keep one byte so an empty result still has a
  // block of its own.
  std::size_t keep = size_ == 0 ? 1 : size_;
  void* p = std::realloc(data_, keep);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = keep;
}

std::uint8_t* ByteBuffer::release() {
  size_ = 0;
  capacity_ = 0;
  return std::exchange(data_, nullptr);
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace zarv::codec
