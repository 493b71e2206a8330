// HashTable: integer keys to integer values, open addressing with linear
// probing from a multiplicative (Fibonacci) hash scaled to the table's
// size (any size, not only a power of two); the table doubles at 3/4
// load. The caller lays out its entries (`Entry`: a
// `key()`, a `value` member, `Entry::of(key, value)`), so that a table of
// 64-bit keys can keep them as two halves in 12 bytes. An entry whose
// value is `kFree` is free: `kFree` is never a value the table holds.
// The entries are large-page vectors (runframe/memory.hpp).
// Cost: O(1) expected a look-up or an insertion; memory: 4/3 of the keys
// reserved for (at least 16 entries), doubled at each regrowth.
// Checked by tests/blocks_test.cpp against std::unordered_map across
// every regrowth up to 2^14 entries, from reserved sizes that are no power
// of two too, and through the decoder's and the grid's tests and fuzz
// harnesses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "runframe/memory.hpp"

template <typename Entry, auto kFree>
class HashTable {
 public:
  using Key = decltype(std::declval<const Entry&>().key());
  using Value = decltype(Entry::value);
  static_assert(std::is_integral_v<Key> && std::is_integral_v<Value>);

  // Empties the table, with room for `expected` keys before it grows.
  void reserve(std::size_t expected) {
    entries_.assign(std::max<std::size_t>(16, expected + (expected + 2) / 3),
                    Entry::of(Key{}, kFree));
    used_ = 0;
  }
  // The value of `key`, added as `value` when new (only an added key can
  // make the table grow).
  Value& find_or_add(Key key, Value value) {
    std::size_t i = probe(key);
    if (entries_[i].value == kFree) {
      if (full()) {
        grow();
        i = probe(key);
      }
      entries_[i] = Entry::of(key, value);
      ++used_;
    }
    return entries_[i].value;
  }
  // The value of `key`, or kFree.
  Value find(Key key) const { return entries_[probe(key)].value; }
  // Asks for the entry where the search for `key` starts and the one
  // after it (the search most often ends within those two), both lines
  // where they cross one.
  void prefetch(Key key) const {
    // As an address, not a pointer: the entry after the last is none.
    const auto at = reinterpret_cast<std::uintptr_t>(entries_.data() + home(key));
    __builtin_prefetch(reinterpret_cast<const void*>(at));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 2 * sizeof(Entry) - 1));
  }
  // `f(key, value&)` for every key, in the table's order (the same order
  // every time while no key is added).
  template <typename F>
  void each(F f) {
    for (Entry& e : entries_) {
      if (e.value != kFree) f(e.key(), e.value);
    }
  }
  std::size_t entries() const { return entries_.size(); }
  // Whether one more key would make the table grow.
  bool full() const { return 4 * (used_ + 1) > 3 * entries_.size(); }

 private:
  // The hash as a fraction of 2^64, times the size: its high 64 bits.
  std::size_t home(Key key) const {
    __extension__ using Wide = unsigned __int128;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Key>>(key));
    const Wide scaled = Wide{bits * 0x9E3779B97F4A7C15u} * entries_.size();
    return static_cast<std::size_t>(scaled >> 64);
  }
  std::size_t probe(Key key) const {
    std::size_t i = home(key);
    while (entries_[i].value != kFree && entries_[i].key() != key) {
      if (++i == entries_.size()) i = 0;
    }
    return i;
  }
  void grow() {
    BigVector<Entry> before(2 * entries_.size(), Entry::of(Key{}, kFree));
    std::swap(before, entries_);
    for (const Entry& e : before) {
      if (e.value != kFree) entries_[probe(e.key())] = e;
    }
  }

  BigVector<Entry> entries_ = BigVector<Entry>(16, Entry::of(Key{}, kFree));
  std::size_t used_ = 0;
};
