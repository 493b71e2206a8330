// The message decoder shared by velmora, velmora2 and velmora3.
//
// For every word of the list, in order, count the words of the whole list
// (itself included) that pass the build's anagram test with it; that count
// c picks the word's byte at position c-1, appended to the message; a
// position at or past the end of the word appends nothing.
//
// The build's test is an equivalence, so it is given as a key
// (decoder/keys.hpp): two words pass exactly when their keys are equal,
// and the decoder counts each key once instead of testing all N*N pairs
// (decoder/decoder.hpp: the passes; doc/design.md: the decoder's rooms
// and the path of one word through them). A file is read again for each
// later pass, so that its words are never held in memory; data that goes
// by once (a pipe) has its words kept by the first pass
// (decoder/word_store.hpp). Words that the count announces but the file
// does not hold are empty words; they are carried as a number, never
// stored: they add nothing to the message themselves, and add their
// number to the count of every word whose key is the empty word's.
//
// Cost: O(total bytes) time (a key a word, at most three times; a file's
// words read two or three times); memory: decoder/decoder.hpp, and for a
// pipe the words' bytes in blocks and one byte a word for its length.
// doc/performance.md has the figures of each list shape.
// Checked by tests/decoder_test.cpp against the literal N*N rule of
// tests/literal_anagram.hpp through decode_input(), from a file and from
// a pipe (with words across the reader's refills; with the first pass's
// table bounded low, so that the count starts again; a file whose classes
// fit its bound read twice; a file changed between the passes; every
// length limit of the packed, wide, wide32, queued and long words; the
// wide tables across their growths; words of every kind in one list; the
// programs' peak memory on the shapes that need each bound), and by
// fuzz/decoder_fuzz.cpp on any bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "decoder/growth.hpp"
#include "decoder/keys.hpp"
#include "runframe/input.hpp"
#include "runframe/memory.hpp"
#include "runframe/output.hpp"

// The message of what `in` holds: a count N, then N words (fewer when the
// data ends first; a failed count is 0). The first pass's bound on its
// table of packed keys is first_pass_entries() of the input's size;
// `first_entries` is a seam for tests and the fuzz harness, which give a
// low bound so that the count starts again on small lists.
BigVector<char> decode_input(Input& in, AnagramKey key,
                             std::optional<std::size_t> first_entries = std::nullopt);

// What a decoder program writes: the message of `in` alone to `result`,
// and followed by `ending` to `console`.
void write_message(Input& in, AnagramKey key, std::string_view ending, Output& result,
                   Output& console);
