// What fresh memory costs on this host: BYTES taken as the programs take
// their large tables (big_alloc: large pages where the host has them) and
// as plain std::malloc memory (small pages where the host's large pages
// are only given on request), one byte written a 4 KiB page, freed, each
// `rounds` times; the first round and the best, in GB/s. A program's
// tables are fresh memory: where the pages fault in slowly (a guest whose
// host backs its memory lazily), every megabyte a decoder holds costs
// time as well. Usage: fresh_pages [BYTES] [rounds]
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "runframe/memory.hpp"

namespace {

constexpr std::size_t kPage = 4096;

// Seconds to write one byte a page of [p, p + bytes).
double touch(char* p, std::size_t bytes) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < bytes; at += kPage) p[at] = 1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Take, typename Give>
void measure(const char* what, std::size_t bytes, int rounds, Take take, Give give) {
  double first = 0;
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    char* p = take(bytes);
    if (p == nullptr) {
      std::fprintf(stderr, "fresh_pages: out of memory\n");
      std::exit(1);
    }
    const double s = touch(p, bytes);
    give(p, bytes);
    if (round == 0) first = s;
    if (s < best) best = s;
  }
  const double gb = static_cast<double>(bytes) / 1e9;
  std::printf("%-8s %zu bytes: first %.2f GB/s, best %.2f GB/s (%.2f us a 4 KiB page)\n", what,
              bytes, gb / first, gb / best, best * 1e6 / static_cast<double>(bytes / kPage));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::size_t{64} << 20;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (bytes < kPage || rounds < 1) {
    std::fprintf(stderr, "usage: fresh_pages [BYTES (at least 4096)] [rounds]\n");
    return 2;
  }
  measure(
      "big", bytes, rounds, [](std::size_t n) { return static_cast<char*>(big_alloc(n)); },
      [](char* p, std::size_t n) { big_free(p, n); });
  measure(
      "malloc", bytes, rounds, [](std::size_t n) { return static_cast<char*>(std::malloc(n)); },
      [](char* p, std::size_t) { std::free(p); });
  return 0;
}
