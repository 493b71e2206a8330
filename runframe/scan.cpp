#include "runframe/scan.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "runframe/cpu.hpp"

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

__attribute__((target("avx2"))) const char* scan_avx2(const char* p, const char* end) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i four = _mm256_set1_epi8(4);
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i low = _mm256_sub_epi8(v, tab);
    const __m256i space = _mm256_or_si256(_mm256_cmpeq_epi8(v, blank),
                                          _mm256_cmpeq_epi8(_mm256_min_epu8(low, four), low));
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
    if (space != 0) return p + __builtin_ctzll(space);
  }
  return scan_portable(p, end);
}
#endif

using Scan = const char* (*)(const char*, const char*);

Scan scan_of(ScanPath path) {
  switch (path) {
    case ScanPath::best:
    case ScanPath::portable:
      return scan_portable;
#if defined(__x86_64__)
    case ScanPath::sse2:
      return scan_sse2;
    case ScanPath::avx2:
      return cpu::has_avx2() ? scan_avx2 : nullptr;
    case ScanPath::avx512:
      return cpu::has_avx512() ? scan_avx512 : nullptr;
#else
    default:
      return nullptr;
#endif
  }
  return nullptr;
}

}  // namespace

#if defined(__x86_64__)
const char* find_space_past16(const char* p, const char* end) {
  static const Scan widest = [] {
    for (const ScanPath path : {ScanPath::avx512, ScanPath::avx2, ScanPath::sse2}) {
      if (const Scan scan = scan_of(path)) return scan;
    }
    return scan_portable;
  }();
  return widest(p, end);
}
#endif

bool scan_path_available(ScanPath path) {
  return path == ScanPath::best || scan_of(path) != nullptr;
}

const char* find_space(const char* p, const char* end, ScanPath path) {
  if (path == ScanPath::best) return find_space(p, end);
  const Scan scan = scan_of(path);
  return (scan != nullptr ? scan : scan_portable)(p, end);
}
