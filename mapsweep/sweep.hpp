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
// The vector pass (AVX2 on x86-64, chosen at run time; other processors
// have the portable pass alone) takes eight cells at a time:
// their offers from above, then the offers from the left as a running
// minimum along the open runs in three steps of 1, 2 and 4 cells, and the
// offer carried in from the cell before; which offers count is looked up
// by the pattern of open cells among the eight.
// Cost: O(bytes read) time; memory two rows of the longest row read.
// Checked by tests/mapsweep_test.cpp against the literal full-table pass
// on every map up to 4x4 and on random maps with short and missing rows,
// both passes; fuzz/sweep_fuzz.cpp feeds both and the literal pass the
// same bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "runframe/input.hpp"

inline constexpr std::int32_t kUnreached = 200000;

// Which row pass runs: the vector one where the processor has it, or the
// portable one; tests name one (`vector` where the processor lacks it
// runs the portable pass: tests ask sweep_vector_available() first).
enum class SweepPath { best, portable, vector };
bool sweep_vector_available();

std::optional<std::int32_t> sweep_map(Input& in, SweepPath path = SweepPath::best);
