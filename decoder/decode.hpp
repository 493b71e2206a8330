// The message decoder shared by velmora, velmora2 and velmora3.
//
// For every word of the list, in order, count the words of the whole list
// (itself included) that pass the build's anagram test with it; that count
// c picks the word's byte at position c-1, appended to the message; a
// position at or past the end of the word appends nothing.
//
// The build's test is an equivalence, so it is given as a key
// (decoder/keys.hpp): two words pass exactly when their keys are equal.
// The decoder counts each key once instead of testing all N*N pairs:
// packed keys in a flat table of counts (blocks/hash_table.hpp), wide
// ones (the sorted key of 9 to 16 bytes) in a table of their own, wide32
// ones (17 to 32 bytes) in another, long ones by their class's hash and
// one word of the class
// (decoder/long_classes.hpp). The first pass counts each word's class
// as it is read, and marks the words whose class already counts more
// words than they have bytes (counts only grow: such a word appends
// nothing), and gives each long word its class's number; the last makes
// each other packed or wide(32) word's key again and reads its count (a
// wide(32) class of one word, marked in the first pass, picks its first
// byte with no search), and takes a long word's count by its number. A
// file is read again for each later pass, so that its words are never
// held in memory; data that goes by once (a pipe) has its words kept by
// the first pass (decoder/word_store.hpp). The first pass lets the
// table of packed keys grow to `first_entries` entries
// (first_pass_entries() in the programs: from the file's size; the
// table grows in place, so never twice over; past kDoublingEntries by
// leaps sized from the words the list announces) and estimates how many
// packed classes there are (blocks/distinct_estimate.hpp); when the table is full at that bound,
// it is dropped and a second pass counts the packed classes again into
// a table made for the estimate. Every pass takes the words in batches
// of 16, a batch a kind of key (packed, wide, wide32, long): a batch has
// its keys made at once (the sorted key's network sorts several words a
// register) and its table entries asked for, and is used when the next
// batch of its kind is full; a word whose bytes a batch would copy and
// that is longer than 256 bytes is taken at once (in the first pass, a
// long one after the long ones queued). The batches of the kinds hand
// their words over out of the list's order, so in the last pass each
// word not marked has its slot in the message, and the slots left empty
// are dropped at the end.
// Words that the count announces but the file does not hold are empty
// words; they are carried as a number (`missing`), never stored. They
// add nothing to the message themselves, and add `missing` to the count
// of every word whose key is the empty word's.
//
// Cost: O(total bytes) time (a sorting network, a digit table or a
// class hash a word, at most three times; at most three table probes,
// fetched ahead; a file's words read two or three times); memory: two
// bits a word for its marks, the table of distinct packed keys (at most
// 3/4 full, or 2/3 when made for the estimate), 4 KiB for the estimate,
// the wide classes' table (16 bytes an entry, 3/16 to 3/4 full), the
// wide32 classes' (28 bytes an entry, likewise), the long classes (their
// table, 8 bytes an entry; 16 bytes and one word a class; 4 bytes a long
// word) and the message (a slot for each word not marked, and a bit a
// slot); for a pipe, also the words' bytes in blocks and one byte a word for
// its length. doc/performance.md has the figures of each list shape.
// Checked by tests/decoder_test.cpp against the literal N*N rule of
// tests/literal_anagram.hpp (through the reader too, from a file and from
// a pipe, with words across its refills; with the first pass's table
// bounded low, so that the count starts again; a file whose classes fit
// its bound read twice; every length limit of the packed, wide, wide32,
// queued and long words; the wide tables across their growths; words of
// every kind in one list, in and out of whole blocks of slots; the programs' peak
// memory on the shapes that need each bound), and by
// fuzz/decoder_fuzz.cpp on any bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/keys.hpp"
#include "runframe/input.hpp"
#include "runframe/memory.hpp"
#include "runframe/output.hpp"

// How large the first pass lets the table of packed keys grow (12 bytes
// an entry): at least kFirstPassEntries entries, up to 2/3 of the bytes
// of a file that is read again (the later passes hold little more than
// the table), so that most lists are read twice, not three times.
inline constexpr std::size_t kFirstPassEntries = std::size_t{1} << 18;
std::size_t first_pass_entries(long long file_size);
// The first pass's table doubles up to this many entries (48 KiB), then
// leaps, up to its bound: to room for its classes and as many more as the
// rest of the words the list announces would bring at the pace they came
// since it last grew, 2/3 full, at least twice and at most kLeap times
// the table (a table far from full ends most searches at their first
// entry: doc/performance.md, "the decoders' table growth"; one sized for
// the classes to come holds no empty megabytes).
inline constexpr std::size_t kDoublingEntries = std::size_t{1} << 12;
inline constexpr std::size_t kLeap = 16;
// The share of the words expected (one in kTrustedPace) read before
// the wide, wide32 and long tables grow as far as their pace says.
inline constexpr std::size_t kTrustedPace = 8;

// The message of a list held in memory, with `missing` empty words more:
// the seam through which tests and the fuzz harness feed the decoder.
std::string decode_words(const std::vector<std::string>& sequenza, std::int64_t missing,
                         AnagramKey key, std::size_t first_entries = kFirstPassEntries);

// The message of what `in` holds: a count N, then N words (fewer when the
// data ends first; a failed count is 0). The first pass's bound is
// first_pass_entries() of the input's size unless one is given.
BigVector<char> decode_input(Input& in, AnagramKey key,
                             std::optional<std::size_t> first_entries = std::nullopt);

// What a decoder program writes: the message of `in` alone to `result`,
// and followed by `ending` to `console`.
void write_message(Input& in, AnagramKey key, std::string_view ending, Output& result,
                   Output& console);
