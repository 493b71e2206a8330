// What the first reading of bytes that read() has just copied costs on
// this host: FILE read through one buffer of BUFFER bytes (the reader's
// 128 KiB by default) with nothing done to the bytes, then again with
// each byte compared once as it arrives, then the same compares over one
// buffer already in the caches, as many bytes as the file; each the best
// of `rounds`, in milliseconds. The second less the first is what the
// first pass over a file's bytes costs (kelvaris's token end, wc -l's
// line count); less the third, what it costs beyond its work, for the
// bytes coming fresh from the copy. Last, the file mapped and compared
// 2 MiB at a time, each piece's pages given back once passed: what the
// first pass costs with no copy, the bytes read from memory where they
// lie. Usage: first_reading FILE [BUFFER]
// [rounds]
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Whether any of the `n` bytes at `p` (but the last n % 8) is a line end: each
// byte compared once, eight at a time (the compiler's vectors take the
// loop further), as fast as the caches let a pass go.
bool has_line_end(const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::uint64_t found = 0;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    w ^= kOnes * '\n';
    found |= (w - kOnes) & ~w & (kOnes << 7);
  }
  return found != 0;
}

// Milliseconds to read `path` through `buffer`, looking for line ends if asked;
// -1 where the file cannot be read.
double read_through(const char* path, std::vector<unsigned char>& buffer, bool count,
                    std::size_t& seen) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  ssize_t got = 0;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    if (count) seen += has_line_end(buffer.data(), static_cast<std::size_t>(got));
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (::close(fd) != 0 || got < 0) return -1;
  return ms;
}

// Milliseconds to map `path` and compare its bytes as read_through()
// does, `window` bytes at a time, giving back each window once passed;
// -1 where the file cannot be mapped.
double mapped_through(const char* path, std::size_t size, std::size_t window, std::size_t& seen) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  void* place = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (place == MAP_FAILED) {
    ::close(fd);
    return -1;
  }
  auto* map = static_cast<unsigned char*>(place);
  for (std::size_t done = 0; done < size; done += window) {
    const std::size_t n = std::min(window, size - done);
    seen += has_line_end(map + done, n);
    if (::munmap(map + done, n) != 0) return -1;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (::close(fd) != 0) return -1;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::size_t{128} << 10;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
  if (argc < 2 || size < 64 || rounds < 1) {
    std::fprintf(stderr, "usage: first_reading FILE [BUFFER (at least 64)] [rounds]\n");
    return 2;
  }
  std::vector<unsigned char> buffer(size, 'x');
  std::size_t seen = 0;
  double read_only = 1e30;
  double read_and_compare = 1e30;
  double cached = 1e30;
  double mapped = 1e30;
  std::size_t file_bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    const double a = read_through(argv[1], buffer, false, seen);
    const double b = read_through(argv[1], buffer, true, seen);
    if (a < 0 || b < 0) {
      std::perror(argv[1]);
      return 1;
    }
    read_only = std::min(read_only, a);
    read_and_compare = std::min(read_and_compare, b);
    if (file_bytes == 0) {
      const int fd = ::open(argv[1], O_RDONLY);
      const off_t end = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
      if (fd < 0 || end < 0 || ::close(fd) != 0) {
        std::perror(argv[1]);
        return 1;
      }
      file_bytes = static_cast<std::size_t>(end);
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < file_bytes; done += size) {
      seen += has_line_end(buffer.data(), std::min(size, file_bytes - done));
      asm volatile("" : : "r"(buffer.data()) : "memory");  // read the buffer again each time
    }
    cached = std::min(
        cached, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
    const double m = mapped_through(argv[1], file_bytes, std::size_t{2} << 20, seen);
    if (m < 0) {
      std::perror(argv[1]);
      return 1;
    }
    mapped = std::min(mapped, m);
  }
  std::printf(
      "%zu bytes through %zu: read %.2f ms, read and compared %.2f ms, compared in cache "
      "%.2f ms, mapped and compared %.2f ms (%zu pieces with a line end)\n",
      file_bytes, size, read_only, read_and_compare, cached, mapped, seen);
  return 0;
}
