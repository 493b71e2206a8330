// The anagram classes of the decoder builds as keys: two words pass a
// build's test exactly when their keys are equal.
//   sorted bytes (seanagramma's classes): the word's bytes in ascending
//     order; packed into 64 bits when the word has at most 8 bytes and no
//     NUL (byte i the i-th smallest, 0 below), sorted by a network: six
//     SSE2 steps on x86-64 (part of every such processor), 19 branch-free
//     exchanges elsewhere;
//   digit counts (seanagramma3's classes): how often each decimal digit
//     occurs; packed when every count is below 64, six bits each.
// Whether a class has a packed key depends only on the class, so equal
// classes always meet in the same form. Other classes take the long form,
// a string.
// Cost: O(length) a key; the packed ones a few operations for words of at
// most 8 bytes.
// Checked by tests/decoder_test.cpp (both networks against std::sort on
// every word of up to 8 bytes over two values and on random words; packed
// against long keys at their edges) and fuzz/decoder_fuzz.cpp.
#pragma once

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Which key a build uses.
enum class AnagramKey { sorted, digits };

// The packed keys, for tests: `word` readable for 8 bytes whatever its
// length; false when the class has no packed key.
bool packed_sorted_vector(const char* word, std::size_t length, std::uint64_t& key);
bool packed_sorted_portable(const char* word, std::size_t length, std::uint64_t& key);
bool packed_digits(const char* word, std::size_t length, std::uint64_t& key);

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

inline std::string full_sorted(std::string_view word) {
  std::string key(word);
  std::sort(key.begin(), key.end());
  return key;
}

// What one byte adds to a packed digit key: 1 in its digit's six bits.
constexpr std::array<std::uint64_t, 256> kDigitUnit = [] {
  std::array<std::uint64_t, 256> t{};
  for (int d = 0; d < 10; ++d) t[static_cast<std::size_t>('0' + d)] = std::uint64_t{1} << (6 * d);
  return t;
}();

inline std::string full_digits(std::string_view word) {
  std::array<std::uint64_t, 10> counts{};
  for (const char c : word) {
    if (c >= '0' && c <= '9') ++counts[static_cast<std::size_t>(c - '0')];
  }
  std::string key(sizeof counts, '\0');
  std::memcpy(key.data(), counts.data(), sizeof counts);
  return key;
}

// The eight lanes of x in ascending order, by 19 exchanges.
[[gnu::always_inline]] inline std::uint64_t sort_lanes_portable(std::uint64_t x) {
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

#if defined(__x86_64__)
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

template <int J, int K>
inline __m128i bitonic_step(__m128i x) {
  const __m128i low = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, false)));
  const __m128i take_min = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, true)));
  const __m128i partner = _mm_or_si128(_mm_and_si128(low, _mm_srli_epi64(x, 8 * J)),
                                       _mm_andnot_si128(low, _mm_slli_epi64(x, 8 * J)));
  const __m128i lo = _mm_min_epu8(x, partner);
  const __m128i hi = _mm_max_epu8(x, partner);
  return _mm_or_si128(_mm_and_si128(take_min, lo), _mm_andnot_si128(take_min, hi));
}

// The eight lanes of x in ascending order, by a bitonic network of six
// vector steps.
[[gnu::always_inline]] inline std::uint64_t sort_lanes_vector(std::uint64_t x) {
  __m128i v = _mm_cvtsi64_si128(static_cast<long long>(x));
  v = bitonic_step<1, 2>(v);
  v = bitonic_step<2, 4>(v);
  v = bitonic_step<1, 4>(v);
  v = bitonic_step<4, 8>(v);
  v = bitonic_step<2, 8>(v);
  v = bitonic_step<1, 8>(v);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
}
#else
inline std::uint64_t sort_lanes_vector(std::uint64_t x) {
  return sort_lanes_portable(x);
}
#endif

// The packed sorted key by one of the networks: none past 8 bytes or with
// a NUL byte.
template <std::uint64_t (*sort_lanes)(std::uint64_t)>
[[gnu::always_inline]] inline bool sorted(const char* word, std::size_t length,
                                          std::uint64_t& key) {
  if (length > 8) return false;
  const std::uint64_t x = load8(word, length);
  if (has_nul(x, length)) return false;
  key = sort_lanes(x);
  return true;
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
    std::array<std::size_t, 10> counts{};
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned d = static_cast<unsigned char>(word[i]) - unsigned{'0'};
      if (d < 10) ++counts[d];
    }
    for (std::size_t d = 0; d < 10; ++d) {
      if (counts[d] >= 64) return false;
      k |= std::uint64_t{counts[d]} << (6 * d);
    }
  }
  key = k;
  return true;
}

}  // namespace keys_detail

// The two kinds of key the decoder is built for: each makes the packed
// key where the class has one (true), and the long form.
struct SortedBytes {
  [[gnu::always_inline]] static bool packed(const char* word, std::size_t length,
                                            std::uint64_t& key) {
    return keys_detail::sorted<keys_detail::sort_lanes_vector>(word, length, key);
  }
  static std::string full(std::string_view word) { return keys_detail::full_sorted(word); }
};

struct DigitCounts {
  [[gnu::always_inline]] static bool packed(const char* word, std::size_t length,
                                            std::uint64_t& key) {
    return keys_detail::digits(word, length, key);
  }
  static std::string full(std::string_view word) { return keys_detail::full_digits(word); }
};
