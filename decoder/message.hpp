// The message as the last pass builds it (stringaout): each word not
// marked has its slot, its place among those words, whatever order the
// batches hand the words over in; a word puts its byte into its slot, and
// the slots left empty are dropped at the end.
// Cost: a byte and a bit a slot, sized once (size_for()); compact() is
// O(slots), a block of 64 moved at once where every slot of it holds a
// byte. Checked by tests/decoder_test.cpp (words of every kind in one
// list, in and out of whole blocks of slots) and fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "runframe/memory.hpp"

class MessageSlots {
 public:
  // Room for `slots` slots, none given yet.
  void size_for(std::size_t slots) {
    stringaout_.resize(slots);
    filled_.resize((slots + 63) / 64);
  }
  // The next word's slot.
  std::size_t next_slot() { return given_++; }
  // A word's byte into its slot.
  void put(std::size_t slot, char byte) {
    stringaout_[slot] = byte;
    filled_[slot / 64] |= std::uint64_t{1} << (slot % 64);
  }
  // The bytes of the slots that hold one, in order.
  BigVector<char> compact() {
    std::size_t kept = 0;
    for (std::size_t block = 0; block < filled_.size(); ++block) {
      const std::size_t first = 64 * block;
      const std::size_t slots = std::min<std::size_t>(64, given_ - std::min(given_, first));
      if (filled_[block] == ~std::uint64_t{0} && slots == 64) {
        std::memmove(stringaout_.data() + kept, stringaout_.data() + first, 64);
        kept += 64;
        continue;
      }
      for (std::size_t i = 0; i < slots; ++i) {
        stringaout_[kept] = stringaout_[first + i];
        kept += filled_[block] >> i & 1;
      }
    }
    stringaout_.resize(kept);
    return std::move(stringaout_);
  }

 private:
  BigVector<char> stringaout_;       // a byte a slot, then compacted
  BigVector<std::uint64_t> filled_;  // a bit a slot: it holds a byte
  std::size_t given_ = 0;            // slots given so far
};
