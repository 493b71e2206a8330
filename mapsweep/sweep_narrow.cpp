// The narrow row passes of the map sweep: four neighbouring cells of a
// row at a time, 32-bit lanes, SSE4.1 (sse41_i32x4) or NEON (neon_i32x4).
// The offers from above first, then the offers from the left as a running
// minimum along the open runs in steps of 1 and 2 cells, and the offer
// carried in from the cell before; which offers count is looked up by the
// pattern of open cells among the lanes (RunOffsets).
// Cost: O(width) a row, a 256-byte table.
// Checked by tests/mapsweep_test.cpp and fuzz/sweep_fuzz.cpp, as every path.
#include "mapsweep/rows.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace sweep_rows {

#if defined(__x86_64__) || defined(__aarch64__)
namespace {

// The cells [j, to) one at a time, after a vector pass that left
// `before` in the cell before j.
void sweep_cells_after(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                       std::size_t j, std::size_t to, std::int32_t before) {
  for (; j < to; ++j) {
    here[j] = before = from_left(cells[j - 1] == '*' ? from_above(up, j) : kBlocked, before);
  }
}

constexpr auto kRunOffsets4 = run_offsets<4, 2>();

#endif

#if defined(__x86_64__)
// The cells [from, to) of a row, four at a time with SSE4.1: the steps of
// the NEON pass below. (The compiler ends every AVX function with
// vzeroupper, so these legacy-encoded instructions cost no transition
// after the wider paths.)
__attribute__((target("sse4.1"))) void sweep_cells_sse41(const std::int32_t* up, std::int32_t* here,
                                                         const unsigned char* cells,
                                                         std::size_t from, std::size_t to) {
  const __m128i unreached = _mm_set1_epi32(kUnreached);
  const __m128i blocked = _mm_set1_epi32(kBlocked);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i star = _mm_set1_epi32('*');
  __m128i left = blocked;  // the cell before, in every lane
  std::size_t j = from;
  for (; j + 4 <= to; j += 4) {
    const __m128i best =
        _mm_min_epi32(_mm_min_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j - 1)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j))),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + j + 1)));
    const __m128i offer = _mm_min_epi32(unreached, _mm_add_epi32(best, one));
    int four = 0;
    std::memcpy(&four, cells + j - 1, 4);
    const __m128i open = _mm_cmpeq_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)), star);
    __m128i value = _mm_blendv_epi8(blocked, offer, open);
    const auto& r = kRunOffsets4[static_cast<std::size_t>(_mm_movemask_ps(_mm_castsi128_ps(open)))];
    // Lanes moved up by 1, then 2, the lanes below filled with blocked.
    value = _mm_min_epi32(
        value, _mm_add_epi32(_mm_alignr_epi8(value, blocked, 12),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(r.steps[0]))));
    value = _mm_min_epi32(
        value, _mm_add_epi32(_mm_alignr_epi8(value, blocked, 8),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(r.steps[1]))));
    value = _mm_min_epi32(
        value, _mm_add_epi32(left, _mm_load_si128(reinterpret_cast<const __m128i*>(r.carry))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(here + j), value);
    left = _mm_shuffle_epi32(value, 0xFF);
  }
  sweep_cells_after(up, here, cells, j, to, _mm_cvtsi128_si32(left));
}

void cells_sse41(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                 std::size_t width) {
  sweep_cells_sse41(up, here, cells, 1, width + 1);
}
#endif

#if defined(__aarch64__)
// The cells [from, to) of a row, four at a time with NEON (part of every
// aarch64 processor): the same steps as the SSE4.1 pass, the running
// minimum in two steps (cells 1 and 2 to the left).
void sweep_cells_neon(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                      std::size_t from, std::size_t to) {
  const int32x4_t unreached = vdupq_n_s32(kUnreached);
  const int32x4_t blocked = vdupq_n_s32(kBlocked);
  const int32x4_t one = vdupq_n_s32(1);
  const uint32x4_t star = vdupq_n_u32('*');
  const uint32x4_t lane_bit = {1, 2, 4, 8};
  int32x4_t left = blocked;  // the cell before, in every lane
  std::size_t j = from;
  for (; j + 4 <= to; j += 4) {
    const int32x4_t best =
        vminq_s32(vminq_s32(vld1q_s32(up + j - 1), vld1q_s32(up + j)), vld1q_s32(up + j + 1));
    const int32x4_t offer = vminq_s32(unreached, vaddq_s32(best, one));
    std::uint32_t four = 0;
    std::memcpy(&four, cells + j - 1, 4);
    const uint16x8_t wide = vmovl_u8(vreinterpret_u8_u32(vdup_n_u32(four)));
    const uint32x4_t open = vceqq_u32(vmovl_u16(vget_low_u16(wide)), star);
    int32x4_t value = vbslq_s32(open, offer, blocked);
    const auto& r = kRunOffsets4[vaddvq_u32(vandq_u32(open, lane_bit))];
    // Lanes moved up by 1, then 2, the lanes below filled with blocked.
    value = vminq_s32(value, vaddq_s32(vextq_s32(blocked, value, 3), vld1q_s32(r.steps[0])));
    value = vminq_s32(value, vaddq_s32(vextq_s32(blocked, value, 2), vld1q_s32(r.steps[1])));
    value = vminq_s32(value, vaddq_s32(left, vld1q_s32(r.carry)));
    vst1q_s32(here + j, value);
    left = vdupq_laneq_s32(value, 3);
  }
  sweep_cells_after(up, here, cells, j, to, vgetq_lane_s32(left, 0));
}
#endif

#if defined(__aarch64__)
void cells_neon(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                std::size_t width) {
  sweep_cells_neon(up, here, cells, 1, width + 1);
}
#endif

#if defined(__x86_64__) || defined(__aarch64__)
}  // namespace
#endif

#if defined(__x86_64__)
bool sweep_sse41_i32x4(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_rows(in, i, N, prev, cur, cells_sse41);
}
#elif defined(__aarch64__)
bool sweep_neon_i32x4(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_rows(in, i, N, prev, cur, cells_neon);
}
#endif

}  // namespace sweep_rows
