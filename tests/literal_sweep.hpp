// The literal map sweep, the rule written out: the full (N+2) x (N+2)
// distance table, filled from the rows, then one top-to-bottom,
// left-to-right pass offering value + 1 to the eight neighbours in their
// fixed order. A reference for tests and benchmarks only: it needs memory
// for the whole table.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

inline std::optional<std::int32_t> literal_sweep(std::istream& in) {
  std::int32_t n = 0;
  if (!(in >> n) || n < 1) return std::nullopt;
  const std::size_t side = static_cast<std::size_t>(n) + 2;
  std::vector<std::int32_t> d(side * side, 0);  // the border ring holds 0
  auto at = [&](std::int64_t i, std::int64_t j) -> std::int32_t& {
    return d[static_cast<std::size_t>(i) * side + static_cast<std::size_t>(j)];
  };
  std::string row;
  for (std::int32_t i = 1; i <= n; ++i) {
    std::string word;
    if (in >> word) row = word;  // a failed read keeps the last row
    for (std::int32_t j = 1; j <= n; ++j) {
      const std::size_t c = static_cast<std::size_t>(j - 1);
      at(i, j) = c < row.size() && row[c] == '*' ? 200000 : 0;
    }
  }
  at(1, 1) = 1;
  const int di[8] = {0, 0, -1, -1, -1, 1, 1, 1};
  const int dj[8] = {-1, 1, -1, 0, 1, -1, 0, 1};
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= n; ++j) {
      if (at(i, j) <= 0) continue;
      const std::int32_t h = at(i, j) + 1;
      for (int k = 0; k < 8; ++k) {
        std::int32_t& cell = at(i + di[k], j + dj[k]);
        if (cell > h) cell = h;
      }
    }
  }
  return at(n, n);
}
