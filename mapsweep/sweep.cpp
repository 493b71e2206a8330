#include "mapsweep/sweep.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runframe/cpu.hpp"

namespace {

// Inside the two rows a blocked cell (and the border) holds kBlocked, so
// that it never wins a minimum; the result gives it as 0.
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

// The offer from the three cells above column j: their smallest value
// plus one, never past kUnreached.
std::int32_t from_above(const std::int32_t* up, std::size_t j) {
  return std::min(kUnreached, std::min(std::min(up[j - 1], up[j]), up[j + 1]) + 1);
}

// One cell's offer from the left, on what the pass from above left in it:
// a blocked cell adds kBlocked to the offer, so the minimum leaves it
// blocked; an open cell takes the smaller offer.
std::int32_t from_left(std::int32_t here, std::int32_t left) {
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

#if defined(__x86_64__) || defined(__aarch64__)
// The cells [j, to) one at a time, after a vector pass that left
// `before` in the cell before j.
void sweep_cells_after(const std::int32_t* up, std::int32_t* here, const unsigned char* cells,
                       std::size_t j, std::size_t to, std::int32_t before) {
  for (; j < to; ++j) {
    here[j] = before = from_left(cells[j - 1] == '*' ? from_above(up, j) : kBlocked, before);
  }
}
#endif

#if defined(__x86_64__) || defined(__aarch64__)
constexpr auto kRunOffsets4 = run_offsets<4, 2>();
#endif

#if defined(__x86_64__)
// The cells [from, to) of a row, four at a time with SSE4.1: the steps of
// the NEON pass below, for processors without AVX2 (and the rows the
// chunked passes do not take).
// Built twice: with the VEX encoding where the processor has AVX (its
// legacy-encoded instructions after AVX code can cost several times as
// much), and legacy-encoded for the others.
[[gnu::always_inline]] inline __attribute__((target("sse4.1"))) void sweep_cells_narrow(
    const std::int32_t* up, std::int32_t* here, const unsigned char* cells, std::size_t from,
    std::size_t to) {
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

__attribute__((target("avx"))) void sweep_cells_narrow_vex(const std::int32_t* up,
                                                           std::int32_t* here,
                                                           const unsigned char* cells,
                                                           std::size_t from, std::size_t to) {
  sweep_cells_narrow(up, here, cells, from, to);
}

__attribute__((target("sse4.1"))) void sweep_cells_narrow_sse(const std::int32_t* up,
                                                              std::int32_t* here,
                                                              const unsigned char* cells,
                                                              std::size_t from, std::size_t to) {
  sweep_cells_narrow(up, here, cells, from, to);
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

// The same, one cell at a time: first the offers from above for the
// row's `width` cells, then the offers from the left. The start cell
// [1][1] counts 1.
void sweep_cells(std::int64_t i, const std::int32_t* up, std::int32_t* here,
                 const unsigned char* cells, std::size_t width) {
  for (std::size_t j = 1; j <= width; ++j) {
    here[j] = cells[j - 1] == '*' ? from_above(up, j) : kBlocked;
  }
  if (i == 1) here[1] = 1;
  std::int32_t left = kBlocked;
  for (std::size_t j = 1; j <= width; ++j) here[j] = left = from_left(here[j], left);
}

// Computes row `i` from `text` (a word: never empty) into `cur`, given
// the row above in `prev`. First the offers from above (no dependency
// between cells), then the offers from the left, which run along the row.
void sweep_row(std::int64_t i, std::string_view text, std::size_t n, const Row& prev, Row& cur,
               SweepPath path) {
  const std::size_t width = std::min(n, text.size());
  const std::int32_t* up = prev.value.data();
  std::int32_t* here = cur.value.data();
  const unsigned char* cells = reinterpret_cast<const unsigned char*>(text.data());
  // Row 1 goes the portable way: its start cell counts 1. The rows the
  // chunked passes do not take (any pass but the portable one asked) go
  // the narrow way.
  const SweepPath pass =
      i > 1 && path != SweepPath::portable ? SweepPath::narrow : SweepPath::portable;
  bool vector = false;
#if defined(__x86_64__)
  if (pass == SweepPath::narrow && cpu::has_sse41()) {
    if (cpu::has_avx()) {
      sweep_cells_narrow_vex(up, here, cells, 1, width + 1);
    } else {
      sweep_cells_narrow_sse(up, here, cells, 1, width + 1);
    }
    vector = true;
  }
#elif defined(__aarch64__)
  if (pass == SweepPath::narrow) {
    sweep_cells_neon(up, here, cells, 1, width + 1);
    vector = true;
  }
#endif
  if (!vector) sweep_cells(i, up, here, cells, width);
  // Columns the buffer held from an earlier, wider row are blocked now.
  std::fill(here + width + 1, here + std::max(width, cur.width) + 1, kBlocked);
  cur.width = width;
}

#if defined(__x86_64__)
// The widest map the 32-bit chunked rows take (see ChunkedRows): a row of
// just under 2^27 bytes, 1 GiB of values.
constexpr std::size_t kMaxChunkedColumns = (std::size_t{1} << 27) - 1;

// GCC 12's AVX-512 intrinsics start their results from an undefined
// register, which -Wuninitialized and -Wmaybe-uninitialized take for a
// read of one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Steps [t, t + 64) of sixteen rows of bytes (rows[k] + t), four rounds of
// interleaving (bytes, then pairs, fours and eights, each within the four
// 16-byte quarters of a register): even[m] ends with the sixteen rows'
// bytes of steps t + 2m, t + 16 + 2m, t + 32 + 2m and t + 48 + 2m, one a
// quarter, odd[m] those of the steps after them.
__attribute__((target("avx512f,avx512bw"))) void interleave16(const unsigned char* const* rows,
                                                              std::size_t t, __m512i* even,
                                                              __m512i* odd) {
  __m512i a[16];
  __m512i b[16];
  for (std::size_t k = 0; k < 16; k += 2) {
    const __m512i x = _mm512_loadu_si512(rows[k] + t);
    const __m512i y = _mm512_loadu_si512(rows[k + 1] + t);
    a[k] = _mm512_unpacklo_epi8(x, y);
    a[k + 1] = _mm512_unpackhi_epi8(x, y);
  }
  for (std::size_t q = 0; q < 16; q += 4) {
    b[q] = _mm512_unpacklo_epi16(a[q], a[q + 2]);
    b[q + 1] = _mm512_unpackhi_epi16(a[q], a[q + 2]);
    b[q + 2] = _mm512_unpacklo_epi16(a[q + 1], a[q + 3]);
    b[q + 3] = _mm512_unpackhi_epi16(a[q + 1], a[q + 3]);
  }
  for (std::size_t h = 0; h < 16; h += 8) {
    for (std::size_t s = 0; s < 4; ++s) {
      a[h + 2 * s] = _mm512_unpacklo_epi32(b[h + s], b[h + 4 + s]);
      a[h + 2 * s + 1] = _mm512_unpackhi_epi32(b[h + s], b[h + 4 + s]);
    }
  }
  for (std::size_t m = 0; m < 8; ++m) {
    even[m] = _mm512_unpacklo_epi64(a[m], a[8 + m]);
    odd[m] = _mm512_unpackhi_epi64(a[m], a[8 + m]);
  }
}

// Bit `lane` of the mask at `mask`.
template <typename Mask>
bool lane_open(const unsigned char* mask, std::size_t lane) {
  Mask bits = 0;
  std::memcpy(&bits, mask, sizeof bits);
  return (bits >> lane & 1) != 0;
}

// The 32-lane chunked rows (AVX-512 BW), for maps of at most kMaxColumns
// columns: 16-bit numbers, 32 a register (see ChunkedRows for what they
// hold: kTop less a cell's value, so that the values of at most 3N - 2
// that a map of N columns can reach stay above 0; a cell no path reaches
// holds no less than -N, a row's step down taking one at most, and the
// subtraction saturates besides). A
// step's cells are a mask, bit l set where lane l's cell is open, four
// bytes a step; 64 steps at a time, in the order set_out leaves them:
// step t of a block at byte 16 * (t % 16) + 4 * (t / 16).
struct Chunks32 {
  using Held = std::int16_t;
  static constexpr Held kTop = 32767;
  static constexpr std::size_t kMaxColumns = 10922;  // 3N - 2 < kTop
  static constexpr std::size_t kLanes = 32;
  static constexpr std::size_t kRows = 32;   // rows of bytes set_out reads
  static constexpr std::size_t kBlock = 64;  // steps set out at a time
  static constexpr std::size_t kStepBytes = 4;

  static std::size_t mask_at(std::size_t t) { return t / 64 * 256 + t % 16 * 16 + t % 64 / 16 * 4; }
  static bool open(const unsigned char* cells, std::size_t t, std::size_t lane) {
    return lane_open<std::uint32_t>(cells + mask_at(t), lane);
  }

  // Steps [t, t + 64) of the 32 rows of bytes: each half of them
  // interleaved, then the quarters of a step's two halves put side by
  // side, so that one comparison with '*' gives two steps' masks.
  __attribute__((target("avx512f,avx512bw"))) static void set_out(const unsigned char* const* rows,
                                                                  std::size_t t,
                                                                  unsigned char* cells) {
    __m512i even[2][8];
    __m512i odd[2][8];
    interleave16(rows, t, even[0], odd[0]);
    interleave16(rows + 16, t, even[1], odd[1]);
    const __m512i star = _mm512_set1_epi8('*');
    const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);     // steps j, 16 + j
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);  // 32 + j, 48 + j
    unsigned char* block = cells + mask_at(t);
    for (std::size_t j = 0; j < 16; ++j) {
      const __m512i low = j % 2 == 0 ? even[0][j / 2] : odd[0][j / 2];
      const __m512i high = j % 2 == 0 ? even[1][j / 2] : odd[1][j / 2];
      const __mmask64 x = _mm512_cmpeq_epi8_mask(_mm512_permutex2var_epi64(low, first, high), star);
      const __mmask64 y =
          _mm512_cmpeq_epi8_mask(_mm512_permutex2var_epi64(low, second, high), star);
      std::memcpy(block + 16 * j, &x, 8);
      std::memcpy(block + 16 * j + 8, &y, 8);
    }
  }

  [[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) static inline __m512i greatest(
      __m512i a, __m512i b) {
    return _mm512_max_epi16(a, b);
  }
  // An open lane's number less one, a closed lane's 0.
  [[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) static inline __m512i less_one(
      const unsigned char* mask, __m512i v) {
    __mmask32 open = 0;
    std::memcpy(&open, mask, sizeof open);
    return _mm512_maskz_subs_epi16(open, v, _mm512_set1_epi16(1));
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
};

// The 16-lane chunked rows (AVX-512), for the other maps: 32-bit numbers,
// kBlocked less a cell's value. A step's mask takes two bytes; step t of
// a block of 64 at byte 8 * (t % 16) + 2 * (t / 16).
struct Chunks16 {
  using Held = std::int32_t;
  static constexpr Held kTop = kBlocked;
  static constexpr std::size_t kMaxColumns = kMaxChunkedColumns;
  static constexpr std::size_t kLanes = 16;
  static constexpr std::size_t kRows = 16;
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kStepBytes = 2;

  static std::size_t mask_at(std::size_t t) { return t / 64 * 128 + t % 16 * 8 + t % 64 / 16 * 2; }
  static bool open(const unsigned char* cells, std::size_t t, std::size_t lane) {
    return lane_open<std::uint16_t>(cells + mask_at(t), lane);
  }

  // Steps [t, t + 64): a register of interleaved steps compared with '*'
  // gives its four steps' masks.
  __attribute__((target("avx512f,avx512bw"))) static void set_out(const unsigned char* const* rows,
                                                                  std::size_t t,
                                                                  unsigned char* cells) {
    __m512i even[8];
    __m512i odd[8];
    interleave16(rows, t, even, odd);
    const __m512i star = _mm512_set1_epi8('*');
    unsigned char* block = cells + mask_at(t);
    for (std::size_t m = 0; m < 8; ++m) {
      const __mmask64 x = _mm512_cmpeq_epi8_mask(even[m], star);
      const __mmask64 y = _mm512_cmpeq_epi8_mask(odd[m], star);
      std::memcpy(block + 16 * m, &x, 8);
      std::memcpy(block + 16 * m + 8, &y, 8);
    }
  }

  [[gnu::always_inline]] __attribute__((target("avx512f"))) static inline __m512i greatest(
      __m512i a, __m512i b) {
    return _mm512_max_epi32(a, b);
  }
  [[gnu::always_inline]] __attribute__((target("avx512f"))) static inline __m512i less_one(
      const unsigned char* mask, __m512i v) {
    __mmask16 open = 0;
    std::memcpy(&open, mask, sizeof open);
    return _mm512_maskz_sub_epi32(open, v, _mm512_set1_epi32(1));
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
};

// The pass over a row's steps, in place (see ChunkedRows), `Chunks` one of
// the two above: for every lane, the greatest of the three cells above
// and the lane's own previous step, less one, in an open cell; 0 in a
// closed one. Whole blocks of 64 steps unrolled, so that each mask is
// read from a fixed place; then the steps left one at a time.
template <class Chunks>
[[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) inline void step_avx512(
    typename Chunks::Held* values, const unsigned char* mask, __m512i& before, __m512i& above,
    __m512i& left) {
  const __m512i after = _mm512_load_si512(values + 2 * Chunks::kLanes);  // values: the step before
  left = Chunks::less_one(
      mask, Chunks::greatest(Chunks::greatest(Chunks::greatest(before, above), after), left));
  _mm512_store_si512(values + Chunks::kLanes, left);
  before = above;
  above = after;
}

template <class Chunks>
__attribute__((target("avx512f,avx512bw"))) void sweep_steps_avx512(typename Chunks::Held* row,
                                                                    const unsigned char* cells,
                                                                    std::size_t steps) {
  constexpr std::size_t kLanes = Chunks::kLanes;
  __m512i left = _mm512_setzero_si512();
  __m512i before = _mm512_load_si512(row);  // the row above, steps t - 1 and t
  __m512i above = _mm512_load_si512(row + kLanes);
  std::size_t block = 0;
  for (; block + 64 <= steps; block += 64) {
    typename Chunks::Held* values = row + block * kLanes;
    const unsigned char* masks = cells + Chunks::mask_at(block);
#pragma GCC unroll 64
    for (std::size_t t = 0; t < 64; ++t) {
      step_avx512<Chunks>(values + t * kLanes, masks + Chunks::mask_at(t), before, above, left);
    }
  }
  for (std::size_t t = block; t < steps; ++t) {
    step_avx512<Chunks>(row + t * kLanes, cells + Chunks::mask_at(t), before, above, left);
  }
}

void Chunks32::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx512<Chunks32>(row, cells, steps);
}
void Chunks16::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx512<Chunks16>(row, cells, steps);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The 8-lane chunked rows (AVX2), for maps wider than Chunks16Avx2
// takes: 32-bit numbers, as Chunks16's. A step's cells are its sixteen
// bytes, the lanes' bytes first.
struct Chunks8 {
  using Held = std::int32_t;
  static constexpr Held kTop = kBlocked;
  static constexpr std::size_t kMaxColumns = kMaxChunkedColumns;
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kRows = 16;
  static constexpr std::size_t kBlock = 32;
  static constexpr std::size_t kStepBytes = 16;

  static bool open(const unsigned char* cells, std::size_t t, std::size_t lane) {
    return cells[t * 16 + lane] == '*';
  }

  // Steps [t, t + 32) from sixteen rows of bytes (rows[k] + t; here only
  // rows 0 to 7 are lanes): four rounds of interleaving, bytes, then pairs, fours
  // and eights, each within the two 16-byte halves, which hold bytes 0-15
  // and 16-31 of the rows.
  __attribute__((target("avx2"))) static void set_out(const unsigned char* const* rows,
                                                      std::size_t t, unsigned char* cells) {
    __m256i a[16];
    __m256i b[16];
    for (std::size_t k = 0; k < 16; k += 2) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + t));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + t));
      a[k] = _mm256_unpacklo_epi8(x, y);  // bytes 0-7 (16-23) of rows k, k + 1
      a[k + 1] = _mm256_unpackhi_epi8(x, y);
    }
    for (std::size_t q = 0; q < 16; q += 4) {  // rows q .. q + 3, bytes 4 at a time
      b[q] = _mm256_unpacklo_epi16(a[q], a[q + 2]);
      b[q + 1] = _mm256_unpackhi_epi16(a[q], a[q + 2]);
      b[q + 2] = _mm256_unpacklo_epi16(a[q + 1], a[q + 3]);
      b[q + 3] = _mm256_unpackhi_epi16(a[q + 1], a[q + 3]);
    }
    for (std::size_t h = 0; h < 16; h += 8) {  // rows h .. h + 7, bytes 2 at a time
      for (std::size_t s = 0; s < 4; ++s) {
        a[h + 2 * s] = _mm256_unpacklo_epi32(b[h + s], b[h + 4 + s]);
        a[h + 2 * s + 1] = _mm256_unpackhi_epi32(b[h + s], b[h + 4 + s]);
      }
    }
    unsigned char* to = cells + t * 16;
    for (std::size_t m = 0; m < 8; ++m) {
      const __m256i even = _mm256_unpacklo_epi64(a[m], a[8 + m]);  // steps 2m and 16 + 2m
      const __m256i odd = _mm256_unpackhi_epi64(a[m], a[8 + m]);
      auto* low = reinterpret_cast<__m128i*>(to + 32 * m);
      auto* high = reinterpret_cast<__m128i*>(to + 256 + 32 * m);
      _mm_storeu_si128(low, _mm256_castsi256_si128(even));
      _mm_storeu_si128(low + 1, _mm256_castsi256_si128(odd));
      _mm_storeu_si128(high, _mm256_extracti128_si256(even, 1));
      _mm_storeu_si128(high + 1, _mm256_extracti128_si256(odd, 1));
    }
  }

  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i greatest(__m256i a,
                                                                                        __m256i b) {
    return _mm256_max_epi32(a, b);
  }
  // An open lane's number less one, a closed lane's 0; `cells` the step's.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i less_one(
      const unsigned char* cells, __m256i v) {
    const __m256i open = _mm256_cmpeq_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells))),
        _mm256_set1_epi32('*'));
    return _mm256_and_si256(open, _mm256_sub_epi32(v, _mm256_set1_epi32(1)));
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
};

// The 16-lane chunked rows of AVX2, for maps of at most kMaxColumns
// columns: the 16-bit numbers of Chunks32, sixteen a register; the cells
// of Chunks8, every one of the sixteen bytes a lane's.
struct Chunks16Avx2 : Chunks8 {
  using Held = std::int16_t;
  static constexpr Held kTop = Chunks32::kTop;
  static constexpr std::size_t kMaxColumns = Chunks32::kMaxColumns;
  static constexpr std::size_t kLanes = 16;

  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i greatest(__m256i a,
                                                                                        __m256i b) {
    return _mm256_max_epi16(a, b);
  }
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i less_one(
      const unsigned char* cells, __m256i v) {
    const __m256i open = _mm256_cvtepi8_epi16(_mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), _mm_set1_epi8('*')));
    return _mm256_and_si256(open, _mm256_subs_epi16(v, _mm256_set1_epi16(1)));
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
};

// The pass of sweep_steps_avx512 for the two above, a step's cells its
// sixteen bytes.
template <class Chunks>
__attribute__((target("avx2"))) void sweep_steps_avx2(typename Chunks::Held* row,
                                                      const unsigned char* cells,
                                                      std::size_t steps) {
  auto* values = reinterpret_cast<__m256i*>(row);
  __m256i left = _mm256_setzero_si256();
  __m256i before = _mm256_load_si256(values);  // the row above, steps t - 1 and t
  __m256i above = _mm256_load_si256(values + 1);
  for (std::size_t t = 0; t < steps; ++t) {
    const __m256i after = _mm256_load_si256(values + t + 2);
    left = Chunks::less_one(
        cells + t * 16,
        Chunks::greatest(Chunks::greatest(Chunks::greatest(before, above), after), left));
    _mm256_store_si256(values + t + 1, left);
    before = above;
    above = after;
  }
}

void Chunks8::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx2<Chunks8>(row, cells, steps);
}
void Chunks16Avx2::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx2<Chunks16Avx2>(row, cells, steps);
}

// The rows from row 2 on with their columns in `kLanes` chunks of `steps`
// columns, one a lane: column c (from 1) is step (c - 1) % steps of lane
// (c - 1) / steps, and a row holds step t's values together, at
// (t + 1) * kLanes, with a step before and one after that repeat the
// neighbouring lanes' edge columns (the border's blocked value at either
// end). A lane then takes the offer from its left from its own previous
// step, so the pass runs kLanes columns at once with no move between
// lanes; the offer carried across into each lane's first column is added
// after the pass, one lane after the other, for as long as it improves
// the cells it reaches. One row of values is kept: the pass reads a step
// of the row above just before it writes the step before it. The row's
// bytes are set out the same way first: its chunks of bytes (each padded
// with blocked cells to a whole number of blocks where the row ends in
// it) turned into steps, a block of steps at a time, as `Chunks`
// (Chunks32, Chunks16, Chunks16Avx2 or Chunks8) holds them.
//
// A cell holds Chunks::kTop less its value, so that a blocked cell holds
// 0 and the pass's blend with blocked is a subtraction that zeroes the
// closed lanes; the smallest offer is the greatest number held. A cell
// no path reaches holds a number below 0 (-1 for row 1's, one less a
// step from there). Nor are the values held at most kUnreached:
// min(kUnreached, v) of every value made is what the capped pass makes
// (the cap commutes with a minimum and +1), so it is taken where a row is
// handed back. A reached value is at most 3N - 2 (a path of forward steps
// has N - 1 steps down at most, and as many to the right again as it
// took down-left), so for N up to Chunks::kMaxColumns every number held
// fits, and none but a blocked cell's is 0.
template <class Chunks>
class ChunkedRows {
 public:
  using Held = typename Chunks::Held;
  static constexpr std::size_t kLanes = Chunks::kLanes;

  explicit ChunkedRows(std::size_t n)
      : n_(n),
        steps_((n + kLanes - 1) / kLanes),
        stride_((steps_ + Chunks::kBlock - 1) / Chunks::kBlock * Chunks::kBlock),
        values_((steps_ + 2) * kLanes + 64 / sizeof(Held), kHeldBlocked),
        row_(aligned(values_)),
        chunks_(kLanes * stride_),
        cells_(stride_ * Chunks::kStepBytes) {}
  ChunkedRows(const ChunkedRows&) = delete;
  ChunkedRows& operator=(const ChunkedRows&) = delete;

  // Takes row 1, which the row pass made.
  void start(const Row& row) {
    for (std::size_t c = 1; c <= n_; ++c) {
      at(c) = c <= row.width ? held(row.value[c]) : kHeldBlocked;
    }
    width_ = row.width;
    edges();
  }

  // The next row from its bytes `text` (a word).
  void sweep(std::string_view text) {
    const std::size_t width = std::min(n_, text.size());
    // A chunk inside the row is read where the row is (past its steps, up
    // to the padding, it reads the next chunk's bytes or the reader's
    // slack, for steps never taken); one that the row ends in, or that
    // starts past it, is copied and padded with blocked cells.
    const unsigned char* rows[Chunks::kRows];
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const std::size_t first = lane * steps_;
      if (first + steps_ <= width && first + stride_ <= text.size() + Input::kSlack) {
        rows[lane] = bytes + first;
        continue;
      }
      const std::size_t held = first < width ? std::min(steps_, width - first) : 0;
      unsigned char* chunk = chunks_.data() + lane * stride_;
      if (held > 0) std::memcpy(chunk, bytes + first, held);
      std::memset(chunk + held, '.', stride_ - held);
      rows[lane] = chunk;
    }
    for (std::size_t lane = kLanes; lane < Chunks::kRows; ++lane)
      rows[lane] = rows[0];  // not taken
    for (std::size_t t = 0; t < stride_; t += Chunks::kBlock) {
      Chunks::set_out(rows, t, cells_.data());
    }
    Chunks::pass(row_, cells_.data(), steps_);
    // The offer carried in from the lane before, into each lane's first
    // columns: it improves a run of open cells from the first, if any.
    for (std::size_t lane = 1; lane < kLanes; ++lane) {
      Held carried = row_[steps_ * kLanes + lane - 1];
      for (std::size_t t = 0; t < steps_; ++t) {
        Held& cell = row_[(t + 1) * kLanes + lane];
        if (!Chunks::open(cells_.data(), t, lane) || carried - 1 <= cell) break;
        cell = --carried;
      }
    }
    edges();
    width_ = width;
  }

  // The last row swept, as the row pass holds it.
  void finish(Row& row) const {
    row.value.assign(n_ + 2, kBlocked);
    for (std::size_t c = 1; c <= n_; ++c) {
      const Held h = at(c);
      row.value[c] = h == kHeldBlocked ? kBlocked
                     : h < 0           ? kUnreached
                                       : std::min(kUnreached, Chunks::kTop - h);
    }
    row.width = width_;
  }

 private:
  static constexpr Held kHeldBlocked = 0;
  static Held held(std::int32_t value) {
    if (value == kBlocked) return kHeldBlocked;
    return value >= kUnreached ? Held{-1} : static_cast<Held>(Chunks::kTop - value);
  }

  // The row's steps start on a 64-byte line, so that no load or store of
  // a step's values is split between two lines.
  static Held* aligned(std::vector<Held>& values) {
    const auto misaligned = reinterpret_cast<std::uintptr_t>(values.data()) % 64;
    return values.data() + (misaligned == 0 ? 0 : (64 - misaligned) / sizeof(Held));
  }
  Held& at(std::size_t column) const {
    const std::size_t t = (column - 1) % steps_;
    const std::size_t lane = (column - 1) / steps_;
    return row_[(t + 1) * kLanes + lane];
  }
  // The steps before and after: each lane's neighbours' edge columns.
  void edges() const {
    Held* v = row_;
    const std::size_t after = (steps_ + 1) * kLanes;
    v[0] = kHeldBlocked;
    for (std::size_t lane = 1; lane < kLanes; ++lane) v[lane] = v[steps_ * kLanes + lane - 1];
    for (std::size_t lane = 0; lane + 1 < kLanes; ++lane) v[after + lane] = v[kLanes + lane + 1];
    v[after + kLanes - 1] = kHeldBlocked;
  }

  std::size_t n_;
  std::size_t steps_;   // columns a lane
  std::size_t stride_;  // a chunk's bytes, padded
  std::size_t width_ = 0;
  std::vector<Held> values_;           // a line more than the steps
  Held* row_;                          // the steps, in values_
  std::vector<unsigned char> chunks_;  // lane by lane
  std::vector<unsigned char> cells_;   // step by step, as Chunks holds them
};

// The rows from row i (2) on through the chunked rows, if row 1 was full
// (as every map's is: its size follows what the file holds) and N is at
// most Chunks::kMaxColumns; `prev` is then the last row swept, and i the
// first row that could not be read (or N + 1). False, and nothing read,
// otherwise.
template <class Chunks>
bool sweep_chunked(Input& in, std::int64_t& i, std::int64_t N, std::size_t n, Row& prev) {
  if (prev.width != n || n > Chunks::kMaxColumns) return false;
  ChunkedRows<Chunks> rows(n);
  rows.start(prev);
  std::string_view row;
  for (; i <= N && in.read_word(row); ++i) rows.sweep(row);
  rows.finish(prev);
  return true;
}
#endif

// A cell's value as the result gives it: a blocked one is 0.
std::int32_t result_value(std::int32_t v) {
  return v == kBlocked ? 0 : v;
}

}  // namespace

bool sweep_path_available(SweepPath path) {
  if (path == SweepPath::best || path == SweepPath::portable) return true;
#if defined(__x86_64__)
  switch (path) {
    case SweepPath::chunks32:
    case SweepPath::chunks16:
      return cpu::has_avx512();
    case SweepPath::chunks16_avx2:
    case SweepPath::chunks8:
      return cpu::has_avx2();
    default:
      return cpu::has_sse41();  // narrow
  }
#elif defined(__aarch64__)
  return path == SweepPath::narrow;
#else
  return false;
#endif
}

namespace {
// The pass `best` stands for on this processor.
SweepPath best_path() {
  for (const SweepPath path : {SweepPath::chunks32, SweepPath::chunks16_avx2, SweepPath::narrow}) {
    if (sweep_path_available(path)) return path;
  }
  return SweepPath::portable;
}
}  // namespace

std::optional<std::int32_t> sweep_map(Input& in, SweepPath path) {
  if (path == SweepPath::best) path = best_path();
  std::int32_t N = 0;
  if (!in.read(N) || N < 1) return std::nullopt;
  if (N == 1) return 1;
  const std::size_t n = static_cast<std::size_t>(N);

  std::string_view row;
  Row prev;
  Row cur;
  prev.value.assign(3, kBlocked);
  cur.value.assign(3, kBlocked);
  for (std::int64_t i = 1; i <= N; ++i) {
#if defined(__x86_64__)
    // A map too wide for 16-bit numbers goes the 32-bit way.
    const bool avx512 = path == SweepPath::chunks32 || path == SweepPath::chunks16;
    const bool avx2 = path == SweepPath::chunks16_avx2 || path == SweepPath::chunks8;
    if (i == 2 && ((path == SweepPath::chunks32 && cpu::has_avx512() &&
                    sweep_chunked<Chunks32>(in, i, N, n, prev)) ||
                   (avx512 && cpu::has_avx512() && sweep_chunked<Chunks16>(in, i, N, n, prev)) ||
                   (path == SweepPath::chunks16_avx2 && cpu::has_avx2() &&
                    sweep_chunked<Chunks16Avx2>(in, i, N, n, prev)) ||
                   (avx2 && cpu::has_avx2() && sweep_chunked<Chunks8>(in, i, N, n, prev)))) {
      if (i > N) break;
    }
#endif
    if (!in.read_word(row)) {
      // Rows i .. N all repeat the last row read (none read: all blocked),
      // whose cells `prev` shows: an open cell never holds kBlocked.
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
    widen(prev, cur, std::min(n, row.size()));
    sweep_row(i, row, n, prev, cur, path);
    std::swap(prev, cur);
  }
  return result_value(n <= prev.width ? prev.value[n] : kBlocked);
}
