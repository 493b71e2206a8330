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
// The chunked passes (chosen at run time on x86-64) give each of 32, 16 or
// 8 lanes (16- or 32-bit numbers) its own chunk of the columns, so that
// the offer from the left is the lane's own previous step and no value
// moves between lanes; they take the rows after a full first row, in a
// layout of their own, and hand the last one back for the closed form
// (other maps, and row 1, go the narrow or portable way). The narrow pass
// (SSE4.1, NEON on aarch64) takes four neighbouring cells at a time: their
// offers from above, then the offers from the left as a running minimum
// along the open runs in steps of 1 and 2 cells, and the offer carried in
// from the cell before; which offers count is looked up by the pattern of
// open cells among the lanes. Other processors have the portable pass
// alone.
// Cost: O(bytes read) time; memory two rows of the longest row read (the
// chunked passes: one row of N values, a copy of the row's last chunks
// and the row's cells set out, 2N or N / 8 bytes).
// Checked by tests/mapsweep_test.cpp against the literal full-table pass
// on every map up to 4x4 and on random maps with short and missing rows,
// every pass; fuzz/sweep_fuzz.cpp feeds every pass and the literal one
// the same bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "runframe/input.hpp"

inline constexpr std::int32_t kUnreached = 200000;

// Which row pass runs: `best` is the fastest this processor has; tests
// name one (a pass the processor lacks runs the portable one: tests ask
// sweep_path_available() first). `chunks32`: the row's columns in 32
// chunks, one a 16-bit lane of 512-bit AVX-512 BW (x86-64), for maps of
// at most 10922 columns (wider ones go `chunks16`); `chunks16`: in
// sixteen, 32-bit lanes of AVX-512; `chunks16_avx2`: in sixteen, 16-bit
// lanes of 256-bit AVX2, for the same maps as `chunks32` (wider ones go
// `chunks8`); `chunks8`: in eight, 32-bit lanes of AVX2; `narrow`:
// 128-bit, four cells at a time (SSE4.1 on x86-64, NEON on aarch64). A
// processor takes the first of chunks32, chunks16_avx2 and narrow it has.
enum class SweepPath { best, portable, chunks32, chunks16, chunks16_avx2, chunks8, narrow };
bool sweep_path_available(SweepPath path);

std::optional<std::int32_t> sweep_map(Input& in, SweepPath path = SweepPath::best);
