// What every differential harness shares: the fuzzer's bytes as an open
// file for the reader, and a check that stops the run on a difference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A read-only stream over the bytes (they must outlive it).
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

// Aborts, with what differed, when the fast path and its reference part.
#define SAME(fast, reference)                                                                     \
  do {                                                                                            \
    if (!((fast) == (reference))) {                                                               \
      std::fprintf(stderr, "%s:%d: %s differs from %s\n", __FILE__, __LINE__, #fast, #reference); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)
