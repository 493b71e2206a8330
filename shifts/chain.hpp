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
// How: "starts at p or strictly contains p" is p in [inizio, max(fine,
// inizio + 1)), so the first matching shift is the lowest index among the
// half-open intervals that cover p. The first `scan_rounds` rounds scan
// the tables (most chains end there). A longer chain then gets an index:
// while the position has only grown, the rising index (the shifts sorted
// by start, a radix sort from 65,536 shifts on, entering a heap by index
// as the position passes their start, leaving it once passed their end);
// from the first step back on, a segment tree over the interval ends.
// Cost: O(n) a scanned round; O(n log n) to build an index, O(log n) a
// round after; at most n + 1 rounds; memory O(n).
// Checked by tests/shifts_test.cpp against the round-by-round scan of
// tests/literal_chain.hpp (every way of finding a shift, tables past the
// radix sort's threshold) and by fuzz/chain_fuzz.cpp.
#pragma once

#include <cstdint>
#include <span>

// One column of the shifts' table (their starts, or their ends): entry 0
// unused, then one entry a shift.
using ShiftColumn = std::span<const std::int32_t>;

// `scan_rounds`: how many rounds scan the tables before an index is built
// (tests set it to reach every way of finding a shift).
std::int64_t chain_length(std::int32_t k, ShiftColumn inizio, ShiftColumn fine,
                          int scan_rounds = 8);
