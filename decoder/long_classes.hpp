// LongClasses: the classes of the words that have no packed, wide or
// wide32 key (decoder/keys.hpp), for either kind of key: each new class
// gets the next number, and its count goes up with each of its words.
//
// A class is held as one of its words, the first one counted: the
// caller's own copy where it keeps the words (a pipe's list), else a copy
// in a WordStore of the classes' words. The hash table's entries hold 32
// bits of the class's hash (Key::class_hash(), the same for every word of
// the class) and its number; the class (by its number) holds its count,
// the hash and where its word is. A word finds its class by the hash and
// then by Key::same_class() against the class's word, so that two classes
// whose hashes meet cost a comparison, never a wrong count. The table's
// owner grows it (grow(), when full()), else it doubles at 3/4 full (8
// bytes an entry). Once the counting is over, the table and the words are
// let go (forget_words()): a later pass finds a word's class by the number
// the first pass gave it, and checks it by the hash.
// Cost: O(length) a word for its hash, and a comparison with each class
// word whose 32 hash bits it meets (its own class's, and by chance one in
// 2^32 of the others); memory: the table, 16 bytes a class, and each
// class's first word with one byte of length (ten at 255 bytes and more).
// Checked by tests/decoder_test.cpp (against the literal rule; classes
// whose hashes all meet; the table across its growths) and by
// fuzz/decoder_fuzz.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "blocks/growing_array.hpp"
#include "blocks/hash_table.hpp"
#include "decoder/word_store.hpp"

template <typename Key>
class LongClasses {
 public:
  // The hash a word is found by.
  static std::uint64_t hash(const char* word, std::size_t length) {
    return Key::class_hash(word, length);
  }
  // Counts the word (its `hash`), and gives its class's number. `kept`:
  // the word is one a WordStore of the caller's holds (for as long as
  // this table), which then needs no copy.
  std::uint32_t add(std::uint64_t hash, const char* word, std::size_t length, bool kept) {
    bool added = false;
    Entry& e = lookup_->find_or_add_matching(
        key(hash), 0, [&](const Entry& c) { return matches(c, word, length); }, added);
    if (added) {
      e.value = static_cast<std::uint32_t>(classes_.size() + 1);
      classes_.push_back(Class{0, key(hash), kept ? word : lookup_words_->add({word, length})});
    }
    const std::uint32_t number = e.value - 1;
    ++classes_[number].count;
    return number;
  }
  // Whether the next new class would make the table grow; grow() makes it
  // `entries` (more than entries()) long.
  bool full() const { return lookup_->full(); }
  std::size_t entries() const { return lookup_->entries(); }
  void grow(std::size_t entries) { lookup_->grow(entries); }
  // Asks for the entry where the search for `hash` starts.
  [[gnu::always_inline]] void prefetch(std::uint64_t hash) const { lookup_->prefetch(key(hash)); }

  // Words of class `number` counted so far.
  std::uint32_t count(std::uint32_t number) const { return classes_[number].count; }
  // The count of the class numbered `number` when the word of `hash` is
  // one of it (by the hash's 32 bits); else 0.
  std::uint32_t count_if_hash(std::uint32_t number, std::uint64_t hash) const {
    if (number >= classes_.size() || classes_[number].hash != key(hash)) return 0;
    return classes_[number].count;
  }
  // Frees what add() needs (the table, the classes' words): the counts
  // and the classes' hashes stay.
  void forget_words() {
    lookup_.reset();
    lookup_words_.reset();
  }

 private:
  struct Entry {
    std::uint32_t hash;
    std::uint32_t value;  // the class's number + 1; 0: a free entry
    std::uint32_t key() const { return hash; }
    static Entry of(std::uint32_t key, std::uint32_t value) { return {key, value}; }
  };
  struct Class {
    std::uint32_t count;
    std::uint32_t hash;
    const char* word;  // its first word, kept by a WordStore until forget_words()
  };
  static std::uint32_t key(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  bool matches(const Entry& e, const char* word, std::size_t length) const {
    const char* kept = classes_[e.value - 1].word;
    return Key::same_class(word, length, kept, WordStore::length_of(kept));
  }

  using Lookup = HashTable<Entry, std::uint32_t{0}>;
  std::unique_ptr<Lookup> lookup_ = std::make_unique<Lookup>();
  std::unique_ptr<WordStore> lookup_words_ = std::make_unique<WordStore>();
  GrowingArray<Class> classes_;
};
