// The reader's search for the end of a token: the first whitespace byte
// (blank, '\t', '\n', '\v', '\f', '\r') in [p, end), or end.
//
// The paths (find_space_paths(), the first available taken): AVX-512 BW
// 64 bytes a step, AVX2 32, SSE2 16, the portable one a byte at a time
// by a table; each takes the bytes past its last whole step the portable
// way. At every level but portable the first 16 bytes are looked at
// inline with SSE2 before the path is called, which ends most tokens; the
// reader's inline tokens use the same 16-byte masks (of whitespace and of
// digits; four of them make the 64-byte mask of read_words()), and
// window_number() for an integer's digits within them.
// Cost: O(bytes looked at).
// Checked by tests/input_test.cpp (every path against a byte loop with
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
#include <span>

#include "runframe/paths.hpp"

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
// Bit i set when byte i of the 64 at p is whitespace.
inline std::uint64_t space_mask64(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    mask |= std::uint64_t{static_cast<unsigned>(space_mask16(p + 16 * i))} << (16 * i);
  }
  return mask;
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

#endif

// The first whitespace byte in [p, end), or end.
using FindSpace = const char* (*)(const char* p, const char* end);
// Widest first, the portable one last.
std::span<const VectorPath<FindSpace>> find_space_paths();
// The path of the current level, chosen once.
const VectorPath<FindSpace>& find_space_path();
extern const Kernel kTokenEnd;

// Whether the reader takes the tokens that end near where it stands
// inline, from 16-byte masks (integers within 16 bytes, words within 32,
// and read_words() from one mask of 64): a path of its own, shown by
// --version as "inline tokens", whose row's value is that choice (SSE2
// on x86-64; no inline tokens elsewhere and at the portable level).
std::span<const VectorPath<bool>> inline_token_paths();
const VectorPath<bool>& inline_token_path();
extern const Kernel kInlineTokens;

// The search by `path`, the first 16 bytes inline where `inline16` (SSE2:
// not at the portable level).
inline const char* find_space(const char* p, const char* end, FindSpace path, bool inline16) {
#if defined(__x86_64__)
  if (inline16 && end - p >= 16) {
    if (const int mask = space_mask16(p)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  (void)inline16;
#endif
  return path(p, end);
}
