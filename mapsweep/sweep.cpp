#include "mapsweep/sweep.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Inside the two rows a blocked cell (and the border) holds kBlocked, so
// that it never wins a minimum; it reads as 0 from outside.
constexpr std::int32_t kBlocked = 1 << 29;

struct Row {
  std::vector<std::int32_t> value;  // columns 0 .. width + 1
  std::size_t width = 0;            // columns 1 .. width may be open
};

// Makes room for `width` columns in both rows, blocked where new.
void widen(Row& a, Row& b, std::size_t width) {
  if (a.value.size() < width + 2) {
    a.value.resize(width + 2, kBlocked);
    b.value.resize(width + 2, kBlocked);
  }
}

// Computes row `i` from `text` into `cur`, given the row above in `prev`.
// First the offers from above (no dependency between cells), then the
// offers from the left, which run along the row.
void sweep_row(std::int64_t i, const std::string& text, std::size_t n, const Row& prev, Row& cur) {
  const std::size_t width = std::max<std::size_t>(std::min(n, text.size()), i == 1 ? 1 : 0);
  const std::int32_t* up = prev.value.data();
  std::int32_t* here = cur.value.data();
  const unsigned char* cells = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t from_text = std::min(width, text.size());
  for (std::size_t j = 1; j <= from_text; ++j) {
    const std::int32_t best = std::min(std::min(up[j - 1], up[j]), up[j + 1]);
    const std::int32_t offer = std::min(kUnreached, best + 1);
    here[j] = cells[j - 1] == '*' ? offer : kBlocked;
  }
  if (i == 1) here[1] = 1;
  // A blocked cell adds kBlocked to the offer from its left, so the
  // minimum leaves it blocked; an open cell takes the smaller offer.
  std::int32_t left = kBlocked;
  for (std::size_t j = 1; j <= width; ++j) {
    const std::int32_t penalty = here[j] == kBlocked ? kBlocked : 0;
    left = std::min(here[j], left + 1 + penalty);
    here[j] = left;
  }
  // Columns the buffer held from an earlier, wider row are blocked now.
  std::fill(here + width + 1, here + std::max(width, cur.width) + 1, kBlocked);
  cur.width = width;
}

std::int32_t outside(std::int32_t v) {
  return v == kBlocked ? 0 : v;
}

}  // namespace

std::optional<std::int32_t> sweep_map(Input& in) {
  std::int32_t N = 0;
  if (!in.read(N) || N < 1) return std::nullopt;
  if (N == 1) return 1;
  const std::size_t n = static_cast<std::size_t>(N);

  std::string riga;
  Row prev;
  Row cur;
  prev.value.assign(3, kBlocked);
  cur.value.assign(3, kBlocked);
  for (std::int64_t i = 1; i <= N; ++i) {
    if (!in.read(riga)) {
      // Rows i .. N all repeat `riga` (empty when no row was read).
      if (riga.size() < n || riga[n - 1] != '*') return 0;  // the corner is blocked
      // Open run of the repeated row that ends at column N.
      std::size_t run = n;
      while (run > 1 && riga[run - 2] == '*') --run;
      const std::int64_t m = N - (i - 1);
      std::int64_t best = kUnreached;
      for (std::size_t k = std::max<std::size_t>(run - 1, 1); k <= n; ++k) {
        const std::int32_t v = k <= prev.width ? prev.value[k] : kBlocked;
        if (v >= kUnreached) continue;
        best = std::min(best, v + std::max<std::int64_t>(m, static_cast<std::int64_t>(n - k)));
      }
      return static_cast<std::int32_t>(best);
    }
    widen(prev, cur, std::min(n, riga.size()));
    sweep_row(i, riga, n, prev, cur);
    std::swap(prev, cur);
  }
  return outside(n <= prev.width ? prev.value[n] : kBlocked);
}
