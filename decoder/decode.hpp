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
// most 8 bytes and no NUL, byte i of the key the i-th smallest, padded
// with 0 below; digits: every count below 64, six bits each), else it is
// the long string form. Whether a key is packed depends only on the class,
// so equal classes always meet in the same table: packed keys in a flat
// open-addressing table of counts, long ones in a hash map. The first
// pass counts each word's class as the word is read and kept, and marks
// the words whose class already counts more words than they have bytes
// (counts only grow: such a word appends nothing); the second makes each
// other word's key again and reads its count.
// Words that the count announces but the file does not hold are empty
// words; they are carried as a number (`missing`), never stored. They add
// nothing to the message themselves, and add `missing` to the count of
// every word whose key is the empty word's.
//
// Cost: O(total bytes) time for short words (a sorting network of six
// vector steps or a digit table, at most twice; at most two table probes,
// fetched ahead); memory: the words' bytes in blocks, one byte a word for
// its length and one bit for its mark, and the table of distinct keys.
// Checked by tests/decoder_test.cpp against the literal N*N rule (and the
// packed keys against std::sort), and by fuzz/decoder_fuzz.cpp on any
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AnagramKey {
  enum class Kind { sorted, digits };
  Kind kind;
};

// The bytes of the word in ascending order (seanagramma's classes).
inline constexpr AnagramKey sorted_key{AnagramKey::Kind::sorted};
// How often each decimal digit occurs (seanagramma3's classes).
inline constexpr AnagramKey digit_key{AnagramKey::Kind::digits};

// The packed keys (see above), for tests. `word` must be readable for 8
// bytes whatever its length; false when the class has no packed key.
// The vector form is what the decoder uses where the host has SSE2 (every
// x86-64); the portable form elsewhere.
bool packed_sorted_vector(const char* word, std::size_t length, std::uint64_t& key);
bool packed_sorted_portable(const char* word, std::size_t length, std::uint64_t& key);
bool packed_digits(const char* word, std::size_t length, std::uint64_t& key);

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
