// Large allocations on Windows: the C runtime's heap (large pages there
// need a privilege that ordinary users do not hold).
#include <cstdlib>

#include "runframe/memory.hpp"

void* big_alloc(std::size_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void big_free(void* p, std::size_t /*bytes*/) {
  std::free(p);
}

// The heap extends a block where it can, else copies it.
void* big_grow(void* p, std::size_t /*old_bytes*/, std::size_t new_bytes) {
  return std::realloc(p, new_bytes);
}

bool big_zeroed(std::size_t /*bytes*/) {
  return false;
}

void big_touch(void* /*p*/, std::size_t /*bytes*/) {}

std::size_t big_size(std::size_t bytes) {
  return bytes;
}
