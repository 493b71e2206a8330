#include "shifts/chain.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "runframe/memory.hpp"

namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

// The segment tree: the lowest index among half-open intervals [lo, hi)
// that cover a point.
class SegmentTree {
 public:
  // Shift j as [inizio, max(fine, inizio + 1)).
  SegmentTree(ShiftColumn inizio, ShiftColumn fine) {
    BigVector<Interval> intervals;
    intervals.reserve(inizio.size() - 1);
    for (std::size_t j = 1; j < inizio.size(); ++j) {
      const std::int64_t lo = inizio[j];
      intervals.push_back(
          {lo, std::max<std::int64_t>(fine[j], lo + 1), static_cast<std::int32_t>(j)});
    }
    build(intervals);
  }

 private:
  struct Interval {
    std::int64_t lo;
    std::int64_t hi;
    std::int32_t index;
  };

  void build(const BigVector<Interval>& intervals) {
    ends_.reserve(2 * intervals.size());
    for (const Interval& iv : intervals) {
      ends_.push_back(iv.lo);
      ends_.push_back(iv.hi);
    }
    std::sort(ends_.begin(), ends_.end());
    ends_.erase(std::unique(ends_.begin(), ends_.end()), ends_.end());
    leaves_ = ends_.empty() ? 0 : ends_.size() - 1;  // leaf t: [ends_[t], ends_[t+1])
    tree_.assign(2 * leaves_, kNone);
    for (const Interval& iv : intervals) {
      std::size_t a = slot(iv.lo) + leaves_;
      std::size_t b = slot(iv.hi) + leaves_;
      for (; a < b; a >>= 1, b >>= 1) {
        if (a & 1) chmin(a++, iv.index);
        if (b & 1) chmin(--b, iv.index);
      }
    }
  }

 public:
  std::int32_t first(std::int64_t p) const {
    const auto above = std::upper_bound(ends_.begin(), ends_.end(), p);
    if (above == ends_.begin() || above == ends_.end()) return kNone;
    std::int32_t best = kNone;
    for (std::size_t i = static_cast<std::size_t>(above - ends_.begin()) - 1 + leaves_; i >= 1;
         i >>= 1) {
      best = std::min(best, tree_[i]);
    }
    return best;
  }

 private:
  std::size_t slot(std::int64_t end) const {
    return static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), end) -
                                    ends_.begin());
  }
  void chmin(std::size_t node, std::int32_t index) { tree_[node] = std::min(tree_[node], index); }

  BigVector<std::int64_t> ends_;
  std::size_t leaves_ = 0;
  BigVector<std::int32_t> tree_;
};

// The rising index: the first covering interval for positions that only
// grow. Intervals enter in order of their start once the position reaches
// it, into a heap by index; one whose end the position has reached can
// never cover a later position, so it leaves when it comes to the top.
class RisingIndex {
 public:
  RisingIndex(ShiftColumn inizio, ShiftColumn fine) : inizio_(inizio), fine_(fine) {
    // Indices 1 .. n by start: a sort for short tables, two passes of a
    // 16-bit radix sort for long ones. (The order of equal starts does not
    // matter: the heap orders by index.)
    const std::size_t n = inizio.size() - 1;
    BigVector<std::uint32_t> from(n);
    for (std::size_t j = 0; j < n; ++j) from[j] = static_cast<std::uint32_t>(j + 1);
    if (n < (1u << 16)) {
      std::sort(from.begin(), from.end(),
                [&](std::uint32_t a, std::uint32_t b) { return inizio[a] < inizio[b]; });
      order_ = std::move(from);
      return;
    }
    order_.resize(n);
    for (int shift = 0; shift < 32; shift += 16) {
      std::vector<std::uint32_t> bucket(1 << 16 | 1, 0);
      for (const std::uint32_t j : from) ++bucket[digit(j, shift) + 1];
      for (std::size_t b = 1; b < bucket.size(); ++b) bucket[b] += bucket[b - 1];
      for (const std::uint32_t j : from) order_[bucket[digit(j, shift)]++] = j;
      std::swap(from, order_);
    }
    std::swap(from, order_);
  }

  std::int32_t first(std::int64_t p) {
    while (next_ < order_.size() && inizio_[order_[next_]] <= p) {
      const std::uint32_t j = order_[next_++];
      if (end(j) > p) {
        heap_.push_back(j);
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
      }
    }
    while (!heap_.empty() && end(heap_.front()) <= p) {
      std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
      heap_.pop_back();
    }
    return heap_.empty() ? kNone : static_cast<std::int32_t>(heap_.front());
  }

 private:
  std::size_t digit(std::uint32_t j, int shift) const {
    return (static_cast<std::uint32_t>(inizio_[j]) ^ 0x80000000u) >> shift & 0xffffu;
  }
  std::int64_t end(std::uint32_t j) const {
    return std::max<std::int64_t>(fine_[j], std::int64_t{inizio_[j]} + 1);
  }

  ShiftColumn inizio_;
  ShiftColumn fine_;
  BigVector<std::uint32_t> order_;
  std::size_t next_ = 0;
  BigVector<std::uint32_t> heap_;
};

}  // namespace

std::int64_t chain_length(std::int32_t k, ShiftColumn inizio, ShiftColumn fine, int scan_rounds) {
  const std::size_t n = inizio.size() - 1;
  // The first rounds scan the tables; a chain that goes on longer gets an
  // index: the rising one while the position has only grown, else (and
  // from the first step back on) the segment tree.
  std::optional<RisingIndex> rising_index;
  std::optional<SegmentTree> segment_tree;
  const auto first = [&](std::int64_t p, std::int64_t round) -> std::int32_t {
    if (round < scan_rounds) {
      for (std::size_t j = 1; j <= n; ++j) {
        if (inizio[j] == p || (inizio[j] < p && p < fine[j])) return static_cast<std::int32_t>(j);
      }
      return kNone;
    }
    if (segment_tree) return segment_tree->first(p);
    return rising_index->first(p);
  };

  std::int64_t position = 0;
  std::int64_t count = 0;
  const std::int64_t goal = std::int64_t{k} - 1;
  bool grown_only = true;
  std::vector<bool> taken(n + 1, false);
  for (std::int64_t round = 0;; ++round) {
    if (round >= scan_rounds && !rising_index && !segment_tree) {
      if (grown_only) {
        rising_index.emplace(inizio, fine);
      } else {
        segment_tree.emplace(inizio, fine);
      }
    }
    const std::int32_t j = first(position, round);
    if (j != kNone) {
      const std::int64_t next = std::int64_t{fine[static_cast<std::size_t>(j)]} + 1;
      if (next < position) {
        grown_only = false;
        if (rising_index) {
          rising_index.reset();
          segment_tree.emplace(inizio, fine);
        }
      }
      position = next;
      ++count;
    }
    if (position >= goal) return count;
    // A gap, or a shift taken before: the same rounds would come again.
    if (j == kNone || taken[static_cast<std::size_t>(j)]) return -1;
    taken[static_cast<std::size_t>(j)] = true;
  }
}
