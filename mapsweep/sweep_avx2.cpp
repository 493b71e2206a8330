// The AVX2 paths of the map sweep: the chunked rows
// (mapsweep/chunked_rows.hpp) in 16 lanes of 16-bit numbers (avx2_i16x16,
// maps of at most 10922 columns) or 8 lanes of 32-bit ones (avx2_i32x8),
// a step's cells its sixteen bytes.
// Cost: O(N) a row; memory one row of N values and the row's bytes set
// out (2N bytes).
// Checked by tests/mapsweep_test.cpp and fuzz/sweep_fuzz.cpp, as every path.
#include "mapsweep/chunked_rows.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

namespace sweep_rows {
namespace {

// The 8-lane chunked rows (AVX2), for maps wider than Avx2I16x16
// takes: 32-bit numbers, as Avx512I32x16's. A step's cells are its sixteen
// bytes, the lanes' bytes first.
struct Avx2I32x8 {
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
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline bool above_anywhere(
      __m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpgt_epi32(a, b)) != 0;
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
  static void carry(Held* row, const unsigned char* cells, std::size_t steps, const Held* offers);
};

// The 16-lane chunked rows of AVX2, for maps of at most kMaxColumns
// columns: the 16-bit numbers of Avx512I16x32, sixteen a register; the cells
// of Avx2I32x8, every one of the sixteen bytes a lane's.
struct Avx2I16x16 : Avx2I32x8 {
  using Held = std::int16_t;
  static constexpr Held kTop = kTop16;
  static constexpr std::size_t kMaxColumns = kMaxColumns16;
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
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline bool above_anywhere(
      __m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpgt_epi16(a, b)) != 0;
  }
  static void pass(Held* row, const unsigned char* cells, std::size_t steps);
  static void carry(Held* row, const unsigned char* cells, std::size_t steps, const Held* offers);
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

// carry_avx512's round of the offers carried across, for the two above.
template <class Chunks>
__attribute__((target("avx2"))) void carry_avx2(typename Chunks::Held* row,
                                                const unsigned char* cells, std::size_t steps,
                                                const typename Chunks::Held* offers) {
  auto* values = reinterpret_cast<__m256i*>(row);
  __m256i offer = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offers));
  for (std::size_t t = 0; t < steps; ++t) {
    offer = Chunks::less_one(cells + t * 16, offer);
    const __m256i held = _mm256_load_si256(values + t + 1);
    if (!Chunks::above_anywhere(offer, held)) return;
    _mm256_store_si256(values + t + 1, Chunks::greatest(offer, held));
  }
}

void Avx2I32x8::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx2<Avx2I32x8>(row, cells, steps);
}
void Avx2I16x16::pass(Held* row, const unsigned char* cells, std::size_t steps) {
  sweep_steps_avx2<Avx2I16x16>(row, cells, steps);
}
void Avx2I32x8::carry(Held* row, const unsigned char* cells, std::size_t steps,
                      const Held* offers) {
  carry_avx2<Avx2I32x8>(row, cells, steps, offers);
}
void Avx2I16x16::carry(Held* row, const unsigned char* cells, std::size_t steps,
                       const Held* offers) {
  carry_avx2<Avx2I16x16>(row, cells, steps, offers);
}

}  // namespace

bool sweep_avx2_i16x16(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_chunked<Avx2I16x16>(in, i, N, prev, cur);
}
bool sweep_avx2_i32x8(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row& cur) {
  return sweep_chunked<Avx2I32x8>(in, i, N, prev, cur);
}

}  // namespace sweep_rows
#endif
