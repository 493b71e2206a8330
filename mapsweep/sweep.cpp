// The map sweep's driver: row 1 the portable way, then the first path
// that takes the map, then the corner (read, or in closed form when the
// rows ran out); the portable row pass; the table of paths. The paths
// themselves: mapsweep/sweep_narrow.cpp, sweep_avx2.cpp, sweep_avx512.cpp.
#include "mapsweep/sweep.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "mapsweep/rows.hpp"

namespace sweep_rows {

namespace {

// Row 1's cells: the offers from above (the border: blocked), the start
// cell [1][1] counted 1 whatever it holds, then the offers from the left.
// With `first` false, any later row's, one cell at a time (the portable
// row pass).
void sweep_cells(bool first, const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                 std::size_t width) {
  for (std::size_t j = 1; j <= width; ++j) {
    here[j] = cells[j - 1] == '*' ? from_above(up, j) : kBlocked;
  }
  if (first) here[1] = 1;
  std::int32_t left = kBlocked;
  for (std::size_t j = 1; j <= width; ++j) here[j] = left = from_left(here[j], left);
}

void cells_portable(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                    std::size_t width) {
  sweep_cells(false, up, here, cells, width);
}

// Computes a row from `text` (a word: never empty) into `cur`, given the
// row above in `prev`, by `pass`.
void sweep_row(std::string_view text, std::size_t n, const Row& prev, Row& cur, CellPass pass) {
  const std::size_t width = std::min(n, text.size());
  pass(prev.value.data(), cur.value.data(), reinterpret_cast<const unsigned char*>(text.data()),
       width);
  // Columns the buffer held from an earlier, wider row are blocked now.
  std::int32_t* here = cur.value.data();
  std::fill(here + width + 1, here + std::max(width, cur.width) + 1, kBlocked);
  cur.width = width;
}

void cells_first_row(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                     std::size_t width) {
  sweep_cells(true, up, here, cells, width);
}

bool sweep_portable(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_rows(in, i, N, prev, cur, cells_portable);
}

// The corner once rows i .. N all repeat the last row read (none read: all
// blocked), whose cells `prev` shows: an open cell never holds kBlocked.
std::int32_t corner_in_closed_form(const Row& prev, std::int64_t i, std::int64_t N) {
  const auto n = static_cast<std::size_t>(N);
  if (prev.width < n || prev.value[n] == kBlocked) return 0;  // the corner is blocked
  // Open run of the repeated row that ends at column N. (In row 1 the
  // start cell reads as open whatever it holds; the cells taken below
  // start at column 1 either way.)
  std::size_t run = n;
  while (run > 1 && prev.value[run - 1] != kBlocked) --run;
  const std::int64_t m = N - (i - 1);
  std::int64_t best = kUnreached;
  for (std::size_t k = std::max<std::size_t>(run - 1, 1); k <= n; ++k) {
    const std::int32_t v = k <= prev.width ? prev.value[k] : kBlocked;
    if (v >= kUnreached) continue;
    best = std::min(best, v + std::max<std::int64_t>(m, static_cast<std::int64_t>(n - k)));
  }
  return static_cast<std::int32_t>(best);
}

#if defined(__x86_64__)
bool vbmi_and_gfni() {
  return cpu::has_avx512_vbmi() && cpu::has_avx512_gfni();
}
#endif

// The paths, widest first: a chunked path takes a map no wider than its
// numbers allow whose row 1 is full or whose file holds N bytes; a row
// pass takes any.
constexpr VectorPath<SweepRows> kSweepPaths[] = {
#if defined(__x86_64__)
    {"avx512vbmi_i16x32", cpu::Level::avx512, sweep_avx512vbmi_i16x32, vbmi_and_gfni},
    {"avx512_i16x32", cpu::Level::avx512, sweep_avx512_i16x32},
    {"avx512_i32x16", cpu::Level::avx512, sweep_avx512_i32x16},
    {"avx2_i16x16", cpu::Level::avx2, sweep_avx2_i16x16},
    {"avx2_i32x8", cpu::Level::avx2, sweep_avx2_i32x8},
    {"sse41_i32x4", cpu::Level::sse41, sweep_sse41_i32x4},
#elif defined(__aarch64__)
    {"neon_i32x4", cpu::Level::neon, sweep_neon_i32x4},
#endif
    {"portable", cpu::Level::portable, sweep_portable},
};

static_assert(ends_in_portable(kSweepPaths));

// The available paths in order, for --version.
std::string_view paths_taken() {
  static const std::string taken = [] {
    std::string list;
    for (const VectorPath<SweepRows>& path : kSweepPaths) {
      if (!available(path)) continue;
      if (!list.empty()) list += ", ";
      list += path.name;
    }
    return list + " (the first that takes the map)";
  }();
  return taken;
}

}  // namespace

bool sweep_rows(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur, CellPass pass) {
  const auto n = static_cast<std::size_t>(N);
  std::string_view row;
  for (; i <= N && in.read_word(row); ++i) {
    widen(prev, cur, std::min(n, row.size()));
    sweep_row(row, n, prev, cur, pass);
    std::swap(prev, cur);
  }
  return true;
}

}  // namespace sweep_rows

std::span<const VectorPath<sweep_rows::SweepRows>> sweep_paths() {
  return sweep_rows::kSweepPaths;
}

const Kernel kMapSweep = {"map sweep", sweep_rows::paths_taken};

std::optional<std::int32_t> sweep_map(Input& in) {
  return sweep_map(in, sweep_paths());
}

std::optional<std::int32_t> sweep_map(Input& in,
                                      std::span<const VectorPath<sweep_rows::SweepRows>> paths) {
  using namespace sweep_rows;
  std::int32_t N = 0;
  if (!in.read(N) || N < 1) return std::nullopt;
  if (N == 1) return 1;
  const auto n = static_cast<std::size_t>(N);
  Row prev;
  Row cur;
  prev.value.assign(3, kBlocked);
  cur.value.assign(3, kBlocked);
  std::int64_t i = 1;
  if (std::string_view row; in.read_word(row)) {
    widen(prev, cur, std::min(n, row.size()));
    sweep_row(row, n, prev, cur, cells_first_row);
    std::swap(prev, cur);
    i = 2;
    bool taken = false;
    for (const VectorPath<SweepRows>& path : paths) {
      taken = available(path) && path.fn(in, i, N, prev, cur);
      if (taken) break;
    }
    if (!taken) sweep_portable(in, i, N, prev, cur);
  }
  if (i <= N) return corner_in_closed_form(prev, i, N);
  const std::int32_t corner = n <= prev.width ? prev.value[n] : kBlocked;
  return corner == kBlocked ? 0 : corner;
}
