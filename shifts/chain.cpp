#include "shifts/chain.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

// Lowest index among half-open intervals [lo, hi) that cover a point.
class FirstCover {
 public:
  void add(std::int64_t lo, std::int64_t hi, std::int32_t index) {
    intervals_.push_back({lo, hi, index});
  }

  void build() {
    for (const Interval& iv : intervals_) {
      ends_.push_back(iv.lo);
      ends_.push_back(iv.hi);
    }
    std::sort(ends_.begin(), ends_.end());
    ends_.erase(std::unique(ends_.begin(), ends_.end()), ends_.end());
    leaves_ = ends_.empty() ? 0 : ends_.size() - 1;  // leaf t: [ends_[t], ends_[t+1])
    tree_.assign(2 * leaves_, kNone);
    for (const Interval& iv : intervals_) {
      std::size_t a = slot(iv.lo) + leaves_;
      std::size_t b = slot(iv.hi) + leaves_;
      for (; a < b; a >>= 1, b >>= 1) {
        if (a & 1) chmin(a++, iv.index);
        if (b & 1) chmin(--b, iv.index);
      }
    }
  }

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
  struct Interval {
    std::int64_t lo;
    std::int64_t hi;
    std::int32_t index;
  };

  std::size_t slot(std::int64_t end) const {
    return static_cast<std::size_t>(std::lower_bound(ends_.begin(), ends_.end(), end) -
                                    ends_.begin());
  }
  void chmin(std::size_t node, std::int32_t index) { tree_[node] = std::min(tree_[node], index); }

  std::vector<Interval> intervals_;
  std::vector<std::int64_t> ends_;
  std::size_t leaves_ = 0;
  std::vector<std::int32_t> tree_;
};

}  // namespace

std::int64_t catena(std::int32_t k, const std::vector<std::int32_t>& inizio,
                    const std::vector<std::int32_t>& fine) {
  FirstCover covers;
  for (std::size_t j = 1; j < inizio.size(); ++j) {
    const std::int64_t lo = inizio[j];
    covers.add(lo, std::max<std::int64_t>(fine[j], lo + 1), static_cast<std::int32_t>(j));
  }
  covers.build();

  std::int64_t posizione = 0;
  std::int64_t conta = 0;
  const std::int64_t traguardo = std::int64_t{k} - 1;
  std::unordered_set<std::int64_t> held{0};
  for (;;) {
    const std::int32_t j = covers.first(posizione);
    if (j != kNone) {
      posizione = std::int64_t{fine[static_cast<std::size_t>(j)]} + 1;
      ++conta;
    }
    if (posizione >= traguardo) return conta;
    if (j == kNone || !held.insert(posizione).second) return -1;
  }
}
