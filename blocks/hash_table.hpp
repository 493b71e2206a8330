// HashTable: integer keys to integer values, open addressing with linear
// probing from the high bits of a multiplicative (Fibonacci) hash; the
// table doubles at 3/4 load. The caller lays out its entries (`Entry`: a
// `key()`, a `value` member, `Entry::of(key, value)`), so that a table of
// 64-bit keys can keep them as two halves in 12 bytes. An entry whose
// value is `kFree` is free: `kFree` is never a value the table holds.
// The entries are large-page vectors (runframe/memory.hpp).
// Cost: O(1) expected a look-up or an insertion; memory: the power of two
// of entries at or above 4/3 of the keys (at least 16).
// Checked by tests/blocks_test.cpp against std::unordered_map across
// every regrowth up to 2^14 entries, and through the decoder's and the
// grid's tests and fuzz harnesses.
#pragma once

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
    std::size_t size = 16;
    shift_ = 60;
    while (4 * expected > 3 * size) {
      size *= 2;
      --shift_;
    }
    entries_.assign(size, Entry::of(Key{}, kFree));
    used_ = 0;
  }
  // The value of `key`, added as `value` when new.
  Value& find_or_add(Key key, Value value) {
    if (4 * (used_ + 1) > 3 * entries_.size()) grow();
    Entry& e = entries_[probe(key)];
    if (e.value == kFree) {
      e = Entry::of(key, value);
      ++used_;
    }
    return e.value;
  }
  // The value of `key`, or kFree.
  Value find(Key key) const { return entries_[probe(key)].value; }
  // Asks for the entry where the search for `key` starts.
  void prefetch(Key key) const { __builtin_prefetch(&entries_[home(key)]); }
  // `f(value&)` for every key's value, in the table's order.
  template <typename F>
  void each_value(F f) {
    for (Entry& e : entries_) {
      if (e.value != kFree) f(e.value);
    }
  }
  std::size_t entries() const { return entries_.size(); }

 private:
  std::size_t home(Key key) const {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Key>>(key));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t probe(Key key) const {
    std::size_t i = home(key);
    while (entries_[i].value != kFree && entries_[i].key() != key)
      i = (i + 1) & (entries_.size() - 1);
    return i;
  }
  void grow() {
    BigVector<Entry> before(2 * entries_.size(), Entry::of(Key{}, kFree));
    std::swap(before, entries_);
    --shift_;
    for (const Entry& e : before) {
      if (e.value != kFree) entries_[probe(e.key())] = e;
    }
  }

  BigVector<Entry> entries_ = BigVector<Entry>(16, Entry::of(Key{}, kFree));
  int shift_ = 60;  // 64 - log2(entries_.size())
  std::size_t used_ = 0;
};
