// What every differential harness shares: the fuzzer's bytes as an open
// file for the reader, and a check that stops the run on a difference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A file holding the bytes, open at its start. A real file, not a memory
// stream: the reader reads its descriptor.
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::rewind(file);
  return file;
}

// Says once, on standard error, that a fast path this processor lacks is
// not checked; true when it is there.
inline bool path_here(bool available, const char* path) {
  static const char* said = nullptr;  // one path a harness: the first it lacks
  if (!available && said == nullptr) {
    std::fprintf(stderr, "note: this processor has no %s: it is not checked here\n", path);
    said = path;
  }
  return available;
}

// Aborts, with what differed, when the fast path and its reference part.
#define SAME(fast, reference)                                                                     \
  do {                                                                                            \
    if (!((fast) == (reference))) {                                                               \
      std::fprintf(stderr, "%s:%d: %s differs from %s\n", __FILE__, __LINE__, #fast, #reference); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)
