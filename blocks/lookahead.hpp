// Lookahead: items handled a fixed number of steps after they come, so
// that what handling one touches (a table entry) can be fetched meanwhile.
// push() hands the item of `Ahead` pushes before to its handler; next()
// does the same and gives its slot to fill in place (for items too large
// to copy: the decoder's batches); drain() hands over the rest, in order;
// before(k) is the item pushed k pushes before the last, for fetches in
// stages on the way.
// Cost: O(1) a push; a ring of `Ahead` items (a power of two).
// Checked by tests/blocks_test.cpp against a queue, across the ring's size.
#pragma once

#include <array>
#include <cstddef>

template <typename T, std::size_t Ahead>
class Lookahead {
  static_assert(Ahead > 0 && (Ahead & (Ahead - 1)) == 0, "a power of two");

 public:
  template <typename Handle>
  void push(const T& item, Handle handle) {
    next(handle) = item;
  }
  // The slot of the next push, after its last item is handed over.
  template <typename Handle>
  T& next(Handle handle) {
    T& slot = ring_[count_ % Ahead];
    if (count_ >= Ahead) handle(slot);
    ++count_;
    return slot;
  }
  template <typename Handle>
  void drain(Handle handle) {
    for (std::size_t i = count_ >= Ahead ? count_ - Ahead : 0; i < count_; ++i) {
      handle(ring_[i % Ahead]);
    }
    count_ = 0;
  }
  // Pushes since the last drain.
  std::size_t pushed() const { return count_; }
  // The item pushed `back` pushes before the last one (0: the last one);
  // back < pushed() and back < Ahead. A fetch on the way may note what it
  // found in it.
  T& before(std::size_t back) { return ring_[(count_ - 1 - back) % Ahead]; }

 private:
  std::array<T, Ahead> ring_{};
  std::size_t count_ = 0;
};
