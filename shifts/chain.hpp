// The greedy shift chain of quorvel2.
//
// Shift j (numbered from 1 in file order; index 0 unused) runs from
// inizio[j] to fine[j]. From position 0, each round takes the first shift
// in file order that starts at the position or strictly contains it
// (inizio < position < fine) and moves the position to fine + 1. The first
// round runs whatever k is; after each round the chain ends with its count
// once the position is at or past k - 1. While it is still below, a round
// that took no shift (a gap), or a position the chain already held (0
// included: a cycle), means the chain can never end: the result is -1.
// Positions are 64-bit, so no end value can overflow.
//
// "Starts at p or strictly contains p" is p in [inizio, max(fine,
// inizio + 1)), so the first matching shift is the lowest index among the
// half-open intervals that cover p: a segment tree over the interval ends
// answers that in O(log n).
// Cost: O(n log n) to build, O(log n) a round, at most n + 1 rounds;
// memory O(n).
// Checked by tests/shifts_test.cpp against the round-by-round scan.
#pragma once

#include <cstdint>
#include <span>

// The shifts' table: entry 0 unused, then one entry a shift.
using Table = std::span<const std::int32_t>;

// `scan_rounds`: how many rounds scan the tables before an index is built
// (tests set it to reach every way of finding a shift).
std::int64_t catena(std::int32_t k, Table inizio, Table fine, int scan_rounds = 8);
