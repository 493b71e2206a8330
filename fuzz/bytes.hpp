// What every differential harness shares: the fuzzer's bytes as an open
// file or a pipe for the reader, and a check that stops the run on a difference.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A file holding the bytes, open at its start. A real file, not a memory
// stream: the reader reads its descriptor.
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::rewind(file);
  return file;
}

// The read end of a pipe that holds the bytes (at most 64 KiB, a pipe's
// room) and whose write end is closed: data that goes by once.
inline std::FILE* pipe_of_bytes(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  if (size > 65536 || pipe(ends) != 0) std::abort();
  if (size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  if (close(ends[1]) != 0) std::abort();
  std::FILE* file = fdopen(ends[0], "rb");
  if (file == nullptr) std::abort();
  return file;
}

// Says once, on standard error, that a path above this run's level (the
// processor's, or PUZZLESUITE_CPU's) is not checked; true when it is.
inline bool path_here(bool available, std::string_view path) {
  static bool said = false;  // one path a harness: the first it lacks
  if (!available && !said) {
    std::fprintf(stderr, "note: %.*s is above this run's level: it is not checked here\n",
                 static_cast<int>(path.size()), path.data());
    said = true;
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
