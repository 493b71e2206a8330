// WordStore: the words of a list, kept in order in blocks, each word its
// length (one byte; or 255, eight bytes and 255 again, so that it reads
// the same from either end) then its bytes; each word is readable for
// Input::kSlack bytes from its start (a short word is copied by one
// fixed-size move), and a kept word's length is found from where its
// bytes start (length_of()). Blocks never move: a kept word stays where
// add() put it.
// Cost: O(bytes) time and memory, blocks from 4 KiB doubling to 2 MiB.
// Checked by tests/decoder_test.cpp (words of every length class across
// block ends).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "runframe/input.hpp"
#include "runframe/memory.hpp"

class WordStore {
 public:
  WordStore() = default;
  WordStore(const WordStore&) = delete;
  WordStore& operator=(const WordStore&) = delete;
  ~WordStore() {
    for (const Block& b : blocks_) big_free(b.bytes, b.size + kPad);
  }

  // Keeps the word (readable Input::kSlack bytes past its end) and
  // returns where its copy is.
  const char* add(std::string_view word) {
    const bool long_word = word.size() >= kLong;
    const std::size_t need = 1 + (long_word ? sizeof(std::size_t) + 1 : 0) + word.size();
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) new_block(need);
    Block& block = blocks_.back();
    char* to = block.bytes + block.used;
    if (long_word) {
      *to++ = static_cast<char>(kLong);
      const std::size_t length = word.size();
      std::memcpy(to, &length, sizeof length);
      to += sizeof length;
      *to++ = static_cast<char>(kLong);
    } else {
      *to++ = static_cast<char>(word.size());
    }
    if (word.size() <= kPad) {
      std::memcpy(to, word.data(), kPad);  // within both slacks
    } else {
      std::memcpy(to, word.data(), word.size());
    }
    block.used += need;
    ++count_;
    return to;
  }
  std::size_t size() const { return count_; }
  // The length of a word add() kept, from where its bytes start.
  static std::size_t length_of(const char* word) {
    std::size_t length = static_cast<unsigned char>(word[-1]);
    if (length == kLong) std::memcpy(&length, word - 1 - sizeof length, sizeof length);
    return length;
  }

  // Calls f(data, length) for every word, in order.
  template <typename F>
  void each(F f) const {
    for (const Block& block : blocks_) {
      const char* p = block.bytes;
      const char* end = p + block.used;
      while (p != end) {
        std::size_t length = static_cast<unsigned char>(*p++);
        if (length == kLong) {
          std::memcpy(&length, p, sizeof length);
          p += sizeof length + 1;
        }
        f(p, length);
        p += length;
      }
    }
  }

 private:
  static constexpr std::size_t kPad = Input::kSlack;  // bytes a block holds past its size
  static constexpr std::size_t kLong = 255;           // the length follows in 8 bytes
  static constexpr std::size_t kMaxBlock = std::size_t{1} << 21;
  struct Block {
    char* bytes;
    std::size_t used;
    std::size_t size;  // for words; kPad more are allocated
  };
  // Blocks from 4 KiB, doubling up to 2 MiB (one large page where the
  // host has them, as big_alloc aligns the larger ones); a word
  // that does not fit what is left starts a new block, of its own size
  // when larger.
  void new_block(std::size_t need) {
    const std::size_t grown =
        blocks_.empty() ? 4096 : std::min(kMaxBlock, 2 * (blocks_.back().size + kPad));
    const std::size_t bytes_size = big_size(std::max(grown, need + kPad));
    char* bytes = static_cast<char*>(big_alloc(bytes_size));
    if (bytes == nullptr) throw std::bad_alloc();
    blocks_.push_back(Block{bytes, 0, bytes_size - kPad});
  }

  std::vector<Block> blocks_;
  std::size_t count_ = 0;
};
