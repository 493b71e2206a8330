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

// A whole decoder run: reads "input.txt", prints the message and
// `suffix`, writes the message alone to "output.txt", pauses.
int run_decoder(AnagramKey key, std::string_view suffix, const char* pause_command);
