// The shared building blocks against the plain containers they stand for:
// the hash table against std::unordered_map across every regrowth (16
// entries doubling up to 2^14, and from a reserved size that is no power
// of two; grown in place to given sizes with keys packed at its ends,
// also into zeroed memory it does not clear), entries that share a key
// told apart by what else they hold, the memory under it (its bytes kept
// across growth and a touch, zeroed where it says so), the growing array
// against a vector, the look-ahead ring against a queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "blocks/distinct_estimate.hpp"
#include "blocks/growing_array.hpp"
#include "blocks/hash_table.hpp"
#include "blocks/lookahead.hpp"
#include "runframe/memory.hpp"

namespace {

struct Entry {
  std::int32_t k;
  std::uint32_t value;
  std::int32_t key() const { return k; }
  static Entry of(std::int32_t key, std::uint32_t value) { return {key, value}; }
};
constexpr std::uint32_t kFree = ~std::uint32_t{0};
using Table = HashTable<Entry, kFree>;
// A free value of 0, as the decoder's tables have: where the memory comes
// zeroed, the table does not clear it.
using ZeroFreeTable = HashTable<Entry, std::uint32_t{0}>;

// Entries that share their key (a hash of what they stand for): each
// found by what it holds, across every regrowth; a search for one not
// there ends at a free entry. Every key is one of 8, so most searches
// pass entries of the same key that do not match.
struct Tagged {
  std::uint32_t k;
  std::uint32_t value;
  std::uint64_t tag;
  std::uint32_t key() const { return k; }
  static Tagged of(std::uint32_t key, std::uint32_t value) { return {key, value, 0}; }
};

TEST(HashTable, EntriesThatShareAKeyAreFoundByWhatTheyHold) {
  HashTable<Tagged, std::uint32_t{0}> table;
  std::unordered_map<std::uint64_t, std::uint32_t> expected;
  std::mt19937_64 rng(8);
  for (std::uint32_t i = 1; i <= 3000; ++i) {
    const std::uint64_t tag = rng() % 2000;
    const auto key = static_cast<std::uint32_t>(tag % 8);
    const auto same = [&](const Tagged& e) { return e.tag == tag; };
    bool added = false;
    Tagged& e = table.find_or_add_matching(key, i, same, added);
    ASSERT_EQ(added, expected.count(tag) == 0);
    if (added) {
      e.tag = tag;
      expected[tag] = i;
    }
    ASSERT_EQ(e.value, expected[tag]);
    const std::uint64_t absent = 5000 + rng() % 100;
    ASSERT_EQ(table.find_matching(static_cast<std::uint32_t>(absent % 8),
                                  [&](const Tagged& c) { return c.tag == absent; }),
              nullptr);
  }
  for (const auto& [tag, value] : expected) {
    const Tagged* e = table.find_matching(static_cast<std::uint32_t>(tag % 8),
                                          [&](const Tagged& c) { return c.tag == tag; });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, value);
  }
  EXPECT_GT(table.entries(), 2048u);  // it grew, from 16, many times
}

// Where a key's search starts in a table of `size` entries, by the
// table's definition: its Fibonacci hash as a fraction of 2^64, times the
// size.
std::size_t home_of(std::uint32_t key, std::size_t size) {
  __extension__ using Wide = unsigned __int128;
  return static_cast<std::size_t>(Wide{std::uint64_t{key} * 0x9E3779B97F4A7C15u} * size >> 64);
}

// Keys whose search starts at the last of 16 entries: the second one
// added lies at entry 0, past the wrap, and the third at entry 1. Every
// way of searching (find, find_or_add, find_matching,
// find_or_add_matching) finds each of them where its search wraps, and a
// key not there ends at a free entry past them; so too after each kind of
// insertion, and once the table has grown (its new places found past the
// wrap too).
TEST(HashTable, EverySearchCrossesTheWrap) {
  std::vector<std::uint32_t> last;
  for (std::uint32_t k = 1; last.size() < 4; ++k) {
    if (home_of(k, 16) == 15) last.push_back(k);
  }
  const std::uint32_t absent = last[3];
  for (const bool matching : {false, true}) {
    SCOPED_TRACE(matching ? "added by find_or_add_matching" : "added by find_or_add");
    HashTable<Tagged, std::uint32_t{0}> table;
    ASSERT_EQ(table.entries(), 16u);
    for (std::size_t i = 0; i < 3; ++i) {
      if (matching) {
        bool added = false;
        Tagged& e = table.find_or_add_matching(
            last[i], static_cast<std::uint32_t>(10 + i), [](const Tagged&) { return true; }, added);
        ASSERT_TRUE(added);
        e.tag = last[i];
      } else {
        table.find_or_add(last[i], static_cast<std::uint32_t>(10 + i));
      }
    }
    // In the table's order: the second at entry 0, the third at 1, the
    // first at 15.
    std::vector<std::uint32_t> order;
    table.each([&](std::uint32_t key, std::uint32_t&) { order.push_back(key); });
    ASSERT_EQ(order, (std::vector<std::uint32_t>{last[1], last[2], last[0]}));
    for (std::size_t i = 0; i < 3; ++i) {
      const auto value = static_cast<std::uint32_t>(10 + i);
      EXPECT_EQ(table.find(last[i]), value) << i;
      EXPECT_EQ(table.find_or_add(last[i], 99), value) << i;
      const auto same = [&](const Tagged& e) { return e.value == value; };
      const Tagged* found = table.find_matching(last[i], same);
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->value, value);
      bool added = true;
      EXPECT_EQ(table.find_or_add_matching(last[i], 99, same, added).value, value) << i;
      EXPECT_FALSE(added);
    }
    EXPECT_EQ(table.find(absent), 0u);
    EXPECT_EQ(table.find_matching(absent, [](const Tagged&) { return true; }), nullptr);
    table.grow(17);  // every key's home moves; the search still wraps where it must
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(table.find(last[i]), 10 + i) << i;
  }
}

// The growing array keeps every value across its growths, from small
// memory (the heap's) into large pages, and is empty once released.
TEST(GrowingArray, KeepsItsValuesAcrossEveryGrowth) {
  GrowingArray<std::uint64_t> values;
  std::vector<std::uint64_t> expected;
  for (std::uint64_t i = 0; i < 300000; ++i) {
    values.push_back(i * 0x9e3779b97f4a7c15u);
    expected.push_back(i * 0x9e3779b97f4a7c15u);
    if ((i & (i + 1)) == 0) {  // after each power of two, where it grows
      for (std::size_t j = 0; j <= i; ++j) ASSERT_EQ(values[j], expected[j]) << j << " of " << i;
    }
  }
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j) ASSERT_EQ(values[j], expected[j]);
  values.release();
  EXPECT_EQ(values.size(), 0u);
  values.push_back(7);
  EXPECT_EQ(values[0], 7u);
}

// Keys from a small range (many repeats), a wide one, negative ones, and
// those that share their home entry; from the first 16 entries and from
// 1334 reserved (no power of two: the wrap of the probe and the scaled
// hash).
TEST(HashTable, AgreesWithAMapAcrossEveryRegrowth) {
  std::mt19937 rng(7);
  for (const auto& [spread, reserved] :
       {std::pair{50, 0}, {1 << 30, 0}, {-1, 0}, {1 << 30, 1000}, {-1, 1000}}) {
    SCOPED_TRACE(testing::Message() << spread << " reserved " << reserved);
    Table table;
    if (reserved > 0) {
      table.reserve(reserved);
      ASSERT_EQ(table.entries(), 1334u);
    }
    std::unordered_map<std::int32_t, std::uint32_t> map;
    std::size_t entries = table.entries();
    int growths = 0;
    for (std::uint32_t i = 0; i < 12000; ++i) {
      const std::int32_t key = spread < 0 ? static_cast<std::int32_t>(i * 64u) - 300000
                                          : static_cast<std::int32_t>(rng() % spread) - spread / 2;
      const std::uint32_t value = i;
      const auto [it, added] = map.try_emplace(key, value);
      ASSERT_EQ(table.find_or_add(key, value), it->second) << key;
      // No more than 3/4 full, and doubling from 16 when it grows.
      ASSERT_LE(4 * map.size(), 3 * table.entries());
      if (table.entries() != entries) {
        ASSERT_EQ(table.entries(), 2 * entries);
        entries = table.entries();
        ++growths;
      }
      if (i % 97 == 0) {
        for (const auto& [k, v] : map) ASSERT_EQ(table.find(k), v);
        ASSERT_EQ(table.find(spread + 1), kFree);  // never added
      }
    }
    if (spread > 1000) {
      EXPECT_GE(growths, reserved > 0 ? 4 : 10);  // to 2^14 and beyond, or 1334 * 2^4
    }
    std::size_t values = 0;
    table.each([&](std::int32_t k, std::uint32_t& v) {
      ++values;
      EXPECT_EQ(v, map.at(k));
    });
    EXPECT_EQ(values, map.size());
  }
}

// reserve() empties the table and makes room, so that that many keys
// need no regrowth; values change in place through find_or_add and each;
// a key already there never makes a full table grow (each's order holds).
TEST(HashTable, ReserveAndChangeInPlace) {
  Table table;
  table.find_or_add(5, 1);
  for (const std::size_t expected :
       {std::size_t{0}, std::size_t{12}, std::size_t{13}, std::size_t{1000}}) {
    SCOPED_TRACE(expected);
    table.reserve(expected);
    EXPECT_EQ(table.find(5), kFree);
    const std::size_t entries = table.entries();
    for (std::size_t i = 0; i < expected; ++i) table.find_or_add(static_cast<std::int32_t>(i), 0);
    EXPECT_EQ(table.entries(), entries) << "grew within what was reserved";
    if (expected == 12) {
      ASSERT_EQ(entries, 16u);  // 12 keys: exactly 3/4 full
      table.find_or_add(3, 0) = 1;
      EXPECT_EQ(table.entries(), 16u) << "a key already there made it grow";
    }
  }
  table.find_or_add(5000, 3) += 4;  // new: 3, then 7
  EXPECT_EQ(table.find(5000), 7u);
  table.each([](std::int32_t, std::uint32_t& v) { v += 100; });
  EXPECT_EQ(table.find(5000), 107u);
  EXPECT_EQ(table.find(0), 100u);
}

// Keys whose hash puts them in the first or the last 1/4096 of any
// table: a table grown from that size keeps them packed at its start (the
// entries there move last, below where they started) and at its end
// (their search runs past it and wraps).
std::vector<std::int32_t> keys_at_the_ends(std::size_t wanted) {
  std::vector<std::int32_t> keys;
  for (std::uint32_t k = 1; keys.size() < wanted; ++k) {
    const std::uint64_t h = std::uint64_t{k} * 0x9E3779B97F4A7C15u;
    if (h < (std::uint64_t{1} << 52) || h > ~std::uint64_t{0} - (std::uint64_t{1} << 52)) {
      keys.push_back(static_cast<std::int32_t>(k));
    }
  }
  return keys;
}

// Growth in place, by doubling and to given sizes (by one entry, by half,
// five times), with clusters at both ends and random keys between, from
// 16 entries to a million (8 MB: past the sizes that move whole pages):
// every key keeps its value, none is lost or doubled. Both with a free
// value of ~0 (each new entry cleared) and of 0 (from 256 KiB on, fresh
// memory taken as it comes).
template <typename T>
void grow_in_place_keeping_every_key() {
  std::mt19937 rng(11);
  const std::vector<std::int32_t> ends = keys_at_the_ends(1000);
  T table;
  std::unordered_map<std::int32_t, std::uint32_t> map;
  std::size_t next_end = 0;
  const auto add = [&](std::int32_t key) {
    const auto [it, added] = map.try_emplace(key, static_cast<std::uint32_t>(map.size() + 1));
    ASSERT_EQ(table.find_or_add(key, it->second), it->second);
  };
  const auto agrees = [&] {
    for (const auto& [k, v] : map) ASSERT_EQ(table.find(k), v) << k;
    std::size_t values = 0;
    table.each([&](std::int32_t, std::uint32_t&) { ++values; });
    ASSERT_EQ(values, map.size());
  };
  const std::size_t growths[] = {1, 2, 3, 2, 5, 2, 17, 3, 2, 2, 5, 2};
  for (std::size_t g = 0; g < std::size(growths); ++g) {
    SCOPED_TRACE(testing::Message() << "growth " << g << " from " << table.entries());
    agrees();  // no entry but the keys added (new memory free)
    // Fill to 3/4 (a tenth of the keys at the table's ends), then grow.
    while (!table.full()) {
      if (rng() % 10 == 0 && next_end < ends.size()) {
        add(ends[next_end++]);
      } else {
        add(static_cast<std::int32_t>(rng()));
      }
    }
    const std::size_t entries = table.entries();
    table.grow(growths[g] == 1   ? entries + 1
               : growths[g] == 3 ? entries + entries / 2
                                 : growths[g] * entries);
    agrees();
  }
  EXPECT_GT(table.entries(), 1000000u);
}

TEST(HashTable, GrowsInPlaceKeepingEveryKey) {
  grow_in_place_keeping_every_key<Table>();
}

TEST(HashTable, GrowsInPlaceOnZeroedMemoryKeepingEveryKey) {
  grow_in_place_keeping_every_key<ZeroFreeTable>();
}

// The memory under the tables: grown, it keeps its bytes, small or large,
// within one large page or past it, and all of it can be written.
TEST(BigMemory, GrowingKeepsTheBytes) {
  const std::size_t sizes[][2] = {{100, 1000},
                                  {1000, std::size_t{1} << 18},
                                  {std::size_t{1} << 18, (std::size_t{1} << 18) + 4096},
                                  {std::size_t{3} << 19, std::size_t{1} << 21},
                                  {(std::size_t{1} << 21) + 1, std::size_t{5} << 21},
                                  {std::size_t{5} << 21, std::size_t{9} << 21}};
  for (const auto& [before, after] : sizes) {
    SCOPED_TRACE(testing::Message() << before << " to " << after);
    auto* p = static_cast<unsigned char*>(big_alloc(before));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < before; ++i) p[i] = static_cast<unsigned char>(i * 7 + i / 4099);
    auto* q = static_cast<unsigned char*>(big_grow(p, before, after));
    ASSERT_NE(q, nullptr);
    for (std::size_t i = 0; i < before; ++i) {
      ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + i / 4099)) << i;
    }
    if (big_zeroed(after)) {
      for (std::size_t i = before; i < after; ++i) ASSERT_EQ(q[i], 0) << i;
    }
    std::fill(q + before, q + after, 0xA5);
    EXPECT_EQ(q[after - 1], 0xA5);
    big_free(q, after);
  }
}

// Memory that big_zeroed() says comes zeroed does, also where the same
// size was just written and given back (where malloc would hand the same
// bytes out again); on hosts with large pages, from 256 KiB on.
TEST(BigMemory, ZeroedMemoryIsZeros) {
  const std::size_t large = std::size_t{1} << 18;
  for (const std::size_t bytes :
       {std::size_t{1000}, large - 1, large, large + 1, (std::size_t{1} << 21) + 1}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(big_alloc(bytes));
    ASSERT_NE(p, nullptr);
    std::fill(p, p + bytes, 0xA5);
    big_free(p, bytes);
    p = static_cast<unsigned char*>(big_alloc(bytes));
    ASSERT_NE(p, nullptr);
    if (big_zeroed(bytes)) {
      for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(p[i], 0) << i;
    }
    big_free(p, bytes);
  }
#ifndef _WIN32
  EXPECT_TRUE(big_zeroed(large));
#endif
}

// big_touch() is only a hint: the bytes stay as they were, written or
// zero, across whole pages, a part of one and ranges not on a page's
// bounds.
TEST(BigMemory, TouchingKeepsTheBytes) {
  const std::size_t bytes = (std::size_t{1} << 21) + 5000;
  auto* p = static_cast<unsigned char*>(big_alloc(bytes));
  ASSERT_NE(p, nullptr);
  for (std::size_t i = 0; i < bytes / 2; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
  big_touch(p + 1, 100);
  big_touch(p + 3, bytes - 7);
  big_touch(p, bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    ASSERT_EQ(p[i], i < bytes / 2 ? static_cast<unsigned char>(i % 251 + 1) : 0) << i;
  }
  big_free(p, bytes);
}

// The estimate of distinct keys, each key added twice, against the exact
// count: within 2 for small counts (linear counting), else within 6%
// (nearly four times the typical error), across the switch at 10240.
TEST(DistinctEstimate, IsNearTheExactCount) {
  for (const std::uint64_t n : {0, 1, 10, 1000, 10000, 11000, 100000, 1000000}) {
    SCOPED_TRACE(n);
    DistinctEstimate estimate;
    for (std::uint64_t i = 0; i < n; ++i) {
      estimate.add(i * 0x10001);
      estimate.add(i * 0x10001);
    }
    const double got = static_cast<double>(estimate.estimate());
    const double want = static_cast<double>(n);
    EXPECT_LE(std::abs(got - want), std::max(2.0, 0.06 * want)) << got;
  }
}

// Items come out in order, each `Ahead` pushes after it went in, the rest
// at the drain; before(k) is the item pushed k pushes before the last.
TEST(Lookahead, HandsOutInOrderAheadPushesLater) {
  for (const int count : {0, 1, 7, 8, 9, 31, 32, 33, 100}) {
    SCOPED_TRACE(count);
    Lookahead<int, 8> ring;
    std::deque<int> queue;
    std::vector<int> handled;
    const auto handle = [&](const int& item) {
      handled.push_back(item);
      ASSERT_EQ(item, queue.front());
      queue.pop_front();
    };
    for (int i = 0; i < count; ++i) {
      ring.push(i, handle);
      queue.push_back(i);
      ASSERT_EQ(ring.pushed(), static_cast<std::size_t>(i) + 1);
      ASSERT_LE(queue.size(), 8u);  // handed out after exactly 8 pushes
      for (std::size_t back = 0; back < 8 && back <= static_cast<std::size_t>(i); ++back)
        ASSERT_EQ(ring.before(back), i - static_cast<int>(back));
    }
    ring.drain(handle);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(handled.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(ring.pushed(), 0u);
  }
}

}  // namespace
