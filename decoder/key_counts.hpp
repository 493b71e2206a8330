// KeyCounts: packed key -> count of words, open addressing with linear
// probing from the high bits of a multiplicative hash; a count of 0 marks
// a free entry. Grows (doubling) at 3/4 load. Entries are 12 bytes (the
// key as two halves), which keeps the table and its regrowth small.
// Cost: O(1) expected a look-up; checked through the decoder's tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runframe/memory.hpp"

class KeyCounts {
 public:
  std::uint32_t& at(std::uint64_t key) {
    if (4 * (used_ + 1) > 3 * entries_.size()) grow();
    Entry& e = entries_[probe(key)];
    if (e.count == 0) {
      e = Entry::of(key);
      ++used_;
    }
    return e.count;
  }
  std::uint32_t find(std::uint64_t key) const { return entries_[probe(key)].count; }
  void prefetch(std::uint64_t key) const { __builtin_prefetch(&entries_[home(key)]); }

 private:
  struct Entry {
    std::uint32_t lo;
    std::uint32_t hi;
    std::uint32_t count;
    static Entry of(std::uint64_t key) {
      return Entry{static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32), 0};
    }
    std::uint64_t key() const { return std::uint64_t{hi} << 32 | lo; }
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t probe(std::uint64_t key) const {
    std::size_t i = home(key);
    while (entries_[i].count != 0 && entries_[i].key() != key) i = (i + 1) & (entries_.size() - 1);
    return i;
  }
  void grow() {
    BigVector<Entry> before(2 * entries_.size(), Entry{0, 0, 0});
    std::swap(before, entries_);
    --shift_;
    for (const Entry& e : before) {
      if (e.count != 0) entries_[probe(e.key())] = e;
    }
  }

  BigVector<Entry> entries_ = BigVector<Entry>(16, Entry{0, 0, 0});
  int shift_ = 60;  // 64 - log2(entries_.size())
  std::size_t used_ = 0;
};
