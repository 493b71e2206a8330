// The parts a word's keys are made of, one word at a time and inline in
// the decoder's reading loops (keys_detail): the word's bytes as u64 and
// whether one of them is NUL; a short word's kind of key and its bytes
// for the sorted key's batches (a portable form, and SSE2 masks on
// x86-64); the packed sorted start; the packed digit key and the digit
// counts; the long classes' hashes and the comparison of two words'
// bytes; the wide keys' hashes and the portable split of the wide32
// key's sort. decoder/keys.hpp builds the key kinds from them.
// Cost: O(length) a word; a few operations for a short word.
// Checked by tests/decoder_test.cpp (every key kind at its edges: the
// lengths, NUL bytes in each u64, bytes past the word; both forms of a
// short word at every length and NUL place and on random words; the
// long classes' comparison against the rule) and fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace keys_detail {

// The first n bytes of a u64 (n <= 8).
constexpr std::array<std::uint64_t, 9> kLowBytes = [] {
  std::array<std::uint64_t, 9> t{};
  for (std::size_t n = 1; n <= 8; ++n) t[n] = ~std::uint64_t{0} >> (64 - 8 * n);
  return t;
}();

// The word's bytes as a u64, byte i in bits 8i, zero past its length
// (at most 8); the word is readable for 8 bytes.
inline std::uint64_t load8(const char* word, std::size_t length) {
  std::uint64_t x;
  std::memcpy(&x, word, 8);
  // A big-endian host holds byte 0 in the top bits: turn it round.
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x & kLowBytes[length];
}

// Whether one of the word's first `length` bytes is NUL: padding with 0
// sorts below every byte, so such a NUL would be lost in the padding.
inline bool has_nul(std::uint64_t x, std::size_t length) {
  const std::uint64_t v = x | ~kLowBytes[length];  // padding never counts
  return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

// A 64-bit mix (the finaliser of splitmix64): every input bit moves
// about half the output bits.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

// A random weight for each byte value (splitmix64's sequence), and 0 at
// 256 for no byte.
constexpr std::array<std::uint64_t, 257> kByteWeight = [] {
  std::array<std::uint64_t, 257> t{};
  for (std::size_t b = 0; b < 256; ++b) t[b] = mix64(0x9e3779b97f4a7c15u * (b + 1));
  return t;
}();

// The same for every order of the same bytes: the sum of their weights,
// four sums at once (the additions do not wait for each other), and the
// length, mixed. The last one to three bytes without a branch (their
// number is the data's): the word is readable 3 bytes past its end.
inline std::uint64_t sorted_hash(const char* word, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(word);
  std::uint64_t s0 = length, s1 = 0, s2 = 0, s3 = 0;
  const std::size_t whole = length & ~std::size_t{3};
  for (std::size_t i = 0; i < whole; i += 4) {
    s0 += kByteWeight[p[i]];
    s1 += kByteWeight[p[i + 1]];
    s2 += kByteWeight[p[i + 2]];
    s3 += kByteWeight[p[i + 3]];
  }
  s1 += kByteWeight[whole < length ? p[whole] : 256];
  s2 += kByteWeight[whole + 1 < length ? p[whole + 1] : 256];
  s3 += kByteWeight[whole + 2 < length ? p[whole + 2] : 256];
  return mix64(s0 + s1 + s2 + s3);
}

// Whether two words of equal length hold the same bytes, by a tally of
// each byte value: the first word's bytes count up, the second's down,
// and only the values they hold are set and read (no 256-entry clear).
// With equal lengths the tallies sum to 0, so when every value of the
// first word is at 0, so is every other.
inline bool same_bytes(const char* a, const char* b, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  std::uint64_t tally[256];  // only the entries of the words' bytes are used
  for (std::size_t i = 0; i < length; ++i) tally[p[i]] = 0;
  for (std::size_t i = 0; i < length; ++i) tally[q[i]] = 0;
  for (std::size_t i = 0; i < length; ++i) ++tally[p[i]];
  for (std::size_t i = 0; i < length; ++i) --tally[q[i]];
  std::uint64_t off = 0;
  for (std::size_t i = 0; i < length; ++i) off |= tally[p[i]];
  return off == 0;
}

// What one byte adds to a packed digit key: 1 in its digit's six bits.
constexpr std::array<std::uint64_t, 256> kDigitUnit = [] {
  std::array<std::uint64_t, 256> t{};
  for (int d = 0; d < 10; ++d) t[static_cast<std::size_t>('0' + d)] = std::uint64_t{1} << (6 * d);
  return t;
}();

using DigitTally = std::array<std::uint64_t, 10>;

// How often each digit occurs: 63 bytes at a time added up in six-bit
// fields (no field can pass 63), then the fields into the counts.
inline DigitTally digit_counts(const char* word, std::size_t length) {
  DigitTally counts{};
  for (std::size_t i = 0; i < length;) {
    const std::size_t end = std::min(length, i + 63);
    std::uint64_t k = 0;
    for (; i < end; ++i) k += kDigitUnit[static_cast<unsigned char>(word[i])];
    for (std::size_t d = 0; d < 10; ++d) counts[d] += (k >> (6 * d)) & 63u;
  }
  return counts;
}

inline std::uint64_t digits_hash(const DigitTally& counts) {
  std::uint64_t h = 0;
  for (const std::uint64_t c : counts) h = mix64(h + c);
  return h;
}

// The word's bytes for its packed sorted key, unsorted: none past 8
// bytes or with a NUL byte.
[[gnu::always_inline]] inline bool sorted_start(const char* word, std::size_t length,
                                                std::uint64_t& value) {
  if (length > 8) return false;
  const std::uint64_t x = load8(word, length);
  if (has_nul(x, length)) return false;
  value = x;
  return true;
}

// A word of at most 32 bytes and no NUL byte is short, as the sorted
// key's batches take it: its kind of key follows from its length alone
// (short_kind(): 0 packed, at most 8 bytes; 1 wide, 9 to 16; 2 wide32,
// 17 to 32), so that the batch it goes to is known before its bytes are
// read, and short_word() puts its bytes straight into their place there.
constexpr std::array<std::uint8_t, 33> kShortKind = [] {
  std::array<std::uint8_t, 33> t{};
  for (std::size_t n = 0; n <= 32; ++n) t[n] = static_cast<std::uint8_t>((n > 8) + (n > 16));
  return t;
}();
inline std::size_t short_kind(std::size_t length) {
  return kShortKind[length];
}

// Whether a word of at most 32 bytes has no NUL byte; its bytes into
// quad[0..3] either way (byte i at bits 8 * (i % 8) of quad[i / 8], 0
// past the word). The word is readable 16 bytes past its end: bytes 16
// to 31 are read from word + 16 only where the word has them, else from
// word again (and dropped).
[[gnu::always_inline]] inline bool short_word_portable(const char* word, std::size_t length,
                                                       std::uint64_t* quad) {
  const char* upper = word + 16 * static_cast<std::size_t>(length > 16);
  const std::size_t low = std::min<std::size_t>(length, 16);
  const std::size_t n0 = std::min<std::size_t>(low, 8);
  const std::size_t n2 = std::min<std::size_t>(length - low, 8);
  const std::size_t n[4] = {n0, low - n0, n2, length - low - n2};
  quad[0] = load8(word, n[0]);
  quad[1] = load8(word + 8, n[1]);
  quad[2] = load8(upper, n[2]);
  quad[3] = load8(upper + 8, n[3]);
  bool nul = false;
  for (std::size_t i = 0; i < 4; ++i) nul |= has_nul(quad[i], n[i]);
  return !nul;
}

// For a word of each length (0 to 32), the bytes past it in its two
// 16-byte halves, all ones (the second half of a word of at most 16
// bytes: all of it): looked up without a branch.
struct alignas(16) PastHalves {
  unsigned char bytes[32];
};
constexpr std::array<PastHalves, 33> kPastWord = [] {
  std::array<PastHalves, 33> t{};
  for (std::size_t n = 0; n <= 32; ++n) {
    for (std::size_t i = 0; i < 32; ++i) t[n].bytes[i] = i < n ? 0 : 255;
  }
  return t;
}();

// The same; on x86-64 by SSE2 masks of the two halves.
[[gnu::always_inline]] inline bool short_word(const char* word, std::size_t length,
                                              std::uint64_t* quad) {
#if defined(__x86_64__)
  const std::size_t upper = (short_kind(length) & 2) * 8;  // 16 past 16 bytes
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + upper));
  const auto* past = reinterpret_cast<const __m128i*>(kPastWord[length].bytes);
  const __m128i past_a = _mm_load_si128(past);
  const __m128i past_b = _mm_load_si128(past + 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(quad), _mm_andnot_si128(past_a, a));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(quad + 2), _mm_andnot_si128(past_b, b));
  // A NUL within the word: a byte of 0 where the mask has none.
  const __m128i zero = _mm_setzero_si128();
  const __m128i nul = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(a, past_a), zero),
                                   _mm_cmpeq_epi8(_mm_or_si128(b, past_b), zero));
  return _mm_movemask_epi8(nul) == 0;
#else
  return short_word_portable(word, length, quad);
#endif
}

// Each byte lane of a and b, the smaller (min) or the larger (max), by
// masks: a lane's high bit first, then its low seven bits by a
// subtraction that borrows from no other lane.
constexpr std::uint64_t kLaneHigh = 0x8080808080808080u;
constexpr std::uint64_t lanes_below(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t low7 = (a | kLaneHigh) - (b & ~kLaneHigh);  // high bit: a's low 7 >= b's
  const std::uint64_t below = ((~a & b) | (~(a ^ b) & ~low7)) & kLaneHigh;
  return (below >> 7) * 0xffu;  // each lane where a < b all ones
}
constexpr std::uint64_t lanes_min(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t m = lanes_below(a, b);
  return (a & m) | (b & ~m);
}
constexpr std::uint64_t lanes_max(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t m = lanes_below(a, b);
  return (b & m) | (a & ~m);
}

// Two sorted runs of 16 bytes (quad[0..1], quad[2..3]) into the 16
// smallest of their bytes and the 16 largest, each run in some order:
// byte i of the first against byte 15 - i of the second (the first step
// of a bitonic merge).
inline void split_halves(std::uint64_t* quad) {
  const std::uint64_t r0 = __builtin_bswap64(quad[3]);
  const std::uint64_t r1 = __builtin_bswap64(quad[2]);
  const std::uint64_t a0 = quad[0];
  const std::uint64_t a1 = quad[1];
  quad[0] = lanes_min(a0, r0);
  quad[1] = lanes_min(a1, r1);
  quad[2] = lanes_max(a0, r0);
  quad[3] = lanes_max(a1, r1);
}

// The hash a wide32 key is found by (as wide_hash(), for its three u64).
constexpr std::uint64_t wide32_hash(const std::uint64_t* key) {
  return key[0] + (key[1] + key[2] * 0xc2b2ae3d27d4eb4fu) * 0x9e3779b97f4a7c15u;
}

// The hash a wide key is found by in its table (which multiplies it
// again and keeps the high bits): one multiply, as each probe makes it
// again.
constexpr std::uint64_t wide_hash(const std::uint64_t* key) {
  return key[0] + key[1] * 0x9e3779b97f4a7c15u;
}

[[gnu::always_inline]] inline bool digits(const char* word, std::size_t length,
                                          std::uint64_t& key) {
  std::uint64_t k = 0;
  if (length <= 8) {
    // Eight look-ups whatever the length: padding bytes add nothing.
    const std::uint64_t x = load8(word, length);
    for (std::size_t i = 0; i < 8; ++i) k += kDigitUnit[(x >> (8 * i)) & 0xffu];
  } else if (length < 64) {
    // No count can reach 64: the fields cannot overflow into each other.
    for (std::size_t i = 0; i < length; ++i) k += kDigitUnit[static_cast<unsigned char>(word[i])];
  } else {
    const DigitTally counts = digit_counts(word, length);
    for (std::size_t d = 0; d < 10; ++d) {
      if (counts[d] >= 64) return false;
      k |= std::uint64_t{counts[d]} << (6 * d);
    }
  }
  key = k;
  return true;
}

}  // namespace keys_detail
