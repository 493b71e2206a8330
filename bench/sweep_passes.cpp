// Each path of the map sweep on one map file, in one alternating loop:
// the best of `rounds` for each path this run's level allows (with the
// paths after it for maps it does not take), and the current choice, in
// seconds of the sweep alone (the reading included), so that the order
// of the paths can be checked on every processor generation.
// Usage: sweep_passes MAP_FILE [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "mapsweep/sweep.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sweep_passes MAP_FILE [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto paths = sweep_paths();
  const std::size_t chosen = paths.size();  // the last row: the current choice
  std::vector<double> best(paths.size() + 1, 1e9);
  std::vector<std::optional<std::int32_t>> corner(paths.size() + 1);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t p = 0; p <= chosen; ++p) {
      if (p < chosen && !available(paths[p])) continue;
      const auto start = std::chrono::steady_clock::now();
      Input in(argv[1]);
      corner[p] = p == chosen ? sweep_map(in) : sweep_map(in, paths.subspan(p));
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (took.count() < best[p]) best[p] = took.count();
    }
  }
  for (std::size_t p = 0; p <= chosen; ++p) {
    const std::string_view name = p == chosen ? std::string_view("chosen") : paths[p].name;
    const int width = static_cast<int>(name.size());
    if (p < chosen && !available(paths[p])) {
      std::printf("%-14.*s above this run's level\n", width, name.data());
      continue;
    }
    std::printf("%-14.*s %8.3f s  corner %d\n", width, name.data(), best[p],
                corner[p] ? *corner[p] : -1);
  }
  return 0;
}
