// GrowingArray: an array of trivially copyable values that grows at its
// end, in large-page memory (runframe/memory.hpp). It doubles in place:
// big_grow() moves its pages rather than copying them where the host
// can, so that the old array and the new are not held at once and no
// fresh page is cleared for a copy (where a std::vector's growth holds
// both and writes every value again).
// Cost: O(1) amortised a push_back; memory at most twice the values (at
// least 64 of them), never more than that at once where pages move.
// Checked by tests/blocks_test.cpp (values across every growth, from
// small memory into large pages) and through the decoder's tests.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "runframe/memory.hpp"

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { release(); }

  void push_back(const T& value) {
    if (size_ == capacity_) grow();
    values_[size_++] = value;
  }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  std::size_t size() const { return size_; }
  // Gives the memory back; the array is empty.
  void release() {
    if (values_ != nullptr) big_free(values_, capacity_ * sizeof(T));
    values_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void grow() {
    const std::size_t wanted = capacity_ == 0 ? 64 : 2 * capacity_;
    if (wanted > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = values_ == nullptr ? big_alloc(wanted * sizeof(T))
                                 : big_grow(values_, capacity_ * sizeof(T), wanted * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    values_ = static_cast<T*>(p);
    capacity_ = wanted;
  }

  T* values_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
