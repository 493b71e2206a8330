// The growth policy of the decoder's tables: how large each grows when it
// is full, from the words read so far and the words the list is
// expected to hold. The decisions alone; the tables (blocks/hash_table.hpp,
// decoder/long_classes.hpp) grow where they are told.
//   The first pass's packed table: at least kFirstPassEntries entries, up
//     to 2/3 of the bytes of a file that is read again (the later passes
//     hold little more than the table), so that most lists are read
//     twice, not three times (first_pass_entries()); it doubles up to
//     kDoublingEntries (48 KiB), then leaps, up to that bound: to room
//     for its classes and as many more as the rest of the words expected
//     would bring at the pace they came since it last grew, 2/3 full, at
//     least twice and at most kLeap times the table (a table far from
//     full ends most searches at their first entry; one sized for the
//     classes to come holds no empty megabytes).
//   The wide, wide32 and long tables: by at least half, to the same room
//     at the pace; at most four times while fewer than one in
//     kTrustedPace of the words expected are read (a pace taken from the
//     first few words may stop at once), then as far as the pace says
//     (one growth where there were two: each moves every entry).
// The words expected: those announced, but no more than the file would
// hold at the bytes a word so far (a count far above the words sizes no
// table); data that is not a file, as announced.
// Cost: O(1) a decision, made only when a table is full. Checked by
// tests/decoder_test.cpp (each decision on its edges; the programs'
// peak memory on the shapes that need each bound).
#pragma once

#include <cstddef>

inline constexpr std::size_t kFirstPassEntries = std::size_t{1} << 18;
inline constexpr std::size_t kDoublingEntries = std::size_t{1} << 12;
inline constexpr std::size_t kLeap = 16;
inline constexpr std::size_t kTrustedPace = 8;

// The first pass's bound on the packed table for a file of `file_size`
// bytes (negative: not a file).
std::size_t first_pass_entries(long long file_size);

// Where a table last grew: its classes then, and the words before.
struct Pace {
  std::size_t classes = 0;
  std::size_t words = 0;
};

// The words a list is expected to hold: `announced`, no more than a file
// of `file_size` bytes holds at the pace of `counted` words in its first
// `read` bytes (`file_size` negative or nothing read yet: `announced`).
std::size_t expected_words(std::size_t announced, long long file_size, long long read,
                           std::size_t counted);

// The next size of a full table of `now` entries (3/4 of them hold
// classes), the words before `index` counted and `expected` expected:
// entries for its classes and as many more as the rest of the words would
// bring at the pace they came since `pace` (now moved to here), 2/3
// full, from `least` to `most`.
std::size_t room_at_rate(Pace& pace, std::size_t now, std::size_t index, std::size_t expected,
                         std::size_t least, std::size_t most);

// The first pass's packed table, full at `now` entries: twice while below
// kDoublingEntries, then room_at_rate() from twice to kLeap times (the
// caller caps it at its bound).
std::size_t next_packed_entries(Pace& pace, std::size_t now, std::size_t index,
                                std::size_t expected);

// A wide, wide32 or long table, full at `now` entries.
std::size_t next_class_entries(Pace& pace, std::size_t now, std::size_t index,
                               std::size_t expected);
