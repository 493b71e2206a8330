// The message decoder shared by velmora, velmora2 and velmora3.
//
// For every word of the list, in order, count the words of the whole list
// (itself included) that pass the build's anagram test with it; that count
// c picks the word's byte at position c-1, appended to the message; a
// position at or past the end of the word appends nothing.
//
// The build's test is an equivalence, so it is given here as a key: two
// words pass exactly when their keys are equal (sorted bytes for the
// sort-based test, the ten digit counts for the digit-count test). The
// decoder counts each key once instead of testing all N*N pairs.
// A key is packed into 64 bits whenever its class allows it (sorted: at
// most 8 bytes and no NUL, packed in descending order from the top byte;
// digits: every count below 64, six bits each), else it is the long
// string form. Whether a key is packed depends only on the class, so
// equal classes always meet in the same table: packed keys in a flat
// open-addressing table of counts, long ones in a hash map: a first pass
// counts the words of each class, a second makes each word's key again
// and reads its count.
// Words that the count announces but the file does not hold are empty
// words; they are carried as a number (`missing`), never stored. They add
// nothing to the message themselves, and add `missing` to the count of
// every word whose key is the empty word's.
//
// Cost: O(total bytes) time for short words (two sorts of each word, two
// table probes, fetched ahead); memory: the words' bytes in 1 MiB blocks,
// about one byte a word for its length, and the table of distinct keys.
// Checked by tests/decoder_test.cpp against the literal N*N rule, and by
// fuzz/decoder_fuzz.cpp on any bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runframe/input.hpp"

struct AnagramKey {
  // The packed key of the word's class, or false when it has none.
  bool (*packed)(const char* word, std::size_t length, std::uint64_t& key);
  // The long key of the word's class (any class).
  std::string (*full)(std::string_view word);
};

// The bytes of the word in ascending order (seanagramma's classes).
extern const AnagramKey sorted_key;
// How often each decimal digit occurs (seanagramma3's classes).
extern const AnagramKey digit_key;

// The words of a list, one after another, in blocks.
class Parole {
 public:
  // Reads one word from `in` and keeps it; false when the read fails.
  bool read(Input& in);
  void add(std::string_view word);
  std::size_t size() const { return count_; }
  // Calls f(data, length) for every word, in order.
  template <typename F>
  void each(F f) const;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::size_t size = 0;
  };
  void note_length(std::size_t length);

  std::vector<Block> blocks_;
  std::vector<std::uint8_t> lengths_;  // 7 bits a byte, low bits first
  std::size_t count_ = 0;
};

std::string decode(const Parole& sequenza, std::int64_t missing, const AnagramKey& key);
std::string decode(const std::vector<std::string>& sequenza, std::int64_t missing,
                   const AnagramKey& key);

// The help text of velmora and velmora3 (see runframe/about.hpp).
inline constexpr std::string_view kAnagramAbout =
    "Decodes a message from the word list in input.txt in the current folder:\n"
    "for each word, in order, it counts the words of the list that are\n"
    "anagrams of it (the same bytes in any order, itself included) and takes\n"
    "the word's character at that place, counted from 1.\n\n"
    "Reads   input.txt: a count N, then N words separated by whitespace.\n"
    "Writes  the message, then two line breaks and a tab, to the console, and\n"
    "        the message alone to output.txt (created or emptied).\n"
    "Then it waits for a key press (on Windows the command processor's pause).\n";

// A whole decoder run: reads "input.txt", prints the message and
// `suffix`, writes the message alone to "output.txt", pauses.
int run_decoder(const AnagramKey& key, std::string_view suffix, const char* pause_command);

template <typename F>
void Parole::each(F f) const {
  std::size_t block = 0;
  std::size_t offset = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = lengths_[at++];
      length |= std::size_t{b & 0x7fu} << shift;
      if (b < 0x80) break;
    }
    while (offset + length > blocks_[block].used) {
      ++block;
      offset = 0;
    }
    f(blocks_[block].bytes.get() + offset, length);
    offset += length;
  }
}
