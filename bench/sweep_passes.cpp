// Each row pass of the map sweep on one map file, in one alternating loop:
// the best of `rounds` for each pass this processor has, in seconds of
// the sweep alone (the reading included), so that the choice of pass can
// be checked on every processor generation.
// Usage: sweep_passes MAP_FILE [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "mapsweep/sweep.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sweep_passes MAP_FILE [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const struct {
    SweepPath path;
    const char* name;
  } passes[] = {{SweepPath::portable, "portable"}, {SweepPath::chunks32, "chunks32"},
                {SweepPath::chunks16, "chunks16"}, {SweepPath::chunks16_avx2, "chunks16_avx2"},
                {SweepPath::chunks8, "chunks8"},   {SweepPath::narrow, "narrow"},
                {SweepPath::best, "best"}};
  double best[7] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
  std::optional<std::int32_t> corner[7];
  for (int round = 0; round < rounds; ++round) {
    for (int p = 0; p < 7; ++p) {
      if (!sweep_path_available(passes[p].path)) continue;
      const auto start = std::chrono::steady_clock::now();
      Input in(argv[1]);
      corner[p] = sweep_map(in, passes[p].path);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (took.count() < best[p]) best[p] = took.count();
    }
  }
  for (int p = 0; p < 7; ++p) {
    if (!sweep_path_available(passes[p].path)) {
      std::printf("%-13s not on this processor\n", passes[p].name);
      continue;
    }
    std::printf("%-13s %8.3f s  corner %d\n", passes[p].name, best[p], corner[p] ? *corner[p] : -1);
  }
  return 0;
}
