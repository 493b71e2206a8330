// The x86-64 paths of the key kernels:
//   sse2 (part of every x86-64): the sort a bitonic network of six vector
//     steps, two values a register, each step's partner lanes by 64-bit
//     shifts; the merge with the second half reversed (a byte swap) so
//     that the 16 bytes are a bitonic sequence, then four vector steps
//     (partners 8, 4, 2, 1 lanes apart, by dword and word shuffles and
//     16-bit shifts); the packing a key a register, each byte's bit made
//     as a float power of two in 32-bit lanes and converted;
//   avx2 (at the avx2 level, chosen at run time): the same network four
//     values a register, each step's partner lanes by one byte shuffle and
//     its choice by one blend; the merge two pairs a register; the packing
//     two keys a register, each bit by a variable shift of 1.
// The values past the last whole register go the next narrower way.
// Cost: about 55 instructions a value (sse2), 8 (avx2); a merge 45, 10;
// a packing 50, 18. Checked by tests/decoder_test.cpp (each path against
// its definition, in batches of every length across the registers, at
// every level the processor allows) and fuzz/decoder_fuzz.cpp.
#include "decoder/key_kernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

namespace key_kernels {

template <int J, int K>
__m128i bitonic_step(__m128i x) {
  constexpr auto low_lanes = static_cast<long long>(lanes(J, K, false));
  constexpr auto min_lanes = static_cast<long long>(lanes(J, K, true));
  const __m128i low = _mm_set1_epi64x(low_lanes);
  const __m128i take_min = _mm_set1_epi64x(min_lanes);
  const __m128i partner = _mm_or_si128(_mm_and_si128(low, _mm_srli_epi64(x, 8 * J)),
                                       _mm_andnot_si128(low, _mm_slli_epi64(x, 8 * J)));
  const __m128i lo = _mm_min_epu8(x, partner);
  const __m128i hi = _mm_max_epu8(x, partner);
  return _mm_or_si128(_mm_and_si128(take_min, lo), _mm_andnot_si128(take_min, hi));
}

static __m128i sort_sse2(__m128i v) {
  v = bitonic_step<1, 2>(v);
  v = bitonic_step<2, 4>(v);
  v = bitonic_step<1, 4>(v);
  v = bitonic_step<4, 8>(v);
  v = bitonic_step<2, 8>(v);
  return bitonic_step<1, 8>(v);
}

void sort_batch_sse2(std::uint64_t* values, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    auto* p = reinterpret_cast<__m128i*>(values + i);
    _mm_storeu_si128(p, sort_sse2(_mm_loadu_si128(p)));
  }
  if (i < n) {
    auto* p = reinterpret_cast<__m128i*>(values + i);
    _mm_storel_epi64(p, sort_sse2(_mm_loadl_epi64(p)));
  }
}

// One step of the bitonic merge: lanes `partner` apart meet, and the
// lower lane of each pair (those in `low`) keeps the smaller byte.
inline __m128i merge_step(__m128i x, __m128i partner, __m128i low) {
  const __m128i lo = _mm_min_epu8(x, partner);
  const __m128i hi = _mm_max_epu8(x, partner);
  return _mm_or_si128(_mm_and_si128(low, lo), _mm_andnot_si128(low, hi));
}

void merge_sse2(std::uint64_t* halves, std::size_t n) {
  const __m128i low4 = _mm_set1_epi64x(0x00000000ffffffff);
  const __m128i low2 = _mm_set1_epi32(0x0000ffff);
  const __m128i low1 = _mm_set1_epi16(0x00ff);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t* pair = halves + 2 * i;
    // Ascending, then descending: a bitonic run.
    __m128i x = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(pair[1])),
                               static_cast<long long>(pair[0]));
    const __m128i swapped = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2));
    x = _mm_unpacklo_epi64(_mm_min_epu8(x, swapped), _mm_max_epu8(x, swapped));
    x = merge_step(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)), low4);
    x = merge_step(x,
                   _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)),
                                       _MM_SHUFFLE(2, 3, 0, 1)),
                   low2);
    x = merge_step(x, _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)), low1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pair), x);
  }
}

// The packing a key a register: the low nibbles of each pair of bytes
// into one byte, narrowed to 8 bytes; each byte's bit, at i plus its high
// nibble (at most 30), made as the float 2^(i + h) and converted (exact
// below 2^31), the sixteen ORed together.
void pack_sse2(std::uint64_t* halves, std::size_t n) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i low_byte = _mm_set1_epi16(0x00ff);
  const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i exponent_one = _mm_set1_epi32(127 << 23);
  const __m128i zero = _mm_setzero_si128();
  const auto bit = [&](__m128i at) {
    return _mm_cvttps_epi32(_mm_castsi128_ps(_mm_add_epi32(_mm_slli_epi32(at, 23), exponent_one)));
  };
  for (std::size_t i = 0; i < n; ++i) {
    auto* p = reinterpret_cast<__m128i*>(halves + 2 * i);
    const __m128i x = _mm_loadu_si128(p);
    const __m128i low = _mm_and_si128(x, nibble);
    const __m128i pairs = _mm_and_si128(_mm_or_si128(low, _mm_srli_epi16(low, 4)), low_byte);
    const __m128i at = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(x, 4), nibble), lane);
    const __m128i at_low = _mm_unpacklo_epi8(at, zero);
    const __m128i at_high = _mm_unpackhi_epi8(at, zero);
    __m128i bits = _mm_or_si128(
        _mm_or_si128(bit(_mm_unpacklo_epi16(at_low, zero)), bit(_mm_unpackhi_epi16(at_low, zero))),
        _mm_or_si128(bit(_mm_unpacklo_epi16(at_high, zero)),
                     bit(_mm_unpackhi_epi16(at_high, zero))));
    bits = _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(1, 0, 3, 2)));
    bits = _mm_or_si128(bits, _mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 3, 0, 1)));
    _mm_storeu_si128(
        p, _mm_unpacklo_epi64(_mm_packus_epi16(pairs, pairs), _mm_unpacklo_epi32(bits, zero)));
  }
}

template <int J, int K>
__attribute__((target("avx2"))) __m256i bitonic_step_avx2(__m256i x) {
  constexpr long long partner0 = partner_lanes(J, 0);
  constexpr long long partner1 = partner_lanes(J, 1);
  constexpr auto min_lanes = static_cast<long long>(lanes(J, K, true));
  const __m256i partner = _mm256_set_epi64x(partner1, partner0, partner1, partner0);
  const __m256i take_min = _mm256_set1_epi64x(min_lanes);
  const __m256i other = _mm256_shuffle_epi8(x, partner);
  return _mm256_blendv_epi8(_mm256_max_epu8(x, other), _mm256_min_epu8(x, other), take_min);
}

template <int J>
__attribute__((target("avx2"))) __m256i merge_step_avx2(__m256i x) {
  constexpr long long partner0 = merge_partners(J, 0);
  constexpr long long partner1 = merge_partners(J, 1);
  constexpr long long low0 = merge_low(J, 0);
  constexpr long long low1 = merge_low(J, 1);
  const __m256i partner = _mm256_set_epi64x(partner1, partner0, partner1, partner0);
  const __m256i low = _mm256_set_epi64x(low1, low0, low1, low0);
  const __m256i other = _mm256_shuffle_epi8(x, partner);
  return _mm256_blendv_epi8(_mm256_max_epu8(x, other), _mm256_min_epu8(x, other), low);
}

// The same merge two pairs a register, each in a 128-bit half; a last
// odd pair by sse2.
__attribute__((target("avx2"))) void merge_avx2(std::uint64_t* halves, std::size_t n) {
  constexpr long long reverse0 = merge_partners(0, 0);
  constexpr long long reverse1 = merge_partners(0, 1);
  const __m256i reverse = _mm256_set_epi64x(reverse1, reverse0, reverse1, reverse0);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    auto* p = reinterpret_cast<__m256i*>(halves + 2 * i);
    __m256i x = _mm256_shuffle_epi8(_mm256_loadu_si256(p), reverse);
    x = merge_step_avx2<8>(x);
    x = merge_step_avx2<4>(x);
    x = merge_step_avx2<2>(x);
    x = merge_step_avx2<1>(x);
    _mm256_storeu_si256(p, x);
  }
  _mm256_zeroupper();  // else the SSE code after runs slower, upper halves dirty
  merge_sse2(halves + 2 * i, n - i);
}

// One key's bits from its 16 positions `at` (i plus each byte's high
// nibble): a variable shift of 1 in 32-bit lanes, ORed into every lane.
static __attribute__((target("avx2"))) __m128i bits_avx2(__m128i at) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i b =
      _mm256_or_si256(_mm256_sllv_epi32(one, _mm256_cvtepu8_epi32(at)),
                      _mm256_sllv_epi32(one, _mm256_cvtepu8_epi32(_mm_unpackhi_epi64(at, at))));
  __m128i c = _mm_or_si128(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
  c = _mm_or_si128(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_or_si128(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 3, 0, 1)));
}

// The same packing two keys a register, each in a 128-bit half; a last
// odd key by sse2.
__attribute__((target("avx2"))) void pack_avx2(std::uint64_t* halves, std::size_t n) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i low_byte = _mm256_set1_epi16(0x00ff);
  const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                        2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    auto* p = reinterpret_cast<__m256i*>(halves + 2 * i);
    const __m256i x = _mm256_loadu_si256(p);
    const __m256i low = _mm256_and_si256(x, nibble);
    const __m256i pairs =
        _mm256_and_si256(_mm256_or_si256(low, _mm256_srli_epi16(low, 4)), low_byte);
    const __m256i at = _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(x, 4), nibble), lane);
    const __m256i bits =
        _mm256_inserti128_si256(_mm256_castsi128_si256(bits_avx2(_mm256_castsi256_si128(at))),
                                bits_avx2(_mm256_extracti128_si256(at, 1)), 1);
    _mm256_storeu_si256(p,
                        _mm256_unpacklo_epi64(_mm256_packus_epi16(pairs, pairs),
                                              _mm256_unpacklo_epi32(bits, _mm256_setzero_si256())));
  }
  _mm256_zeroupper();  // else the SSE code after runs slower, upper halves dirty
  pack_sse2(halves + 2 * i, n - i);
}

__attribute__((target("avx2"))) void sort_batch_avx2(std::uint64_t* values, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* p = reinterpret_cast<__m256i*>(values + i);
    __m256i v = _mm256_loadu_si256(p);
    v = bitonic_step_avx2<1, 2>(v);
    v = bitonic_step_avx2<2, 4>(v);
    v = bitonic_step_avx2<1, 4>(v);
    v = bitonic_step_avx2<4, 8>(v);
    v = bitonic_step_avx2<2, 8>(v);
    v = bitonic_step_avx2<1, 8>(v);
    _mm256_storeu_si256(p, v);
  }
  _mm256_zeroupper();  // else the SSE code after runs slower, upper halves dirty
  sort_batch_sse2(values + i, n - i);
}

}  // namespace key_kernels

#endif
