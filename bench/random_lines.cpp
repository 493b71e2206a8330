// What random access to a table costs on this processor: for a table of
// BYTES bytes in the memory the programs' large tables take (big_alloc,
// large pages where the host has them), the time of one access that waits
// for the one before it (a walk through the lines in a random cycle), and
// the time a line of accesses that do not wait for each other (random
// lines, their loads summed), each the best of `rounds`. The second is
// the floor of a hash table that misses the caches: velmora's 2.8 million
// searches of a 7.3 MB table on bench/scale's words cost at least that
// many lines of it. Usage: random_lines [BYTES] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "runframe/memory.hpp"

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kWords = kLine / sizeof(std::uint64_t);  // 64-bit words a line
constexpr std::size_t kAccesses = 2'800'000;

template <typename F>
double best_ns_per_access(int rounds, F walk) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    walk();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / kAccesses);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 7'300'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::size_t lines = bytes / kLine;
  // Lines are named by the number of their first word, in 32 bits.
  constexpr std::size_t kMostLines = (std::size_t{1} << 32) / kWords;
  if (lines < 2 || lines > kMostLines || rounds < 1) {
    std::fprintf(stderr, "usage: random_lines [BYTES, 128 to 32 GiB] [rounds]\n");
    return 2;
  }
  auto* table = static_cast<std::uint64_t*>(big_alloc(lines * kLine));
  if (table == nullptr) {
    std::fprintf(stderr, "random_lines: no memory for %zu bytes\n", lines * kLine);
    return 1;
  }
  // Each line's first word names the next line of one random cycle.
  std::vector<std::uint32_t> order(lines);
  std::iota(order.begin(), order.end(), 0u);
  std::mt19937_64 random(1);
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i = 0; i < lines; ++i) {
    table[order[i] * kWords] = order[(i + 1) % lines] * kWords;
  }
  std::vector<std::uint32_t> picks(kAccesses);
  for (std::uint32_t& p : picks) p = static_cast<std::uint32_t>(random() % lines * kWords);

  std::uint64_t seen = 0;
  const double waiting = best_ns_per_access(rounds, [&] {
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < kAccesses; ++i) at = table[at];
    seen += at;
  });
  const double independent = best_ns_per_access(rounds, [&] {
    std::uint64_t sum = 0;
    for (const std::uint32_t p : picks) sum += table[p];
    seen += sum;
  });
  big_free(table, lines * kLine);
  std::printf(
      "table of %.1f MB: one access waiting for the last %.1f ns, independent ones %.2f ns a "
      "line (%zu lines: %.1f ms)\n",
      static_cast<double>(bytes) / 1e6, waiting, independent, kAccesses,
      independent * kAccesses / 1e6);
  return seen == 1 ? 3 : 0;  // keeps the walks from being left out
}
