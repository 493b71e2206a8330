// The table entries of the decoder's key kinds: what a class's count is
// kept as, in the tables of blocks/hash_table.hpp.
//   packed (sorted bytes of at most 8 bytes, or digit counts): the key as
//     two 32-bit halves and the count, 12 bytes an entry;
//   wide (9 to 16 sorted bytes, 95 bits in three parts) and wide32 (17 to
//     32, 175 bits in six): the key's parts and a value that is the count,
//     or, while the class has one word, that word's place; found by the
//     key kind's hash (decoder/keys.hpp), the parts telling apart the
//     classes that share it. 16 bytes an entry (four to a cache line), 28.
// The long classes keep their own (decoder/long_classes.hpp).
// Cost: O(1) an entry. Checked through tests/decoder_test.cpp (every
// kind of key against the literal rule, classes that share a hash) and
// fuzz/decoder_fuzz.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/hash_table.hpp"
#include "decoder/keys.hpp"

struct PackedCount {
  std::uint32_t lo;
  std::uint32_t hi;
  std::uint32_t value;  // words of the class so far; 0: a free entry
  std::uint64_t key() const { return std::uint64_t{hi} << 32 | lo; }
  static PackedCount of(std::uint64_t key, std::uint32_t value) {
    return {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32), value};
  }
};
using KeyCounts = HashTable<PackedCount, std::uint32_t{0}>;

template <std::size_t kParts, std::uint64_t (*kHash)(const std::uint64_t*)>
struct WideEntry {
  static constexpr std::size_t kWords = (kParts + 1) / 2;  // the key's u64s
  std::uint32_t parts[kParts];
  // 0: a free entry; kAlone and a place: a class of one word, the word
  // at that place in the list (places are below 2^31); else the count.
  std::uint32_t value;
  static constexpr std::uint32_t kAlone = std::uint32_t{1} << 31;
  std::uint32_t count() const { return (value & kAlone) != 0 ? 1 : value; }
  // The key's u64 i (the last one of an odd number of parts below 2^32).
  std::uint64_t word(std::size_t i) const {
    const std::uint64_t high = 2 * i + 1 < kParts ? parts[2 * i + 1] : 0;
    return high << 32 | parts[2 * i];
  }
  std::uint64_t key() const {
    std::uint64_t k[kWords];
    for (std::size_t i = 0; i < kWords; ++i) k[i] = word(i);
    return kHash(k);
  }
  bool holds(const std::uint64_t* key) const {
    for (std::size_t i = 0; i < kWords; ++i) {
      if (word(i) != key[i]) return false;
    }
    return true;
  }
  void hold(const std::uint64_t* key) {
    for (std::size_t p = 0; p < kParts; ++p) {
      parts[p] = static_cast<std::uint32_t>(key[p / 2] >> (32 * (p % 2)));
    }
  }
  static WideEntry of(std::uint64_t, std::uint32_t value) { return {{}, value}; }
};
using WideCount = WideEntry<3, keys_detail::wide_hash>;
using Wide32Count = WideEntry<6, keys_detail::wide32_hash>;
static_assert(sizeof(PackedCount) == 12 && sizeof(WideCount) == 16 && sizeof(Wide32Count) == 28);
using WideCounts = HashTable<WideCount, std::uint32_t{0}>;
using Wide32Counts = HashTable<Wide32Count, std::uint32_t{0}>;

// The count of the class whose wide or wide32 key is `key` (found by
// `hash`), 0 for a class never counted.
template <typename Entry>
std::uint32_t count_of(const HashTable<Entry, std::uint32_t{0}>& table, std::uint64_t hash,
                       const std::uint64_t* key) {
  const Entry* e = table.find_matching(hash, [&](const Entry& c) { return c.holds(key); });
  return e != nullptr ? e->count() : 0;
}
