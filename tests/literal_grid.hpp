// The literal overtake, for tests and the fuzz harness: the rule on the
// whole grid, searched front to back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The whole grid held explicitly and searched front to back; `first` is the first searched slot (0
// or 1).
inline void literal_overtake(std::vector<std::int32_t>& grid, std::size_t first, std::int32_t car) {
  for (std::size_t i = first; i < grid.size(); ++i) {
    if (grid[i] == car) {
      if (i >= 1) std::swap(grid[i], grid[i - 1]);
      return;
    }
  }
}
