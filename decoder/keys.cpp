// The sorting networks of the packed sorted key, a batch of values at a
// time: each value's eight byte lanes in ascending order.
//   portable: 19 exchanges a value, by masks rather than branches;
//   sse2 (x86-64): a bitonic network of six vector steps, two values a
//     register, each step's partner lanes by 64-bit shifts;
//   avx2 (x86-64, at the avx2 level): the same network four values a
//     register, each step's partner lanes by one byte shuffle and its
//     choice by one blend;
//   neon (little-endian aarch64): the same two values a register, by
//     table look-ups and bit selects.
// The values past the last whole register go the next narrower way.
// And the merges of a wide key's two sorted halves into its 16 sorted
// bytes:
//   portable: 16 steps of a merge, each taking the smaller front byte
//     by masks rather than branches;
//   sse2 (x86-64): the second half reversed (a byte swap) makes the 16
//     bytes a bitonic sequence, then four vector steps (partners 8, 4,
//     2, 1 lanes apart, by dword and word shuffles and 16-bit shifts);
//   avx2 (x86-64, at the avx2 level): the same, two pairs a register,
//     the reversal and each step's partners by one byte shuffle;
//   neon (little-endian aarch64): the same a pair a register.
// The tables of paths are at the end (runframe/paths.hpp).
// And the packings of a wide key's 16 sorted bytes into 95 bits: their
// low nibbles as they lie (64 bits), and their high nibbles, which rise
// with them, as a set of 31 bits, byte i's at bit i plus its high nibble
// (the bits tell each byte's high nibble back):
//   portable: the low nibbles by shifts and masks, the bits by eight
//     look-ups of a pair of bytes;
//   sse2 (x86-64): a key a register, each byte's bit made as a float
//     power of two in 32-bit lanes and converted;
//   avx2 (x86-64, at the avx2 level): two keys a register, each bit by a
//     variable shift of 1;
//   neon (little-endian aarch64): the same, each bit by a shift of 1.
// Cost: O(n); about 55 instructions a value (sse2), 8 (avx2), 15
// (neon, by the code's count), 280 (portable); a merge about 45 (sse2),
// 10 (avx2), 20 (neon), 130 (portable); a packing about 18 (avx2), 50
// (sse2), 25 (neon, by the code's count), 75 (portable).
// Checked by tests/decoder_test.cpp (every path against std::sort on
// every value of two byte values and on random ones, in batches of every
// length up to 40; every merge likewise on 16 bytes; the packing against
// its definition on every multiset of 16 bytes over six values, each
// packed apart from the others, and on random ones) and
// fuzz/decoder_fuzz.cpp.
// The wide32 key takes these a 16-byte half at a time (sort_wide32(),
// pack_wide32()), with a portable split between its two sorts (a byte
// lane's min and max by masks: about 40 instructions a key); checked
// against its definition at every length and every count of two byte
// values in either half, and its packing on every multiset of 32 bytes
// over six values.
#include "decoder/keys.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// The eight lanes of x in ascending order, by 19 exchanges.
std::uint64_t sort_lanes_portable(std::uint64_t x) {
  std::array<unsigned, 8> b{};
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<unsigned>(x >> (8 * i)) & 0xffu;
  // Each exchange by a mask rather than a branch (the words' bytes are
  // random to the branch predictor).
  auto [b0, b1, b2, b3, b4, b5, b6, b7] = b;
  const auto ce = [](unsigned& x, unsigned& y) {
    const unsigned swap = (x ^ y) & (0u - static_cast<unsigned>(y < x));
    x ^= swap;
    y ^= swap;
  };
  ce(b0, b2);
  ce(b1, b3);
  ce(b4, b6);
  ce(b5, b7);
  ce(b0, b4);
  ce(b1, b5);
  ce(b2, b6);
  ce(b3, b7);
  ce(b0, b1);
  ce(b2, b3);
  ce(b4, b5);
  ce(b6, b7);
  ce(b2, b4);
  ce(b3, b5);
  ce(b1, b4);
  ce(b3, b6);
  ce(b1, b2);
  ce(b3, b4);
  ce(b5, b6);
  b = {b0, b1, b2, b3, b4, b5, b6, b7};
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k |= std::uint64_t{b[i]} << (8 * i);
  return k;
}

void sort_portable(std::uint64_t* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) values[i] = sort_lanes_portable(values[i]);
}

// Two sorted halves into one sorted run of 16 lanes: each step takes the
// smaller front lane (the first half's on a tie), past the end of a half
// a value above every byte.
void merge_pair_portable(std::uint64_t& low, std::uint64_t& high) {
  std::array<unsigned, 9> a{}, b{};
  for (std::size_t i = 0; i < 8; ++i) {
    a[i] = static_cast<unsigned>(low >> (8 * i)) & 0xffu;
    b[i] = static_cast<unsigned>(high >> (8 * i)) & 0xffu;
  }
  a[8] = b[8] = 256;
  std::size_t i = 0, j = 0;
  std::uint64_t out[2] = {0, 0};
  for (std::size_t k = 0; k < 16; ++k) {
    const unsigned take_a = 0u - static_cast<unsigned>(a[i] <= b[j]);
    const unsigned lane = (a[i] & take_a) | (b[j] & ~take_a);
    out[k / 8] |= std::uint64_t{lane} << (8 * (k % 8));
    i += take_a & 1u;
    j += ~take_a & 1u;
  }
  low = out[0];
  high = out[1];
}

void merge_portable(std::uint64_t* halves, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) merge_pair_portable(halves[2 * i], halves[2 * i + 1]);
}

// The portable packing (decoder/keys.hpp, pack_wide()): the low nibbles
// by three shift-and-mask steps a half, the high nibbles' bits by eight
// look-ups of a pair of bytes.
//
// The low nibble of each byte of x, packed: byte i's at bits 4i.
constexpr std::uint64_t low_nibbles(std::uint64_t x) {
  x &= 0x0f0f0f0f0f0f0f0fu;
  x = (x | x >> 4) & 0x00ff00ff00ff00ffu;
  x = (x | x >> 8) & 0x0000ffff0000ffffu;
  return (x | x >> 16) & 0xffffffffu;
}

// The high nibbles of bytes 2k and 2k + 1 of x as one byte, in bits 16k
// to 16k + 7 (2k's low); the other bits 0.
constexpr std::uint64_t high_nibble_pairs(std::uint64_t x) {
  const std::uint64_t h = (x >> 4) & 0x0f0f0f0f0f0f0f0fu;
  return (h | h >> 4) & 0x00ff00ff00ff00ffu;
}

// kPairBits[k][a | b << 4]: the bits of the sorted bytes 2k and 2k + 1
// whose high nibbles are a and b, bits 2k + a and 2k + 1 + b.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kPairBits = [] {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (unsigned k = 0; k < 8; ++k) {
    for (unsigned pair = 0; pair < 256; ++pair) {
      const unsigned a = pair & 15, b = pair >> 4;
      t[k][pair] = (std::uint32_t{1} << (2 * k + a)) | (std::uint32_t{1} << (2 * k + 1 + b));
    }
  }
  return t;
}();

void pack_portable(std::uint64_t* halves, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t low = halves[2 * i];
    const std::uint64_t high = halves[2 * i + 1];
    const std::uint64_t a = high_nibble_pairs(low);
    const std::uint64_t b = high_nibble_pairs(high);
    std::uint32_t bits = 0;
    for (unsigned k = 0; k < 4; ++k) {
      bits |= kPairBits[k][(a >> (16 * k)) & 0xffu] | kPairBits[4 + k][(b >> (16 * k)) & 0xffu];
    }
    halves[2 * i] = low_nibbles(low) | low_nibbles(high) << 32;
    halves[2 * i + 1] = bits;
  }
}

// The steps' lane tables of the shuffling paths (SSE2's masks, AVX2's
// and NEON's shuffles).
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

#if defined(__x86_64__)
template <int J, int K>
__m128i bitonic_step(__m128i x) {
  const __m128i low = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, false)));
  const __m128i take_min = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, true)));
  const __m128i partner = _mm_or_si128(_mm_and_si128(low, _mm_srli_epi64(x, 8 * J)),
                                       _mm_andnot_si128(low, _mm_slli_epi64(x, 8 * J)));
  const __m128i lo = _mm_min_epu8(x, partner);
  const __m128i hi = _mm_max_epu8(x, partner);
  return _mm_or_si128(_mm_and_si128(take_min, lo), _mm_andnot_si128(take_min, hi));
}

__m128i sort_sse2(__m128i v) {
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
  const __m256i partner = _mm256_set_epi64x(partner_lanes(J, 1), partner_lanes(J, 0),
                                            partner_lanes(J, 1), partner_lanes(J, 0));
  const __m256i take_min = _mm256_set1_epi64x(static_cast<long long>(lanes(J, K, true)));
  const __m256i other = _mm256_shuffle_epi8(x, partner);
  return _mm256_blendv_epi8(_mm256_max_epu8(x, other), _mm256_min_epu8(x, other), take_min);
}

template <int J>
__attribute__((target("avx2"))) __m256i merge_step_avx2(__m256i x) {
  const __m256i partner = _mm256_set_epi64x(merge_partners(J, 1), merge_partners(J, 0),
                                            merge_partners(J, 1), merge_partners(J, 0));
  const __m256i low =
      _mm256_set_epi64x(merge_low(J, 1), merge_low(J, 0), merge_low(J, 1), merge_low(J, 0));
  const __m256i other = _mm256_shuffle_epi8(x, partner);
  return _mm256_blendv_epi8(_mm256_max_epu8(x, other), _mm256_min_epu8(x, other), low);
}

// The same merge two pairs a register, each in a 128-bit half; a last
// odd pair by sse2.
__attribute__((target("avx2"))) void merge_avx2(std::uint64_t* halves, std::size_t n) {
  const __m256i reverse = _mm256_set_epi64x(merge_partners(0, 1), merge_partners(0, 0),
                                            merge_partners(0, 1), merge_partners(0, 0));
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
__attribute__((target("avx2"))) __m128i bits_avx2(__m128i at) {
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
#endif

#if defined(__aarch64__) && !defined(__AARCH64EB__)
// A register of two halves given as u64 constants (lane i of a half its
// bits 8i).
inline uint8x16_t halves_of(std::uint64_t low, std::uint64_t high) {
  return vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(low), vcreate_u64(high)));
}

template <int J, int K>
uint8x16_t bitonic_step_neon(uint8x16_t x) {
  const uint8x16_t partner = halves_of(static_cast<std::uint64_t>(partner_lanes(J, 0)),
                                       static_cast<std::uint64_t>(partner_lanes(J, 1)));
  const uint8x16_t take_min = halves_of(lanes(J, K, true), lanes(J, K, true));
  const uint8x16_t other = vqtbl1q_u8(x, partner);
  return vbslq_u8(take_min, vminq_u8(x, other), vmaxq_u8(x, other));
}

uint8x16_t sort_neon(uint8x16_t v) {
  v = bitonic_step_neon<1, 2>(v);
  v = bitonic_step_neon<2, 4>(v);
  v = bitonic_step_neon<1, 4>(v);
  v = bitonic_step_neon<4, 8>(v);
  v = bitonic_step_neon<2, 8>(v);
  return bitonic_step_neon<1, 8>(v);
}

// The bitonic network two values a register, each step's partners by one
// table look-up and its choice by one bit select; a last odd value alone
// in a register.
void sort_batch_neon(std::uint64_t* values, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    auto* p = reinterpret_cast<std::uint8_t*>(values + i);
    vst1q_u8(p, sort_neon(vld1q_u8(p)));
  }
  if (i < n) {
    auto* p = reinterpret_cast<std::uint8_t*>(values + i);
    vst1_u8(p, vget_low_u8(sort_neon(vcombine_u8(vld1_u8(p), vdup_n_u8(0)))));
  }
}

template <int J>
uint8x16_t merge_step_neon(uint8x16_t x) {
  const uint8x16_t partner = halves_of(static_cast<std::uint64_t>(merge_partners(J, 0)),
                                       static_cast<std::uint64_t>(merge_partners(J, 1)));
  const uint8x16_t low = halves_of(static_cast<std::uint64_t>(merge_low(J, 0)),
                                   static_cast<std::uint64_t>(merge_low(J, 1)));
  const uint8x16_t other = vqtbl1q_u8(x, partner);
  return vbslq_u8(low, vminq_u8(x, other), vmaxq_u8(x, other));
}

// The bitonic merge a pair a register: the second half reversed, then
// each step's partners by one table look-up.
void merge_neon(std::uint64_t* halves, std::size_t n) {
  const uint8x16_t reverse = halves_of(static_cast<std::uint64_t>(merge_partners(0, 0)),
                                       static_cast<std::uint64_t>(merge_partners(0, 1)));
  for (std::size_t i = 0; i < n; ++i) {
    auto* p = reinterpret_cast<std::uint8_t*>(halves + 2 * i);
    uint8x16_t x = vqtbl1q_u8(vld1q_u8(p), reverse);
    x = merge_step_neon<8>(x);
    x = merge_step_neon<4>(x);
    x = merge_step_neon<2>(x);
    x = merge_step_neon<1>(x);
    vst1q_u8(p, x);
  }
}
// The packing a key a register: the low nibbles of each pair of bytes
// into one byte, narrowed to 8 bytes; each byte's bit, at i plus its high
// nibble, by a shift of 1 in 32-bit lanes, the sixteen added (no two
// alike).
void pack_neon(std::uint64_t* halves, std::size_t n) {
  const uint8x16_t lane = halves_of(0x0706050403020100u, 0x0f0e0d0c0b0a0908u);
  const uint32x4_t one = vdupq_n_u32(1);
  const auto bit = [&](uint16x4_t at) {
    return vshlq_u32(one, vreinterpretq_s32_u32(vmovl_u16(at)));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const uint8x16_t x = vld1q_u8(reinterpret_cast<const std::uint8_t*>(halves + 2 * i));
    const uint16x8_t low = vreinterpretq_u16_u8(vandq_u8(x, vdupq_n_u8(0x0f)));
    const uint8x8_t nibbles = vmovn_u16(vorrq_u16(low, vshrq_n_u16(low, 4)));
    const uint8x16_t at = vaddq_u8(vshrq_n_u8(x, 4), lane);
    const uint16x8_t at_low = vmovl_u8(vget_low_u8(at));
    const uint16x8_t at_high = vmovl_u8(vget_high_u8(at));
    const uint32x4_t bits =
        vorrq_u32(vorrq_u32(bit(vget_low_u16(at_low)), bit(vget_high_u16(at_low))),
                  vorrq_u32(bit(vget_low_u16(at_high)), bit(vget_high_u16(at_high))));
    halves[2 * i] = vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
    halves[2 * i + 1] = vaddvq_u32(bits);
  }
}

#endif

constexpr VectorPath<SortBatch> kSortPaths[] = {
#if defined(__x86_64__)
    {"avx2_u64x4", cpu::Level::avx2, sort_batch_avx2},
    {"sse2_u64x2", cpu::Level::sse2, sort_batch_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u64x2", cpu::Level::neon, sort_batch_neon},
#endif
    {"portable", cpu::Level::portable, sort_portable},
};

constexpr VectorPath<MergeHalves> kMergePaths[] = {
#if defined(__x86_64__)
    {"avx2_u8x32", cpu::Level::avx2, merge_avx2},
    {"sse2_u8x16", cpu::Level::sse2, merge_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u8x16", cpu::Level::neon, merge_neon},
#endif
    {"portable", cpu::Level::portable, merge_portable},
};

constexpr VectorPath<PackWide> kPackPaths[] = {
#if defined(__x86_64__)
    {"avx2_u32x8", cpu::Level::avx2, pack_avx2},
    {"sse2_u32x4", cpu::Level::sse2, pack_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u32x4", cpu::Level::neon, pack_neon},
#endif
    {"portable", cpu::Level::portable, pack_portable},
};

}  // namespace

std::span<const VectorPath<SortBatch>> sort_paths() {
  return kSortPaths;
}

std::span<const VectorPath<MergeHalves>> merge_paths() {
  return kMergePaths;
}

const VectorPath<MergeHalves>& merge_path() {
  static const VectorPath<MergeHalves>& chosen = first_available(merge_paths());
  return chosen;
}

void sort_wide(std::uint64_t* halves, std::size_t n) {
  static const MergeHalves merge = merge_path().fn;
  sort_lanes(halves, 2 * n);
  merge(halves, n);
}

std::span<const VectorPath<PackWide>> pack_paths() {
  return kPackPaths;
}

const VectorPath<PackWide>& pack_path() {
  static const VectorPath<PackWide>& chosen = first_available(pack_paths());
  return chosen;
}

void pack_wide(std::uint64_t* halves, std::size_t n) {
  static const PackWide pack = pack_path().fn;
  pack(halves, n);
}

void sort_wide32(std::uint64_t* quads, std::size_t n) {
  sort_wide(quads, 2 * n);
  for (std::size_t i = 0; i < n; ++i) keys_detail::split_halves(quads + 4 * i);
  sort_wide(quads, 2 * n);
}

// The larger half's bit of byte i (at i plus its high nibble) is bit 16 +
// i of the 32 bytes' set: above every bit of the smaller half, whose high
// nibbles are at most the larger's.
void pack_wide32(std::uint64_t* quads, std::size_t n) {
  pack_wide(quads, 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t* q = quads + 4 * i;
    const std::uint64_t bits = q[1] | q[3] << 16;
    q[1] = q[2];
    q[2] = bits;
    q[3] = 0;
  }
}

const VectorPath<SortBatch>& sort_path() {
  static const VectorPath<SortBatch>& chosen = first_available(sort_paths());
  return chosen;
}

// The sort's path, the merge's, then the packing's.
const Kernel kKeySort = {"key sort", [] {
                           static const std::string taken = std::string(sort_path().name) + ", " +
                                                            std::string(merge_path().name) + ", " +
                                                            std::string(pack_path().name);
                           return std::string_view(taken);
                         }};

void sort_lanes(std::uint64_t* values, std::size_t n) {
  static const SortBatch chosen = sort_path().fn;
  chosen(values, n);
}
