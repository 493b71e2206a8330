/*
 * Finds the end of a token with one search function per vector width, listed in constant tables
 * from which chosen_path picks a row. The vector searches load whole blocks only and leave the
 * shorter rest to scan_portable, so no load reaches past end. The Kernel objects get their names
 * through the same selectors the reader's paths come from.
 */
#include "runframe/scan.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const char* scan_portable(const char* p, const char* end) {
  while (p != end && !is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

#if defined(__x86_64__)
const char* scan_sse2(const char* p, const char* end) {
  for (; end - p >= 16; p += 16) {
    if (const int mask = space_mask16(p)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return scan_portable(p, end);
}

// The target attribute allows AVX2 instructions in this function alone, so it may run only on a
// processor that has them.
__attribute__((target("avx2"))) const char* scan_avx2(const char* p, const char* end) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i four = _mm256_set1_epi8(4);
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // The subtraction wraps, so one unsigned test covers both bounds: '\r' (13) gives 4 and
    // passes, while 8 gives 255 and fails.
    const __m256i low = _mm256_sub_epi8(v, tab);
    const __m256i space = _mm256_or_si256(_mm256_cmpeq_epi8(v, blank),
                                          _mm256_cmpeq_epi8(_mm256_min_epu8(low, four), low));
    // __builtin_ctz is undefined for zero, hence the test first; mask 0x28 gives p + 3, the
    // earliest match.
    if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(space))) {
      return p + __builtin_ctz(mask);
    }
  }
  return scan_portable(p, end);
}

__attribute__((target("avx512f,avx512bw"))) const char* scan_avx512(const char* p,
                                                                    const char* end) {
  const __m512i blank = _mm512_set1_epi8(' ');
  const __m512i tab = _mm512_set1_epi8('\t');
  const __m512i four = _mm512_set1_epi8(4);
  for (; end - p >= 64; p += 64) {
    const __m512i v = _mm512_loadu_si512(p);
    const __mmask64 space =
        _mm512_cmpeq_epi8_mask(v, blank) | _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, tab), four);
    // The mask has 64 bits, so the count needs the long long form.
    if (space != 0) return p + __builtin_ctzll(space);
  }
  return scan_portable(p, end);
}
#endif

constexpr VectorPath<FindSpace> kFindSpacePaths[] = {
#if defined(__x86_64__)
    {"avx512_u8x64", cpu::Level::avx512, scan_avx512},
    {"avx2_u8x32", cpu::Level::avx2, scan_avx2},
    {"sse2_u8x16", cpu::Level::sse2, scan_sse2},
#endif
    {"portable", cpu::Level::portable, scan_portable},
};

constexpr VectorPath<bool> kInlineTokenPaths[] = {
#if defined(__x86_64__)
    {"sse2_u8x16", cpu::Level::sse2, true},
#endif
    {"portable", cpu::Level::portable, false},
};
}  // namespace

std::span<const VectorPath<bool>> inline_token_paths() {
  return kInlineTokenPaths;
}

const VectorPath<bool>& inline_token_path() {
  return chosen_path<kInlineTokenPaths>();
}

// The lambda looks the name up when called, not when this object is initialised.
const Kernel kInlineTokens = {"inline tokens", [] { return inline_token_path().name; }};

std::span<const VectorPath<FindSpace>> find_space_paths() {
  return kFindSpacePaths;
}

const VectorPath<FindSpace>& find_space_path() {
  return chosen_path<kFindSpacePaths>();
}

const Kernel kTokenEnd = {"token end", [] { return find_space_path().name; }};
