#include "decoder/decode.hpp"

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "blocks/hash_table.hpp"
#include "blocks/lookahead.hpp"
#include "decoder/word_store.hpp"

namespace {

// A packed key and the count of its class: the key as two halves, which
// keeps an entry at 12 bytes (the table and its regrowth small).
struct PackedCount {
  std::uint32_t lo;
  std::uint32_t hi;
  std::uint32_t value;  // words of the class so far; 0: a free entry
  std::uint64_t key() const { return std::uint64_t{hi} << 32 | lo; }
  static PackedCount of(std::uint64_t key, std::uint32_t value) {
    return {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32), value};
  }
};
using KeyCounts = HashTable<PackedCount, std::uint32_t{0}>;

constexpr std::size_t kAhead = 16;  // words between a probe's fetch and its use

// Both passes for one kind of key.
template <typename Key>
class Decoder {
 public:
  // The first pass: keeps the word (readable Input::kSlack bytes past its
  // end) and counts its class.
  void add(std::string_view word) {
    const std::size_t index = words_.size();
    const char* kept = words_.add(word);
    if (index % 64 == 0) ends_passed_.push_back(0);
    std::uint64_t k = 0;
    if (Key::packed(kept, word.size(), k)) {
      packed_.prefetch(k);
      counting_.push(Counting{k, index, word.size()}, [this](const Counting& c) { count(c); });
    } else {
      mark_if_passed(index, word.size(), ++full_[Key::full(word)]);
    }
  }

  // The second pass: the message.
  BigVector<char> message(std::int64_t missing) {
    counting_.drain([this](const Counting& c) { count(c); });
    // The empty word's class is packed (key 0) with both keys.
    if (missing > 0 && packed_.find(0) != 0) {
      packed_.find_or_add(0, 0) += static_cast<std::uint32_t>(missing);
    }

    BigVector<char> stringaout;
    stringaout.reserve(words_.size());
    const auto pick = [&](const Picking& w) {
      const std::uint32_t c =
          w.packed ? packed_.find(w.key) : full_.find(Key::full({w.word, w.length}))->second;
      if (c - 1 < w.length) stringaout.push_back(w.word[c - 1]);
    };
    Lookahead<Picking, kAhead> picking;
    std::size_t index = 0;
    words_.each([&](const char* word, std::size_t length) {
      const bool passed = (ends_passed_[index / 64] >> (index % 64) & 1) != 0;
      ++index;
      if (passed) return;
      Picking w{word, length, false, 0};
      w.packed = Key::packed(word, length, w.key);
      if (w.packed) packed_.prefetch(w.key);
      picking.push(w, pick);
    });
    picking.drain(pick);
    return stringaout;
  }

 private:
  struct Counting {  // a word whose class count is to go up
    std::uint64_t key;
    std::size_t index;
    std::size_t length;
  };
  struct Picking {  // a word whose byte is to be picked
    const char* word;
    std::size_t length;
    bool packed;
    std::uint64_t key;
  };

  void count(const Counting& c) {
    mark_if_passed(c.index, c.length, ++packed_.find_or_add(c.key, 0));
  }
  // Counts only grow: a word whose class already counts more words than
  // the word has bytes appends nothing, and the second pass skips it.
  void mark_if_passed(std::size_t index, std::size_t length, std::uint32_t so_far) {
    if (so_far > length) ends_passed_[index / 64] |= std::uint64_t{1} << (index % 64);
  }

  WordStore words_;
  KeyCounts packed_;
  std::unordered_map<std::string, std::uint32_t> full_;
  Lookahead<Counting, kAhead> counting_;
  BigVector<std::uint64_t> ends_passed_;  // a bit a word: its count is past its end
};

template <typename Key>
std::string decode_words_as(const std::vector<std::string>& sequenza, std::int64_t missing) {
  Decoder<Key> decoder;
  std::string padded;
  for (const std::string& word : sequenza) {
    padded = word;
    padded.resize(word.size() + Input::kSlack);
    decoder.add({padded.data(), word.size()});
  }
  const BigVector<char> message = decoder.message(missing);
  return std::string(message.begin(), message.end());
}

template <typename Key>
BigVector<char> decode_input_as(Input& in) {
  std::int32_t N = 0;
  in.read(N);
  Decoder<Key> decoder;
  std::int64_t read = 0;
  std::string_view word;
  while (read < N && in.read_word(word)) {
    decoder.add(word);
    ++read;
  }
  return decoder.message(N > 0 ? std::int64_t{N} - read : 0);
}

}  // namespace

std::string decode_words(const std::vector<std::string>& sequenza, std::int64_t missing,
                         AnagramKey key) {
  return key == AnagramKey::sorted ? decode_words_as<SortedBytes>(sequenza, missing)
                                   : decode_words_as<DigitCounts>(sequenza, missing);
}

BigVector<char> decode_input(Input& in, AnagramKey key) {
  return key == AnagramKey::sorted ? decode_input_as<SortedBytes>(in)
                                   : decode_input_as<DigitCounts>(in);
}

void write_message(Input& in, AnagramKey key, std::string_view ending, Output& result,
                   Output& console) {
  const BigVector<char> stringaout = decode_input(in, key);
  const std::string_view message(stringaout.data(), stringaout.size());
  console.put(message);
  console.put(ending);
  result.put(message);
}
