// The anagram classes of the decoder builds as keys: two words pass a
// build's test exactly when their keys are equal.
//   sorted bytes (seanagramma's classes): the word's bytes in ascending
//     order; packed into 64 bits when the word has at most 8 bytes and no
//     NUL (byte i the i-th smallest, 0 below), sorted by a network a batch
//     of words at a time (decoder/keys.cpp): AVX2 four words a register
//     (chosen at run time), SSE2 two (part of every x86-64), NEON two
//     (aarch64), 19 branch-free exchanges a word elsewhere.
//     A word of 9 to 16 bytes and no NUL has a wide key: its bytes in
//     ascending order in two u64 (the 8 smallest, then the 8 largest; 0
//     below), each half sorted by the same networks, the two then merged
//     (a bitonic merge: AVX2 two keys a register, SSE2 or NEON one, else
//     16 branch-free steps); the key is those 16 bytes packed into 95
//     bits (their low nibbles, and their rising high nibbles as a set of
//     31 bits: pack_wide());
//     a word of 17 to 32 bytes and no NUL has a wide32 key: its bytes in
//     ascending order in four u64, its two 16-byte halves each sorted as
//     a wide key's, then split (a bitonic step: the 16 smallest and the
//     16 largest) and each sorted again; the key is each half packed as a
//     wide key's, the two sets of bits as one of 47 (the larger half's
//     bits all lie above the smaller's): 175 bits (sort_wide32());
//   digit counts (seanagramma3's classes): how often each decimal digit
//     occurs; packed when every count is below 64, six bits each.
// Whether a class has a packed or wide key depends only on the class, so
// equal classes always meet in the same form. Other classes are long: they are
// told by a hash that every word of the class shares (class_hash(): for
// the sorted key a sum of a random weight a byte, in any order; for the
// digit key a mix of the counts) and by comparing a word with one of its
// class (same_class()), so that a hash two classes share is never taken
// for a class.
// A packed key is made in two steps, so that a batch of words can share
// the second: start() takes the word (the sorted key: its bytes as they
// come; the digit key: the key itself), complete() turns a batch of
// starts into keys.
// Cost: O(length) a key; the packed ones a few operations for words of at
// most 8 bytes, a wide one two of them, a merge and a packing, a wide32
// one four of them, two merges, a split, four again, two merges and two
// packings (decoder/keys.cpp has the figures); a long class's hash one
// look-up and an addition a byte, same_class() five passes over the two
// words (sorted) or two counts.
// Checked by tests/decoder_test.cpp (every network against std::sort on
// every word of up to 8 bytes over two values and on random words, in
// batches of every length across the vector widths; every merge against
// std::sort on every word of 16 bytes over two values and on random
// words; every packing against its definition on every multiset of 16
// bytes over six values, no two packed alike; the wide32 key's sort at
// every length and every count of two byte values in either half, its
// packing on every multiset of 32 bytes over six values; packed, wide,
// wide32 and long keys at their edges) and fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "decoder/key_parts.hpp"
#include "runframe/paths.hpp"

// Which key a build uses.
enum class AnagramKey { sorted, digits };

// The networks that sort the eight byte lanes of each of n values
// (runframe/paths.hpp): widest first, the portable one last; sort_lanes()
// takes the path of the current level.
using SortBatch = void (*)(std::uint64_t* values, std::size_t n);
std::span<const VectorPath<SortBatch>> sort_paths();
const VectorPath<SortBatch>& sort_path();
extern const Kernel kKeySort;
void sort_lanes(std::uint64_t* values, std::size_t n);

// The merges that turn each of n pairs of sorted halves (halves[2i],
// halves[2i + 1]: each u64's lanes ascending) into the pair's 16 bytes in
// ascending order, the 8 smallest in the first u64: the portable one
// last; sort_wide() sorts the 2n halves (sort_lanes()) and merges them by
// the current level's.
using MergeHalves = void (*)(std::uint64_t* halves, std::size_t n);
std::span<const VectorPath<MergeHalves>> merge_paths();
const VectorPath<MergeHalves>& merge_path();
void sort_wide(std::uint64_t* halves, std::size_t n);
// The packings that turn each of n sorted pairs of halves, as
// sort_wide() leaves them, into 95 bits: the first u64 the 16 bytes' low
// nibbles (byte i's at bits 4i), the second a bit for each byte, byte i's
// at i plus its high nibble (below 2^31): the portable one last;
// pack_wide() takes the current level's. Equal bytes, equal packings, and
// only they (the bits give the sorted high nibbles back): a wide class is
// held in 96 bits.
using PackWide = void (*)(std::uint64_t* halves, std::size_t n);
std::span<const VectorPath<PackWide>> pack_paths();
const VectorPath<PackWide>& pack_path();
void pack_wide(std::uint64_t* halves, std::size_t n);

// Sorts each of n wide32 keys (four u64 a key: its 32 bytes, 0 past the
// word) into its 32 bytes in ascending order, the 8 smallest in the
// first u64 (by sort_wide() and split_halves()); pack_wide32() packs each
// so sorted into three u64 (the smaller 16 bytes' low nibbles, the
// larger's, then the 47 bits of their high nibbles), the fourth 0.
void sort_wide32(std::uint64_t* quads, std::size_t n);
void pack_wide32(std::uint64_t* quads, std::size_t n);

// The two kinds of key the decoder is built for: start() begins the
// packed key where the class has one (true), complete() ends a batch of
// them; with the sorted key (kWide) a word of at most 32 bytes and no
// NUL is short (keys_detail::short_word(): its bytes and whether its key
// is packed, wide or wide32), complete_wide() and complete_wide32() end
// a batch of wide and wide32 keys; has_long_key() tells a long class,
// which class_hash() and same_class() tell apart.
// kInlineBytes: how many bytes of a word waiting to be picked the decoder
// carries in its batch (a multiple of Input::kSlack), enough for most
// packed words (every short sorted one, a digit one up to 63 digits).
struct SortedBytes {
  static constexpr std::size_t kInlineBytes = 32;
  [[gnu::always_inline]] static bool start(const char* word, std::size_t length,
                                           std::uint64_t& value) {
    return keys_detail::sorted_start(word, length, value);
  }
  static void complete(std::uint64_t* values, std::size_t n) { sort_lanes(values, n); }
  static constexpr bool kWide = true;
  // The wide key: the sorted bytes, packed.
  static void complete_wide(std::uint64_t* halves, std::size_t n) {
    sort_wide(halves, n);
    pack_wide(halves, n);
  }
  static void complete_wide32(std::uint64_t* quads, std::size_t n) {
    sort_wide32(quads, n);
    pack_wide32(quads, n);
  }
  // Long: not short.
  [[gnu::always_inline]] static bool has_long_key(const char* word, std::size_t length) {
    std::uint64_t quad[4];
    return length > 32 || !keys_detail::short_word(word, length, quad);
  }
  static std::uint64_t class_hash(const char* word, std::size_t length) {
    return keys_detail::sorted_hash(word, length);
  }
  static bool same_class(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
    // Most often the same word again: its bytes in the same order.
    return a_length == b_length &&
           (std::memcmp(a, b, a_length) == 0 || keys_detail::same_bytes(a, b, a_length));
  }
};

struct DigitCounts {
  static constexpr std::size_t kInlineBytes = 64;
  [[gnu::always_inline]] static bool start(const char* word, std::size_t length,
                                           std::uint64_t& value) {
    return keys_detail::digits(word, length, value);
  }
  static void complete(std::uint64_t*, std::size_t) {}
  static constexpr bool kWide = false;
  static void complete_wide(std::uint64_t*, std::size_t) {}
  static void complete_wide32(std::uint64_t*, std::size_t) {}
  [[gnu::always_inline]] static bool has_long_key(const char* word, std::size_t length) {
    std::uint64_t key = 0;
    return length >= 64 && !keys_detail::digits(word, length, key);
  }
  static std::uint64_t class_hash(const char* word, std::size_t length) {
    return keys_detail::digits_hash(keys_detail::digit_counts(word, length));
  }
  static bool same_class(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
    if (a_length == b_length && std::memcmp(a, b, a_length) == 0) return true;  // the same word
    return keys_detail::digit_counts(a, a_length) == keys_detail::digit_counts(b, b_length);
  }
};
