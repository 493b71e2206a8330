// The AVX-512 paths of the map sweep: the chunked rows
// (mapsweep/chunked_rows.hpp) in 32 lanes of 16-bit numbers
// (avx512vbmi_i16x32 and avx512_i16x32, maps of at most 10922 columns)
// or 16 lanes of 32-bit ones (avx512_i32x16), a step's open cells a mask.
// Cost: O(N) a row; memory one row of N values and the row's cells set
// out (N / 8 bytes).
// Checked by tests/mapsweep_test.cpp and fuzz/sweep_fuzz.cpp, as every path.
#include "mapsweep/chunked_rows.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>

namespace sweep_rows {
namespace {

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

// The 32-lane chunked rows (AVX-512 BW), for maps of at most kMaxColumns
// columns: 16-bit numbers, 32 a register (see ChunkedRows for what they
// hold: kTop less a cell's value, so that the values of at most 3N - 2
// that a map of N columns can reach stay above 0; a cell no path reaches
// holds no less than -N, a row's step down taking one at most, and the
// subtraction saturates besides). A
// step's cells are a mask, bit l set where lane l's cell is open, four
// bytes a step; 64 steps at a time, in the order set_out leaves them:
// step t of a block at byte 16 * (t % 16) + 4 * (t / 16).
struct Avx512I16x32 {
  using Held = std::int16_t;
  static constexpr Held kTop = kTop16;
  static constexpr std::size_t kMaxColumns = kMaxColumns16;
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
  [[gnu::always_inline]] __attribute__((target("avx512f,avx512bw"))) static inline bool
  above_anywhere(__m512i a, __m512i b) {
    return _mm512_cmpgt_epi16_mask(a, b) != 0;
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
  static void carry(Held* row, const unsigned char* cells, std::size_t steps, const Held* offers);
};

// The 32-lane chunked rows of Avx512I16x32, their cells set out by bit
// transposes (VBMI and GFNI): each lane's 64 cells of a block compared
// with '*' into a mask, the masks' bytes gathered eight lanes a register
// so that each 64-bit word holds eight lanes' cells of eight steps
// (vpermb), each such 8 x 8 block of bits turned (vgf2p8affineqb) so that
// a byte holds one step's eight lanes, then the four registers' bytes
// put in step order (vpermt2b, vpermt2w): about half the instructions of
// the interleaving rounds. Step t's mask at byte 4 * t.
struct Avx512VbmiI16x32 : Avx512I16x32 {
  // The permutes' orders. gather: byte 8b + 7 - j of a register of eight
  // lanes' masks is byte b of lane j's (the block of steps 8b .. 8b + 7,
  // its lanes in reverse, as the transform takes a matrix's rows). pairs:
  // byte 2i + h of the first (second) 64 is step i (32 + i) of register h
  // of two. quads: word 2i + h of the first (second) 32 is pair i (16 + i)
  // of register h of two, lanes 0 .. 15 then 16 .. 31.
  struct Orders {
    alignas(64) std::array<unsigned char, 64> gather;
    alignas(64) std::array<unsigned char, 128> pairs;
    alignas(64) std::array<std::uint16_t, 64> quads;
  };
  static constexpr Orders kOrders = [] {
    Orders o{};
    for (std::size_t b = 0; b < 8; ++b) {
      for (std::size_t j = 0; j < 8; ++j)
        o.gather[8 * b + 7 - j] = static_cast<unsigned char>(8 * j + b);
    }
    for (std::size_t k = 0; k < 128; ++k) {
      o.pairs[k] = static_cast<unsigned char>(k % 2 << 6 | (k / 64 * 32 + k % 64 / 2));
    }
    for (std::size_t w = 0; w < 64; ++w) {
      o.quads[w] = static_cast<std::uint16_t>(w % 2 << 5 | (w / 32 * 16 + w % 32 / 2));
    }
    return o;
  }();

  static std::size_t mask_at(std::size_t t) { return 4 * t; }
  static bool open(const unsigned char* cells, std::size_t t, std::size_t lane) {
    return lane_open<std::uint32_t>(cells + mask_at(t), lane);
  }

  __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni"))) static void set_out(
      const unsigned char* const* rows, std::size_t t, unsigned char* cells) {
    const __m512i star = _mm512_set1_epi8('*');
    alignas(64) std::uint64_t masks[kLanes];  // bit s: the lane's cell at step t + s open
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      _store_mask64(reinterpret_cast<__mmask64*>(masks + lane),
                    _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(rows[lane] + t), star));
    }
    const __m512i gather = _mm512_load_si512(kOrders.gather.data());
    // Bit j of byte k of a matrix times this: bit k of the matrix's row
    // 7 - j; with the rows reversed, lane j's cell of step 8b + k.
    const __m512i unit = _mm512_set1_epi64(0x8040201008040201);
    __m512i steps[4];  // byte s: step s's cells of lanes 8g .. 8g + 7
    for (std::size_t g = 0; g < 4; ++g) {
      const __m512i lanes = _mm512_load_si512(masks + 8 * g);
      steps[g] = _mm512_gf2p8affine_epi64_epi8(unit, _mm512_permutexvar_epi8(gather, lanes), 0);
    }
    const __m512i pairs_low = _mm512_load_si512(kOrders.pairs.data());
    const __m512i pairs_high = _mm512_load_si512(kOrders.pairs.data() + 64);
    const __m512i quads_low = _mm512_load_si512(kOrders.quads.data());
    const __m512i quads_high = _mm512_load_si512(kOrders.quads.data() + 32);
    const __m512i low01 = _mm512_permutex2var_epi8(steps[0], pairs_low, steps[1]);
    const __m512i high01 = _mm512_permutex2var_epi8(steps[0], pairs_high, steps[1]);
    const __m512i low23 = _mm512_permutex2var_epi8(steps[2], pairs_low, steps[3]);
    const __m512i high23 = _mm512_permutex2var_epi8(steps[2], pairs_high, steps[3]);
    unsigned char* block = cells + mask_at(t);
    _mm512_storeu_si512(block, _mm512_permutex2var_epi16(low01, quads_low, low23));
    _mm512_storeu_si512(block + 64, _mm512_permutex2var_epi16(low01, quads_high, low23));
    _mm512_storeu_si512(block + 128, _mm512_permutex2var_epi16(high01, quads_low, high23));
    _mm512_storeu_si512(block + 192, _mm512_permutex2var_epi16(high01, quads_high, high23));
  }

  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
  static void carry(Held* row, const unsigned char* cells, std::size_t steps, const Held* offers);
};

// The 16-lane chunked rows (AVX-512), for the other maps: 32-bit numbers,
// kBlocked less a cell's value. A step's mask takes two bytes; step t of
// a block of 64 at byte 8 * (t % 16) + 2 * (t / 16).
struct Avx512I32x16 {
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
  [[gnu::always_inline]] __attribute__((target("avx512f"))) static inline bool above_anywhere(
      __m512i a, __m512i b) {
    return _mm512_cmpgt_epi32_mask(a, b) != 0;
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
  static void carry(Held* row, const unsigned char* cells, std::size_t steps, const Held* offers);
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

// The offers carried across into the lanes' first steps, every lane at
// once (see ChunkedRows::sweep): `offers` one a lane, each less one a
// step (0 past a closed cell), taken where it is above what the cell
// holds, for as long as it is above in some lane.
template <class Chunks>
__attribute__((target("avx512f,avx512bw"))) void carry_avx512(typename Chunks::Held* row,
                                                              const unsigned char* cells,
                                                              std::size_t steps,
                                                              const typename Chunks::Held* offers) {
  __m512i offer = _mm512_loadu_si512(offers);
  for (std::size_t t = 0; t < steps; ++t) {
    typename Chunks::Held* values = row + (t + 1) * Chunks::kLanes;
    offer = Chunks::less_one(cells + Chunks::mask_at(t), offer);
    const __m512i held = _mm512_load_si512(values);
    if (!Chunks::above_anywhere(offer, held)) return;
    _mm512_store_si512(values, Chunks::greatest(offer, held));
  }
}

void Avx512I16x32::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx512<Avx512I16x32>(row, cells, steps);
}
void Avx512VbmiI16x32::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx512<Avx512VbmiI16x32>(row, cells, steps);
}
void Avx512I32x16::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx512<Avx512I32x16>(row, cells, steps);
}
void Avx512I16x32::carry(Held* row, const unsigned char* cells, std::size_t steps,
                         const Held* offers) {
  carry_avx512<Avx512I16x32>(row, cells, steps, offers);
}
void Avx512VbmiI16x32::carry(Held* row, const unsigned char* cells, std::size_t steps,
                             const Held* offers) {
  carry_avx512<Avx512VbmiI16x32>(row, cells, steps, offers);
}
void Avx512I32x16::carry(Held* row, const unsigned char* cells, std::size_t steps,
                         const Held* offers) {
  carry_avx512<Avx512I32x16>(row, cells, steps, offers);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

bool sweep_avx512vbmi_i16x32(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_chunked<Avx512VbmiI16x32>(in, i, N, prev, cur);
}
bool sweep_avx512_i16x32(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_chunked<Avx512I16x32>(in, i, N, prev, cur);
}
bool sweep_avx512_i32x16(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_chunked<Avx512I32x16>(in, i, N, prev, cur);
}

}  // namespace sweep_rows
#endif
