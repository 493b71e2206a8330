// The message decoder shared by velmora, velmora2 and velmora3.
//
// For every word of the list, in order, count the words of the whole list
// (itself included) that pass the build's anagram test with it; that count
// c picks the word's byte at position c-1, appended to the message; a
// position at or past the end of the word appends nothing.
//
// The build's test is an equivalence, so it is given here as a key: two
// words pass exactly when their keys are equal (sorted_key for the
// sort-based test, digit_key for the digit-count test). The decoder counts
// each key once instead of testing all N*N pairs.
// Words that the count announces but the file does not hold are empty
// words; they are carried as a number (`missing`), never stored. They add
// nothing to the message themselves, and add `missing` to the count of
// every word whose key is the empty word's.
//
// Cost: O(total bytes * log) time for the keys and one hash table of
// keys: memory in proportion to the words read.
// Checked by tests/decoder_test.cpp against the literal N*N rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using AnagramKey = std::string (*)(const std::string& word);

// The bytes of the word in ascending order (seanagramma's classes).
std::string sorted_key(const std::string& word);
// How often each decimal digit occurs (seanagramma3's classes).
std::string digit_key(const std::string& word);

std::string decode(const std::vector<std::string>& sequenza, std::int64_t missing, AnagramKey key);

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
int run_decoder(AnagramKey key, std::string_view suffix, const char* pause_command);
