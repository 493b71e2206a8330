// Large allocations on POSIX hosts: anonymous mappings, marked for
// transparent huge pages where the kernel has them.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runframe/memory.hpp"

namespace {
constexpr std::size_t kPage = std::size_t{1} << 21;  // one huge page
constexpr std::size_t kSmallPage = 4096;
constexpr std::size_t kLarge = std::size_t{1} << 18;

// `value` rounded up to a multiple of `unit` (the caller keeps it from
// overflowing).
std::uintptr_t round_up(std::uintptr_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

void mark_huge(void* p, std::size_t length) {
#ifdef MADV_HUGEPAGE
  madvise(p, length, MADV_HUGEPAGE);
#else
  (void)p;
  (void)length;
#endif
}

// A mapping of `length` bytes (`protection`) at an address aligned to a
// huge page, so that each whole huge page of it can be one (the kernel
// gives the part past the last whole one small pages), or nullptr: one
// huge page more mapped, then its ends let go.
void* map_aligned(std::size_t length, int protection) {
  if (length > static_cast<std::size_t>(-1) - kPage) return nullptr;
  void* place = mmap(nullptr, length + kPage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (place == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(place);
  const std::uintptr_t aligned = round_up(start, kPage);
  // The ends of the place that the aligned part does not take.
  if (aligned > start) munmap(place, aligned - start);
  if (const std::size_t after = start + kPage - aligned; after > 0) {
    munmap(reinterpret_cast<void*>(aligned + length), after);
  }
  return reinterpret_cast<void*>(aligned);
}

// Moves the pages of a mapping of old_length bytes into one of
// new_length (more), or gives nullptr: first in place, else to an
// address aligned to a huge page (pages that are huge stay so only
// there).
void* move_pages(void* p, std::size_t old_length, std::size_t new_length) {
#ifdef MREMAP_MAYMOVE
  if (mremap(p, old_length, new_length, 0) != MAP_FAILED) return p;
  void* place = map_aligned(new_length, PROT_NONE);
  if (place == nullptr) return nullptr;
  void* moved = mremap(p, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, place);
  if (moved == MAP_FAILED) {
    munmap(place, new_length);
    return nullptr;
  }
  return moved;
#else
  (void)p;
  (void)old_length;
  (void)new_length;
  return nullptr;
#endif
}
}  // namespace

std::size_t big_size(std::size_t bytes) {
  if (bytes < kLarge) return bytes;
  return bytes > static_cast<std::size_t>(-1) - kSmallPage ? bytes : round_up(bytes, kSmallPage);
}

bool big_zeroed(std::size_t bytes) {
  return bytes >= kLarge;
}

void big_touch(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // The whole pages within the bytes (madvise takes page-aligned ranges).
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = round_up(start, kSmallPage);
  const std::uintptr_t end = (start + bytes) / kSmallPage * kSmallPage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

void* big_alloc(std::size_t bytes) {
  if (bytes < kLarge) return std::malloc(bytes == 0 ? 1 : bytes);
  const std::size_t length = big_size(bytes);
  void* p = map_aligned(length, PROT_READ | PROT_WRITE);
  if (p == nullptr) return nullptr;
  mark_huge(p, length);
  return p;
}

void* big_grow(void* p, std::size_t old_bytes, std::size_t new_bytes) {
  if (old_bytes >= kLarge) {
    const std::size_t old_length = big_size(old_bytes);
    const std::size_t new_length = big_size(new_bytes);
    if (new_length == old_length) return p;
    if (void* moved = move_pages(p, old_length, new_length)) {
      mark_huge(moved, new_length);
      return moved;
    }
  }
  // Small memory, or pages that cannot move: copied.
  void* q = big_alloc(new_bytes);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, old_bytes);
  big_free(p, old_bytes);
  return q;
}

void big_free(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kLarge) {
    std::free(p);
  } else {
    munmap(p, big_size(bytes));
  }
}
