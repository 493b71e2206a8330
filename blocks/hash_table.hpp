// HashTable: integer keys to integer values, open addressing with linear
// probing from a multiplicative (Fibonacci) hash scaled to the table's
// size (any size, not only a power of two); the table doubles at 3/4
// load, or grows to a size its owner gives (grow()). It grows in place:
// its memory is made longer (runframe/memory.hpp: the pages move, not
// their bytes) and the entries move within it, so that the old table and
// the new are not held at once. The hash is monotone in the size (a
// key's home in a larger table is at or past its home in this one), so
// that, taken from the last entry down, an entry's new place is most
// often at or past its old one, among entries already moved; the others
// (near the start, or whose search would run past the end) wait in a
// list and go in last. The caller lays out its entries (`Entry`: a
// `key()`, a `value` member, `Entry::of(key, value)`), so that a table of
// 64-bit keys can keep them as two halves in 12 bytes. An entry whose
// value is `kFree` is free: `kFree` is never a value the table holds.
// The entries lie in large-page memory (runframe/memory.hpp); where
// `kFree` is 0 and that memory comes zeroed (big_zeroed()), new entries
// are free as they come, not cleared: the kernel clears the pages, all
// at once (big_touch()) rather than a fault at a time as they are met.
// Cost: O(1) expected a look-up or an insertion; memory: 4/3 of the keys
// reserved for (at least 16 entries), doubled at each regrowth or grown
// to the size given (and for a moment the list of waiting entries, a few
// in the usual case).
// Checked by tests/blocks_test.cpp against std::unordered_map across
// every regrowth up to 2^14 entries, from reserved sizes that are no power
// of two too, by growths to given sizes with the keys packed at the start
// and the end of the table (the waiting list), free values of ~0 and of 0
// (into zeroed memory), and through the decoder's and the grid's tests
// and fuzz harnesses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "runframe/memory.hpp"

template <typename Entry, auto kFree>
class HashTable {
 public:
  using Key = decltype(std::declval<const Entry&>().key());
  using Value = decltype(Entry::value);
  static_assert(std::is_integral_v<Key> && std::is_integral_v<Value>);
  static_assert(std::is_trivially_copyable_v<Entry>);

  HashTable() { allocate(16); }
  HashTable(HashTable&& other) noexcept { swap(other); }
  HashTable& operator=(HashTable&& other) noexcept {
    HashTable(std::move(other)).swap(*this);
    return *this;
  }
  ~HashTable() { big_free(entries_, size_ * sizeof(Entry)); }

  // Empties the table, with room for `expected` keys before it grows.
  void reserve(std::size_t expected) {
    HashTable(std::max<std::size_t>(16, expected + (expected + 2) / 3)).swap(*this);
  }
  // The value of `key`, added as `value` when new (only an added key can
  // make the table grow).
  Value& find_or_add(Key key, Value value) {
    std::size_t i = probe(key);
    if (entries_[i].value == kFree) {
      if (full()) {
        grow(2 * size_);
        i = probe(key);
      }
      entries_[i] = Entry::of(key, value);
      ++used_;
    }
    return entries_[i].value;
  }
  // The value of `key`, or kFree.
  Value find(Key key) const { return entries_[probe(key)].value; }
  // For entries that hold more than their key (a key that is a hash of
  // it): several entries may share a key, and `match(entry)` tells the
  // one searched for. find_matching() gives it, or nullptr;
  // find_or_add_matching() gives it, or else a new entry,
  // Entry::of(key, value), which the caller completes (and `added` set).
  template <typename Match>
  const Entry* find_matching(Key key, Match match) const {
    for (std::size_t i = home(key);; i = i + 1 == size_ ? 0 : i + 1) {
      const Entry& e = entries_[i];
      if (e.value == kFree) return nullptr;
      if (e.key() == key && match(e)) return &e;
    }
  }
  template <typename Match>
  Entry& find_or_add_matching(Key key, Value value, Match match, bool& added) {
    std::size_t i = home(key);
    for (;; i = i + 1 == size_ ? 0 : i + 1) {
      Entry& e = entries_[i];
      if (e.value == kFree) break;
      if (e.key() == key && match(e)) {
        added = false;
        return e;
      }
    }
    if (full()) {
      grow(2 * size_);
      i = free_from(home(key));
    }
    entries_[i] = Entry::of(key, value);
    ++used_;
    added = true;
    return entries_[i];
  }
  // Asks for the entry where the search for `key` starts and the one
  // after it (the search most often ends within those two), both lines
  // where they cross one.
  [[gnu::always_inline]] void prefetch(Key key) const {
    // As an address, not a pointer: the entry after the last is none.
    const auto at = reinterpret_cast<std::uintptr_t>(entries_ + home(key));
    __builtin_prefetch(reinterpret_cast<const void*>(at));
    __builtin_prefetch(reinterpret_cast<const void*>(at + 2 * sizeof(Entry) - 1));
  }
  // `f(key, value&)` for every key, in the table's order (the same order
  // every time while no key is added).
  template <typename F>
  void each(F f) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (entries_[i].value != kFree) f(entries_[i].key(), entries_[i].value);
    }
  }
  std::size_t entries() const { return size_; }
  // Whether one more key would make the table grow.
  bool full() const { return 4 * (used_ + 1) > 3 * size_; }
  // Makes the table `entries` entries (more than now) long, its keys kept.
  void grow(std::size_t entries) {
    const std::size_t before = size_;
    void* longer = big_grow(entries_, before * sizeof(Entry), entries * sizeof(Entry));
    if (longer == nullptr) throw std::bad_alloc();
    entries_ = static_cast<Entry*>(longer);
    size_ = entries;
    clear(before);
    // From the last old entry down, each to its place in the longer table
    // (only entries moved so far lie past it), unless that place would be
    // below it or past the end.
    std::vector<Entry> waiting;
    for (std::size_t i = before; i-- > 0;) {
      const Entry e = entries_[i];
      if (e.value == kFree) continue;
      entries_[i] = Entry::of(Key{}, kFree);
      std::size_t j = home(e.key());
      while (j >= i && j < size_ && entries_[j].value != kFree) ++j;
      if (j >= i && j < size_) {
        entries_[j] = e;
      } else {
        waiting.push_back(e);
      }
    }
    for (const Entry& e : waiting) entries_[free_from(home(e.key()))] = e;
  }

 private:
  explicit HashTable(std::size_t entries) { allocate(entries); }
  void allocate(std::size_t entries) {
    if (entries > static_cast<std::size_t>(-1) / sizeof(Entry)) throw std::bad_array_new_length();
    entries_ = static_cast<Entry*>(big_alloc(entries * sizeof(Entry)));
    if (entries_ == nullptr) throw std::bad_alloc();
    size_ = entries;
    clear(0);
  }
  // Frees the entries from `from` on: a fill, unless a free entry is zero
  // bytes (kFree 0: only the value tells a free entry) and the memory
  // came zeroed.
  void clear(std::size_t from) {
    if (kFree == 0 && big_zeroed(size_ * sizeof(Entry))) {
      big_touch(entries_ + from, (size_ - from) * sizeof(Entry));
      return;
    }
    std::fill(entries_ + from, entries_ + size_, Entry::of(Key{}, kFree));
  }
  void swap(HashTable& other) noexcept {
    std::swap(entries_, other.entries_);
    std::swap(size_, other.size_);
    std::swap(used_, other.used_);
  }
  // The hash as a fraction of 2^64, times the size: its high 64 bits.
  std::size_t home(Key key) const {
    __extension__ using Wide = unsigned __int128;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Key>>(key));
    const Wide scaled = Wide{bits * 0x9E3779B97F4A7C15u} * size_;
    return static_cast<std::size_t>(scaled >> 64);
  }
  // The first free entry from `i` on (there is one: the table is never
  // full).
  std::size_t free_from(std::size_t i) const {
    while (entries_[i].value != kFree) {
      if (++i == size_) i = 0;
    }
    return i;
  }
  std::size_t probe(Key key) const {
    std::size_t i = home(key);
    while (entries_[i].value != kFree && entries_[i].key() != key) {
      if (++i == size_) i = 0;
    }
    return i;
  }

  Entry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};
