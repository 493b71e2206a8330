// The decoder's keys of one word, made as the decoder makes them: the key
// kind's start (decoder/keys.hpp, SortedBytes and DigitCounts), then one
// path of a kernel's table, or the path the current level takes. What the
// key tests and the decoder's fuzz harness compare with their
// definitions; the product itself makes keys a batch at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "decoder/keys.hpp"

// The packed sorted key: `word` readable for 8 bytes whatever its
// length; false (the key untouched) when the class has none.
inline bool packed_sorted(const char* word, std::size_t length, std::uint64_t& key,
                          SortBatch sort = nullptr) {
  std::uint64_t value = 0;
  if (!SortedBytes::start(word, length, value)) return false;
  (sort != nullptr ? sort : sort_lanes)(&value, 1);
  key = value;
  return true;
}

// Whether the word is short with a key of `kind` (1 wide, 2 wide32), as
// the decoder takes it; then its bytes in `quad`.
inline bool short_of_kind(const char* word, std::size_t length, std::size_t kind,
                          std::uint64_t* quad) {
  return length <= 32 && keys_detail::short_kind(length) == kind &&
         keys_detail::short_word(word, length, quad);
}

// The wide key's sorted bytes, before their packing: `word` readable for
// 16 bytes; false when the word has none. `sort` and `merge` from their
// tables, or the current level's.
inline bool wide_sorted(const char* word, std::size_t length, std::uint64_t (&key)[2],
                        SortBatch sort = nullptr, MergeHalves merge = nullptr) {
  std::uint64_t quad[4];
  if (!short_of_kind(word, length, 1, quad)) return false;
  key[0] = quad[0];
  key[1] = quad[1];
  if (sort == nullptr && merge == nullptr) {
    sort_wide(key, 1);
    return true;
  }
  (sort != nullptr ? sort : sort_path().fn)(key, 2);
  (merge != nullptr ? merge : merge_path().fn)(key, 1);
  return true;
}

// The wide32 key's sorted bytes: `word` readable for 16 bytes past its
// end; false (the key untouched) when the word has none.
inline bool wide32_sorted(const char* word, std::size_t length, std::uint64_t (&key)[4]) {
  std::uint64_t quad[4];
  if (!short_of_kind(word, length, 2, quad)) return false;
  std::copy_n(quad, 4, key);
  sort_wide32(key, 1);
  return true;
}

// The packed digit key.
inline bool packed_digits(const char* word, std::size_t length, std::uint64_t& key) {
  return DigitCounts::start(word, length, key);
}
