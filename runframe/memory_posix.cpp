// Large allocations on POSIX hosts: anonymous mappings, marked for
// transparent huge pages where the kernel has them.
#include <sys/mman.h>

#include <cstdlib>

#include "runframe/memory.hpp"

namespace {
constexpr std::size_t kPage = std::size_t{1} << 21;  // one huge page
constexpr std::size_t kLarge = std::size_t{1} << 18;
}  // namespace

std::size_t big_size(std::size_t bytes) {
  if (bytes < kLarge) return bytes;
  return bytes > static_cast<std::size_t>(-1) - kPage ? bytes : (bytes + kPage - 1) / kPage * kPage;
}

void* big_alloc(std::size_t bytes) {
  if (bytes < kLarge) return std::malloc(bytes == 0 ? 1 : bytes);
  // A length of whole huge pages also gets an address aligned to them.
  const std::size_t length = big_size(bytes);
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(p, length, MADV_HUGEPAGE);
#endif
  return p;
}

void big_free(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kLarge) {
    std::free(p);
  } else {
    munmap(p, big_size(bytes));
  }
}
