// What the map sweep's files share: the two rows of values, one cell's
// offers, the chunked rows that the AVX2 and AVX-512 paths lay out their
// own way, and the signature of a path. Internal to mapsweep/.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "mapsweep/sweep.hpp"
#include "runframe/input.hpp"

namespace sweep_rows {

// Inside the two rows a blocked cell (and the border) holds kBlocked, so
// that it never wins a minimum; the result gives it as 0.
constexpr std::int32_t kBlocked = 1 << 29;

struct Row {
  std::vector<std::int32_t> value;  // columns 0 .. width + 1
  std::size_t width = 0;            // columns 1 .. width may be open
};

// Makes room for `width` columns in both rows, blocked where new.
inline void widen(Row& a, Row& b, std::size_t width) {
  if (a.value.size() < width + 2) {
    a.value.resize(width + 2, kBlocked);
    b.value.resize(width + 2, kBlocked);
  }
}

// The offer from the three cells above column j: their smallest value
// plus one, never past kUnreached.
inline std::int32_t from_above(const std::int32_t* up, std::size_t j) {
  return std::min(kUnreached, std::min(std::min(up[j - 1], up[j]), up[j + 1]) + 1);
}

// One cell's offer from the left, on what the pass from above left in it:
// a blocked cell adds kBlocked to the offer, so the minimum leaves it
// blocked; an open cell takes the smaller offer.
inline std::int32_t from_left(std::int32_t here, std::int32_t left) {
  const std::int32_t penalty = here == kBlocked ? kBlocked : 0;
  return std::min(here, left + 1 + penalty);
}

// For each pattern of open cells among `Lanes` (bit l: cell l open),
// what a vector pass adds to an offer before it takes the minimum: the
// offer's own step when it may be taken, plus kBlocked when it may not
// (then it never wins; no sum can overflow, as every value is at most
// kBlocked). steps[k][l]: the offer of cell l - 2^k to cell l, taken when
// l >= 2^k and cells l - 2^k + 1 .. l are open. carry[l]: the offer of the
// cell before the lanes, l + 1 steps away, taken when cells 0 .. l are
// open.
template <int Lanes, int Steps>
struct alignas(32) RunOffsets {
  std::int32_t steps[Steps][Lanes];
  std::int32_t carry[Lanes];
};
template <int Lanes, int Steps>
constexpr std::array<RunOffsets<Lanes, Steps>, 1 << Lanes> run_offsets() {
  std::array<RunOffsets<Lanes, Steps>, 1 << Lanes> t{};
  for (int open = 0; open < (1 << Lanes); ++open) {
    RunOffsets<Lanes, Steps>& r = t[static_cast<std::size_t>(open)];
    int run = 0;  // open cells ending at l
    for (int l = 0; l < Lanes; ++l) {
      run = (open >> l & 1) != 0 ? run + 1 : 0;
      for (int k = 0; k < Steps; ++k) {
        const int step = 1 << k;
        r.steps[k][l] = step + (l >= step && run >= step ? 0 : kBlocked);
      }
      r.carry[l] = l + 1 + (run == l + 1 ? 0 : kBlocked);
    }
  }
  return t;
}

// A path (SweepRows, mapsweep/sweep.hpp): the rows from row i (row 1
// swept into `prev`) on, as far as the map has them or they can be read.
// `prev` is then the last row swept and i the first row not read (N + 1
// when every row was). False, and nothing read, when the path does not
// take this map.

// The cells 1 .. width of a row after row 1, from the row above `up`:
// how a row pass computes a row (mapsweep/sweep.cpp sweeps the rows).
using CellPass = void (*)(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                          std::size_t width);
bool sweep_rows(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur, CellPass pass);

#if defined(__x86_64__)
bool sweep_sse41_i32x4(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
// The chunked paths.
bool sweep_avx2_i16x16(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
bool sweep_avx2_i32x8(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
bool sweep_avx512vbmi_i16x32(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
bool sweep_avx512_i16x32(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
bool sweep_avx512_i32x16(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
#elif defined(__aarch64__)
bool sweep_neon_i32x4(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
#endif

}  // namespace sweep_rows
