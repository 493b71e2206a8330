// The reader's search for the end of a token: the first whitespace byte
// (blank, '\t', '\n', '\v', '\f', '\r') in [p, end), or end.
//
// The first 16 bytes are looked at with SSE2 (part of every x86-64, so
// never asked), which ends most tokens; a longer token is searched
// further by the widest pass this processor has: AVX-512 BW 64 bytes a
// step, AVX2 32 (chosen at run time), else SSE2 16; the bytes past the
// last whole step, and every byte on other processors, one at a time by
// a table. The reader's inline tokens use the same 16-byte masks (of
// whitespace and of digits), and window_number() for an integer's digits
// within those 16 bytes.
// Cost: O(bytes looked at).
// Checked by tests/input_test.cpp (every pass against a byte loop with
// its own list of whitespace, at every offset and length around 16, 32
// and 64 bytes) and fuzz/input_fuzz.cpp (every pass on any bytes).
#pragma once

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whether a byte is whitespace.
inline constexpr std::array<bool, 256> kWhitespace = [] {
  std::array<bool, 256> t{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();
inline bool is_space(unsigned char c) {
  return kWhitespace[c];
}

#if defined(__x86_64__)
// The bytes of v from `first` to `first + more` (unsigned): v - first is
// at most `more`, which its minimum with `more` shows.
inline __m128i bytes_in_range(__m128i v, char first, char more) {
  const __m128i low = _mm_sub_epi8(v, _mm_set1_epi8(first));
  return _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(more)), low);
}
// Bit i set when byte i of the 16 at p is whitespace: '\t' .. '\r' are the
// five bytes from 9, and the blank.
inline int space_mask16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), bytes_in_range(v, '\t', 4)));
}
// Bit i set when byte i of the 16 at p is a decimal digit.
inline int digit_mask16(const char* p) {
  return _mm_movemask_epi8(
      bytes_in_range(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), '0', 9));
}

// The number of the `run` (1 to 10) decimal digits from byte `first` of
// the 16 at p, all of them within those 16.
inline std::int64_t window_number(const char* p, unsigned first, unsigned run) {
  std::uint64_t halves[2];
  std::memcpy(halves, p, 16);
  __extension__ using Wide = unsigned __int128;
  // The last digit to the top byte: the eight digits before it and it in
  // the upper half, any two before those at the top of the lower one.
  const Wide window = (Wide{halves[1]} << 64 | halves[0]) << (8 * (16 - first - run));
  const auto eight = [](std::uint64_t x, unsigned n) {  // the top n bytes' digits
    x = (x ^ 0x3030303030303030u) & ~std::uint64_t{0} << (8 * (8 - n));
    x = x * 10 + (x >> 8);  // pairs in bytes 0, 2, 4, 6
    return (((x & 0x000000FF000000FFu) * 0x000F424000000064u) +
            (((x >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
           32;
  };
  const std::uint64_t low8 = eight(static_cast<std::uint64_t>(window >> 64), run < 8 ? run : 8);
  if (run <= 8) return static_cast<std::int64_t>(low8);
  return static_cast<std::int64_t>(eight(static_cast<std::uint64_t>(window), run - 8) * 100000000 +
                                   low8);
}

// The rest of a token that runs past its first 16 bytes, by the widest
// pass (chosen once).
const char* find_space_past16(const char* p, const char* end);
#endif

// The reader's search, inline as far as the first 16 bytes.
inline const char* find_space(const char* p, const char* end) {
#if defined(__x86_64__)
  if (end - p >= 16) {
    if (const int mask = space_mask16(p)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    return find_space_past16(p + 16, end);
  }
#endif
  while (p != end && !is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The passes, for tests: `best` the reader's search above; a pass the
// processor lacks is not available (scan_path_available) and searches
// byte by byte.
enum class ScanPath { best, portable, sse2, avx2, avx512 };
bool scan_path_available(ScanPath path);
const char* find_space(const char* p, const char* end, ScanPath path);
