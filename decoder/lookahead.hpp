// Lookahead: items handled a fixed number of steps after they come, so
// that what handling one touches (a table entry) can be fetched meanwhile.
// push() hands the item of `Ahead` pushes before to its handler; drain()
// hands over the rest, in order.
// Cost: O(1) a push; a ring of `Ahead` items.
#pragma once

#include <array>
#include <cstddef>

template <typename T, std::size_t Ahead>
class Lookahead {
 public:
  template <typename Handle>
  void push(const T& item, Handle handle) {
    T& slot = ring_[count_ % Ahead];
    if (count_ >= Ahead) handle(slot);
    slot = item;
    ++count_;
  }
  template <typename Handle>
  void drain(Handle handle) {
    for (std::size_t i = count_ >= Ahead ? count_ - Ahead : 0; i < count_; ++i) {
      handle(ring_[i % Ahead]);
    }
    count_ = 0;
  }

 private:
  std::array<T, Ahead> ring_{};
  std::size_t count_ = 0;
};
