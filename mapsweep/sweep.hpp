// The map sweep of kelvaris.
//
// Input: N, then N rows (words); '*' is an open cell, any other byte, and
// every position from the end of a short row on, a blocked one. A row that
// cannot be read repeats the last row read (none read: all blocked). The
// start cell [1][1] counts 1 whatever it holds.
// Result: what one top-to-bottom, left-to-right relaxation pass with
// steps to the eight neighbours leaves in [N][N]: 0 for a blocked corner
// (N >= 2), 200000 when unreached, else the cell count of the shortest
// path made of forward steps only (right, down-left, down, down-right).
// None when the count is missing, not an integer, or below 1.
//
// How: a cell's value is final when its turn comes, and it then depends
// only on the cell to its left and the three above it, so the pass runs
// row by row as the rows are read, keeping two rows. Once the input has
// run out every later row repeats the last one, and the corner follows in
// closed form: from a reached cell k of the last row computed, m rows
// above the corner, inside the open run that ends at column N, the corner
// is max(m, N - k) steps away.
//
// The paths (sweep_paths(), runframe/paths.hpp), widest first; row 1
// goes the portable way, and the rows after it the first available path
// that takes the map. The chunked paths give each of 32, 16 or 8 lanes
// (16- or 32-bit numbers) its own chunk of the columns, so that the offer
// from the left is the lane's own previous step and no value moves
// between lanes; they take a map whose row 1 is full or whose file
// holds at least N bytes (short rows padded with blocked cells), in a
// layout of their own, and hand the last row back for the closed form:
// avx512vbmi_i16x32 (its rows set out by bit transposes, where the
// processor has VBMI and GFNI), avx512_i16x32 and avx2_i16x16 for maps
// of at most 10922 columns,
// avx512_i32x16 and avx2_i32x8 for wider ones. The row passes take any
// map: sse41_i32x4 (or neon_i32x4 on aarch64) four neighbouring cells at
// a time, and the portable one a cell at a time.
// Cost: O(bytes read) time; memory two rows of the longest row read (the
// chunked paths: one row of N values, a copy of the row's last chunks
// and the row's cells set out, 2N or N / 8 bytes).
// Checked by tests/mapsweep_test.cpp against the literal full-table pass
// on every map up to 4x4 and on random maps with short and missing rows,
// every path; fuzz/sweep_fuzz.cpp feeds every path and the literal one
// the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "runframe/input.hpp"
#include "runframe/paths.hpp"

inline constexpr std::int32_t kUnreached = 200000;

namespace sweep_rows {
struct Row;
using SweepRows = bool (*)(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur);
}  // namespace sweep_rows
std::span<const VectorPath<sweep_rows::SweepRows>> sweep_paths();
extern const Kernel kMapSweep;

// The corner of the map `in` holds: by the current level's paths, or by
// the first of `paths` (a tail of sweep_paths(), for tests) available
// that takes the map.
std::optional<std::int32_t> sweep_map(Input& in);
std::optional<std::int32_t> sweep_map(Input& in,
                                      std::span<const VectorPath<sweep_rows::SweepRows>> paths);
