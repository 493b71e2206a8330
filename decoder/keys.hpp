// The anagram classes of the decoder builds as keys: two words pass a
// build's test exactly when their keys are equal.
//   sorted bytes (seanagramma's classes): the word's bytes in ascending
//     order; packed into 64 bits when the word has at most 8 bytes and no
//     NUL (byte i the i-th smallest, 0 below), sorted by a network a batch
//     of words at a time (decoder/keys.cpp): AVX2 four words a register
//     (chosen at run time), SSE2 two (part of every x86-64), 19
//     branch-free exchanges a word elsewhere;
//   digit counts (seanagramma3's classes): how often each decimal digit
//     occurs; packed when every count is below 64, six bits each.
// Whether a class has a packed key depends only on the class, so equal
// classes always meet in the same form. Other classes take the long form,
// a string.
// A packed key is made in two steps, so that a batch of words can share
// the second: start() takes the word (the sorted key: its bytes as they
// come; the digit key: the key itself), complete() turns a batch of
// starts into keys.
// Cost: O(length) a key; the packed ones a few operations for words of at
// most 8 bytes.
// Checked by tests/decoder_test.cpp (every network against std::sort on
// every word of up to 8 bytes over two values and on random words, in
// batches of every length across the vector widths; packed against long
// keys at their edges) and fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Which key a build uses.
enum class AnagramKey { sorted, digits };

// The networks that sort the eight byte lanes of each value: `best` the
// widest this processor has; a path it lacks is not available
// (sort_path_available) and sorts the portable way.
enum class SortPath { best, portable, sse2, avx2 };
bool sort_path_available(SortPath path);
void sort_lanes(std::uint64_t* values, std::size_t n, SortPath path = SortPath::best);

// The packed keys, for tests: `word` readable for 8 bytes whatever its
// length; false when the class has no packed key.
bool packed_sorted(const char* word, std::size_t length, std::uint64_t& key,
                   SortPath path = SortPath::best);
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

// The two kinds of key the decoder is built for: start() begins the
// packed key where the class has one (true), complete() ends a batch of
// them; full() makes the long form.
struct SortedBytes {
  [[gnu::always_inline]] static bool start(const char* word, std::size_t length,
                                           std::uint64_t& value) {
    return keys_detail::sorted_start(word, length, value);
  }
  static void complete(std::uint64_t* values, std::size_t n) { sort_lanes(values, n); }
  static std::string full(std::string_view word) { return keys_detail::full_sorted(word); }
};

struct DigitCounts {
  [[gnu::always_inline]] static bool start(const char* word, std::size_t length,
                                           std::uint64_t& value) {
    return keys_detail::digits(word, length, value);
  }
  static void complete(std::uint64_t*, std::size_t) {}
  static std::string full(std::string_view word) { return keys_detail::full_digits(word); }
};
