// The key kernels' paths, one file an instruction set
// (decoder/keys_portable.cpp, keys_x86.cpp, keys_neon.cpp), and the lane
// tables of the bitonic networks that the vector paths share; chosen
// from decoder/keys.cpp's tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace key_kernels {

// Each path of each kernel (decoder/keys.hpp's tables): the portable
// ones everywhere, the x86-64 ones on x86-64, the NEON ones on
// little-endian aarch64.
void sort_portable(std::uint64_t* values, std::size_t n);
void merge_portable(std::uint64_t* halves, std::size_t n);
void pack_portable(std::uint64_t* halves, std::size_t n);
#if defined(__x86_64__)
void sort_batch_sse2(std::uint64_t* values, std::size_t n);
void merge_sse2(std::uint64_t* halves, std::size_t n);
void pack_sse2(std::uint64_t* halves, std::size_t n);
void sort_batch_avx2(std::uint64_t* values, std::size_t n);
void merge_avx2(std::uint64_t* halves, std::size_t n);
void pack_avx2(std::uint64_t* halves, std::size_t n);
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
void sort_batch_neon(std::uint64_t* values, std::size_t n);
void merge_neon(std::uint64_t* halves, std::size_t n);
void pack_neon(std::uint64_t* halves, std::size_t n);
#endif

// The steps' lane tables of the shuffling paths (SSE2's masks, AVX2's
// and NEON's shuffles), made while compiling: every caller binds them to
// constexpr values, so that a slip that shifts past a u64's bits is an
// error then, not a table left wrong.
// Lane masks of one step of the bitonic network: `low` the lanes i with
// bit J of i clear (they meet lane i + J), `take_min` the lanes that keep
// the smaller byte (the low lane of a pair in an ascending run of K
// lanes, the high lane in a descending one).
constexpr std::uint64_t lanes(int j, int k, bool take_min) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    const bool low = (i & j) == 0;
    const bool ascending = (i & k) == 0;
    if ((take_min ? low == ascending : low)) m |= std::uint64_t{0xff} << (8 * i);
  }
  return m;
}

// The byte shuffle that gives each lane its partner, lane i ^ J of the
// same value, in both values of a 128-bit half.
constexpr long long partner_lanes(int j, int half) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i) m |= std::uint64_t(8 * half + (i ^ j)) << (8 * i);
  return static_cast<long long>(m);
}

// The byte shuffle that gives lane i of each pair lane i ^ J (J > 0),
// or, for J = 0, that reverses the pair's second half.
constexpr long long merge_partners(int j, int half) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    const int lane = 8 * half + i;
    const int from = j > 0 ? lane ^ j : half == 0 ? lane : 15 - i;
    m |= std::uint64_t(from) << (8 * i);
  }
  return static_cast<long long>(m);
}

// The lanes of a pair that keep the smaller byte in the step J apart.
constexpr long long merge_low(int j, int half) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    if (((8 * half + i) & j) == 0) m |= std::uint64_t{0xff} << (8 * i);
  }
  return static_cast<long long>(m);
}

}  // namespace key_kernels
