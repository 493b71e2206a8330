// The anagram tests rule by rule, the fast decoder against the literal
// N*N rule, and the three decoder programs end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "decoder/decode.hpp"
#include "decoder/long_classes.hpp"
#include "runframe/input.hpp"
#ifndef _WIN32
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32

#include "runframe/posix_calls.hpp"
#endif
#include "tests/harness.hpp"
#include "tests/key_starts.hpp"
#include "tests/literal_anagram.hpp"
#include "tests/literal_decode.hpp"
#include "tests/process.hpp"

namespace {

using Sort = void (*)(std::string*, std::int32_t);

const PairTest kSortTests[] = {velmora::seanagramma, velmora3::seanagramma};

TEST(Ordina, BothFormsSortAscendingByUnsignedByte) {
  for (Sort ordina : {velmora::ordina, velmora3::ordina}) {
    std::vector<std::string> t = {"b", "a", "d"};
    ordina(t.data(), 3);
    EXPECT_EQ(t, (std::vector<std::string>{"a", "b", "d"}));

    t = {"\xe9", "z", "A", "0"};
    ordina(t.data(), 4);
    EXPECT_EQ(t, (std::vector<std::string>{"0", "A", "z", "\xe9"}));

    t = {"c", "b", "a"};
    ordina(t.data(), 0);
    EXPECT_EQ(t, (std::vector<std::string>{"c", "b", "a"}));
    ordina(t.data(), 1);
    EXPECT_EQ(t, (std::vector<std::string>{"c", "b", "a"}));
    ordina(t.data(), 2);  // entries from the count on are not touched
    EXPECT_EQ(t, (std::vector<std::string>{"b", "c", "a"}));
  }
}

TEST(Ordina, BothFormsMatchStdSortOnRandomTables) {
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> t(rng() % 30);
    for (auto& s : t) s = std::string(1, static_cast<char>(rng() % 256));
    std::vector<std::string> expected = t;
    std::sort(expected.begin(), expected.end());
    for (Sort ordina : {velmora::ordina, velmora3::ordina}) {
      std::vector<std::string> got = t;
      ordina(got.data(), static_cast<std::int32_t>(got.size()));
      EXPECT_EQ(got, expected);
    }
  }
}

struct PairCase {
  std::string a, b;
  bool expected;
};

TEST(Seanagramma, TableOfCases) {
  const PairCase cases[] = {{"ab", "ab", true},   {"ab", "ba", true},       {"123", "312", true},
                            {"ab", "abc", false}, {"aab", "abb", false},    {"Ab", "ab", false},
                            {"", "", true},       {"\xe9z", "z\xe9", true}, {"a", "", false}};
  for (const PairTest& test : kSortTests) {
    for (const PairCase& c : cases) {
      SCOPED_TRACE(c.a + " / " + c.b);
      EXPECT_EQ(test(c.a, c.b), c.expected);
      EXPECT_EQ(test(c.b, c.a), c.expected);
    }
  }
}

TEST(Seanagramma, EqualWordsLeaveScratchTablesUntouched) {
  velmora::stringa1[0] = "Q";
  velmora3::stringa1[0] = "Q";
  EXPECT_TRUE(velmora::seanagramma("ab", "ab"));
  EXPECT_TRUE(velmora3::seanagramma("ab", "ab"));
  EXPECT_EQ(velmora::stringa1[0], "Q");
  EXPECT_EQ(velmora3::stringa1[0], "Q");
}

TEST(Seanagramma, WordsLongerThanEightyAreCompared) {
  std::string a(1000, 'x');
  std::string b = a;
  a[0] = 'y';
  b[999] = 'y';
  EXPECT_TRUE(velmora::seanagramma(a, b));
  b[500] = 'z';
  EXPECT_FALSE(velmora3::seanagramma(a, b));
}

TEST(Seanagramma3, TableOfCases) {
  const PairCase cases[] = {{"123", "312", true}, {"1a2", "21", true},  {"12", "122", false},
                            {"0", "00", false},   {"abc", "xyz", true}, {"", "x", true},
                            {"9", "90", false},   {"a1b1", "11", true}};
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(velmora2::seanagramma3(c.a, c.b), c.expected);
    EXPECT_EQ(velmora2::seanagramma3(c.b, c.a), c.expected);
  }
}

struct Build {
  const char* name;
  PairTest test;
  AnagramKey key;
};

const Build kBuilds[] = {{"velmora", velmora::seanagramma, AnagramKey::sorted},
                         {"velmora2", velmora2::seanagramma3, AnagramKey::digits},
                         {"velmora3", velmora3::seanagramma, AnagramKey::sorted}};

// The list as a file holds it: the count (the words and `missing` empty
// words more), then a word a line.
std::string join(const std::vector<std::string>& words, std::int64_t missing = 0) {
  std::string text = std::to_string(words.size() + static_cast<std::size_t>(missing));
  for (const auto& w : words) text += "\n" + w;
  return text;
}

// The message of the list as the programs decode it, through the reader
// by decode_input(): from a file (read again for each pass) or a pipe
// (its words kept by the first pass); `bound` the first pass's.
enum class Source { file, pipe };
std::string decode_list(const std::vector<std::string>& words, std::int64_t missing, AnagramKey key,
                        std::optional<std::size_t> bound = std::nullopt,
                        Source source = Source::file) {
  const std::string text = join(words, missing);
  Input in(source == Source::file ? scratch_file(text) : pipe_holding(text));
  const BigVector<char> message = decode_input(in, key, bound);
  return std::string(message.begin(), message.end());
}

void check_against_literal(const std::vector<std::string>& words, std::int64_t missing) {
  std::vector<std::string> full = words;
  full.resize(words.size() + static_cast<std::size_t>(missing));
  for (const Build& build : kBuilds) {
    const std::string expected = literal_decode(full, build.test);
    ASSERT_EQ(decode_list(words, missing, build.key), expected)
        << build.name << " words=" << testing::PrintToString(words) << " missing=" << missing;
    ASSERT_EQ(decode_list(words, missing, build.key, std::nullopt, Source::pipe), expected)
        << build.name << " from a pipe, words=" << testing::PrintToString(words)
        << " missing=" << missing;
  }
}

TEST(Decode, AgreesWithLiteralRuleOnEverySmallList) {
  // Every list of up to four words over {1, 2, a, 12, 21, a1, 1a, 11}.
  const std::vector<std::string> pool = {"1", "2", "a", "12", "21", "a1", "1a", "11"};
  std::vector<std::string> words;
  std::function<void(std::size_t)> extend = [&](std::size_t depth) {
    for (std::int64_t missing = 0; missing <= 2; ++missing) check_against_literal(words, missing);
    if (depth == 4) return;
    for (const std::string& w : pool) {
      words.push_back(w);
      extend(depth + 1);
      words.pop_back();
    }
  };
  extend(0);
}

TEST(Decode, AgreesWithLiteralRuleOnRandomLists) {
  // Short words over few bytes (many classes meet), and on some rounds
  // words past 8 bytes and with NUL bytes, whose keys are not packed.
  std::mt19937 rng(2024);
  const std::string alphabet("0123abAB\xe9\0", 10);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> words(1 + rng() % 12);
    const bool long_words = round % 3 == 0;
    for (auto& w : words) {
      w.resize(1 + rng() % (long_words ? 12 : 5));
      for (auto& c : w) c = alphabet[rng() % (long_words ? alphabet.size() : alphabet.size() - 1)];
    }
    check_against_literal(words, rng() % 4 == 0 ? rng() % 3 : 0);
  }
}

// With the first pass's table bounded (16 entries: it would grow at the
// 13th class; 17, which growing to leaves it full; 32; 40 and 100, which
// it grows to from 32 and 64), lists of more classes are counted again
// from the kept words: the same message, with the missing words' share
// too.
TEST(Decode, CountsAgainWhenTheFirstTableWouldGrowPastItsBound) {
  std::mt19937 rng(77);
  const std::string alphabet("012abc\xe9", 7);
  for (int round = 0; round < 600; ++round) {
    std::vector<std::string> words(5 + rng() % 150);
    for (auto& w : words) {
      w.resize(1 + rng() % (round % 5 == 0 ? 10 : 4));
      for (auto& c : w) c = alphabet[rng() % alphabet.size()];
    }
    const std::int64_t missing = round % 4 == 0 ? rng() % 3 : 0;
    std::vector<std::string> full = words;
    full.resize(words.size() + static_cast<std::size_t>(missing));
    for (const Build& build : kBuilds) {
      const std::string expected = literal_decode(full, build.test);
      for (const std::size_t bound : {16, 17, 32, 40, 64, 100}) {
        for (const Source source : {Source::file, Source::pipe}) {
          ASSERT_EQ(decode_list(words, missing, build.key, bound, source), expected)
              << build.name << " bound " << bound << (source == Source::pipe ? " pipe" : " file")
              << " words " << testing::PrintToString(words);
        }
      }
    }
  }
}

TEST(Decode, ClassesWithAndWithoutAPackedKeyStayApart) {
  // 64 or more of one digit has no packed digit key; 9 bytes no packed
  // sorted key: such words still meet only their own class.
  const std::string ones63(63, '1');
  const std::string ones64(64, '1');
  const std::vector<std::string> words = {ones64 + "a", "b" + ones64, ones63 + "c", "d" + ones63,
                                          "abcdefghi",  "ihgfedcba",  "abcdefgh",   "hgfedcba"};
  check_against_literal(words, 0);
  EXPECT_EQ(decode_list(words, 0, AnagramKey::digits), "1111dfde");
  EXPECT_EQ(decode_list(words, 0, AnagramKey::sorted), "1b1dbhbg");
}

TEST(Decode, WideClassesMeetOnlyTheirOwn) {
  // Words at the wide keys' edges with anagrams of theirs: 8 bytes
  // (packed), 9 and 16 (wide), 17 and 32 (wide32), 33 (long), and 9 to
  // 32 with a NUL in any u64 (long), beside words of the same bytes but
  // one.
  const std::string bases[] = {"abcdefgh",
                               "abcdefghi",
                               "abcdefghijklmnop",
                               "abcdefghijklmnopq",
                               "abcdefghijklmnopqrstuvwxyz012345",
                               "abcdefghijklmnopqrstuvwxyz0123456",
                               std::string("abcdefg\0i", 9),
                               std::string("abcdefghijklmno\0", 16),
                               std::string("abcdefghijklmnop\0", 17),
                               std::string("abcdefghijklmnopqrstuvw\0yz", 26),
                               std::string(16, '\xff'),
                               std::string(15, '\xff') + '\x01',
                               std::string(32, '\xff'),
                               std::string(31, '\xff') + '\x01'};
  std::mt19937 rng(916);
  std::vector<std::string> words;
  for (const std::string& base : bases) {
    for (int copy = 0; copy < 1 + static_cast<int>(base.size() % 5); ++copy) {
      std::string w = base;
      std::shuffle(w.begin(), w.end(), rng);
      words.push_back(w);
    }
    std::string other = base;
    other.back() = 'z';
    words.push_back(other);
  }
  std::shuffle(words.begin(), words.end(), rng);
  check_against_literal(words, 0);
  check_against_literal(words, 2);
}

TEST(Decode, BuildsAgreeOnDigitOnlyWords) {
  std::mt19937 rng(99);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> words(1 + rng() % 10);
    for (auto& w : words) {
      w.resize(1 + rng() % 4);
      for (auto& c : w) c = static_cast<char>('0' + rng() % 3);
    }
    const std::string sorted = decode_list(words, 0, AnagramKey::sorted);
    EXPECT_EQ(decode_list(words, 0, AnagramKey::digits), sorted);
    EXPECT_EQ(literal_decode(words, velmora::seanagramma), sorted);
  }
}

TEST(Decode, HugeMissingTailIsCountedNotStored) {
  // Two billion missing empty words: in velmora2 every word without
  // digits passes with each of them, so its count runs past its end.
  EXPECT_EQ(decode_list({"ab", "12"}, 1999999998, AnagramKey::digits), "1");
  EXPECT_EQ(decode_list({"ab", "12"}, 1999999998, AnagramKey::sorted), "a1");
}

// The packed keys, word by word, against their definitions: the word's
// bytes sorted ascending, the highest at byte 7, zero below; the digit
// counts six bits each. Bytes past the word (the callers' slack) must
// not count: they are filled with junk here.
std::uint64_t sorted_definition(std::string word) {
  std::sort(word.begin(), word.end(), [](char a, char b) {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  });
  std::uint64_t key = 0;
  for (std::size_t j = 0; j < word.size(); ++j) {
    key |= std::uint64_t{static_cast<unsigned char>(word[j])} << (8 * (8 - word.size() + j));
  }
  return key;
}

using PackedKey = std::function<bool(const char*, std::size_t, std::uint64_t&)>;

void expect_packed(const PackedKey& packed, const std::string& word, bool has_key,
                   std::uint64_t key) {
  std::string held = word + std::string("\xaa\x00\xff\x31\x32\x00\x07\x39", 8);
  std::uint64_t got = 0x1234;
  ASSERT_EQ(packed(held.data(), word.size(), got), has_key) << testing::PrintToString(word);
  if (has_key) {
    ASSERT_EQ(got, key) << testing::PrintToString(word);
  } else {
    ASSERT_EQ(got, 0x1234u) << testing::PrintToString(word);
  }
}

// Each sorting network is a test of its own: a reported skip where this
// run's level does not allow it.
class SortingNetwork : public testing::TestWithParam<VectorPath<SortBatch>> {
 protected:
  void SetUp() override {
    if (!available(GetParam())) GTEST_SKIP() << GetParam().name << " is above this run's level";
  }
};

TEST_P(SortingNetwork, SortsEveryWord) {
  // Every word of up to 8 bytes over two byte values sorts (the 0-1
  // principle for networks), then random words over all non-NUL bytes.
  const SortBatch path = GetParam().fn;
  const auto packed = [path](const char* w, std::size_t n, std::uint64_t& key) {
    return packed_sorted(w, n, key, path);
  };
  std::mt19937 rng(5);
  for (const auto& [lo, hi] : {std::pair{'\x01', '\xff'}, std::pair{'a', 'b'}}) {
    for (std::size_t length = 0; length <= 8; ++length) {
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::string word(length, lo);
        for (std::size_t i = 0; i < length; ++i) {
          if ((bits >> i & 1) != 0) word[i] = hi;
        }
        expect_packed(packed, word, true, sorted_definition(word));
      }
    }
  }
  for (int round = 0; round < 100000; ++round) {
    std::string word(rng() % 9, ' ');
    for (char& c : word) c = static_cast<char>(1 + rng() % 255);
    expect_packed(packed, word, true, sorted_definition(word));
  }
}

TEST_P(SortingNetwork, SortsBatchesOfEveryLengthAcrossTheRegisters) {
  // Batches of 0 to 40 values (two and four values a register, and the
  // tails after them), each value eight random lanes; the values around
  // the batch are left alone.
  std::mt19937_64 rng(11);
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<std::uint64_t> values(n + 2);
    for (std::uint64_t& v : values) v = rng();
    std::vector<std::uint64_t> expected = values;
    for (std::size_t i = 1; i <= n; ++i) {
      std::string bytes(8, '\0');
      for (std::size_t j = 0; j < 8; ++j) bytes[j] = static_cast<char>(values[i] >> (8 * j));
      expected[i] = sorted_definition(bytes);
    }
    GetParam().fn(values.data() + 1, n);
    ASSERT_EQ(values, expected) << n << " values";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SortingNetwork, testing::ValuesIn(sort_paths()),
                         path_name<testing::TestParamInfo<VectorPath<SortBatch>>>);

// The wide and wide32 keys' definition: the word's bytes sorted
// ascending as kLanes lanes (16 or 32), the highest at the last lane, zero
// below; lanes 8i to 8i + 7 the u64 i.
template <std::size_t kLanes>
std::array<std::uint64_t, kLanes / 8> sorted_lanes(std::string word) {
  std::sort(word.begin(), word.end(), [](char a, char b) {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  });
  std::array<std::uint64_t, kLanes / 8> key{};
  for (std::size_t j = 0; j < word.size(); ++j) {
    const std::size_t lane = kLanes - word.size() + j;
    key[lane / 8] |= std::uint64_t{static_cast<unsigned char>(word[j])} << (8 * (lane % 8));
  }
  return key;
}

// The wide key of `word`, with junk (a NUL among it) past its end.
void expect_wide(MergeHalves merge, const std::string& word, bool has_key) {
  const std::string held =
      word + std::string("\xaa\x00\xff\x31\x32\x00\x07\x39", 8) + std::string(8, '\x01');
  std::uint64_t got[2] = {0x1234, 0x5678};
  ASSERT_EQ(wide_sorted(held.data(), word.size(), got, nullptr, merge), has_key)
      << testing::PrintToString(word);
  const std::array<std::uint64_t, 2> expected =
      has_key ? sorted_lanes<16>(word) : std::array<std::uint64_t, 2>{0x1234, 0x5678};
  ASSERT_EQ((std::array<std::uint64_t, 2>{got[0], got[1]}), expected)
      << testing::PrintToString(word);
}

class KeyMerge : public testing::TestWithParam<VectorPath<MergeHalves>> {
 protected:
  void SetUp() override {
    if (!available(GetParam())) GTEST_SKIP() << GetParam().name << " is above this run's level";
  }
};

TEST_P(KeyMerge, SortsEveryWideWord) {
  // Every word of 9 to 16 bytes over two byte values (the 0-1 principle
  // for networks), then random words over all non-NUL bytes.
  const MergeHalves merge = GetParam().fn;
  for (const auto& [lo, hi] : {std::pair{'\x01', '\xff'}, std::pair{'a', 'b'}}) {
    for (std::size_t length = 9; length <= 16; ++length) {
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::string word(length, lo);
        for (std::size_t i = 0; i < length; ++i) {
          if ((bits >> i & 1) != 0) word[i] = hi;
        }
        expect_wide(merge, word, true);
      }
    }
  }
  std::mt19937 rng(16);
  for (int round = 0; round < 100000; ++round) {
    std::string word(9 + rng() % 8, ' ');
    for (char& c : word) c = static_cast<char>(1 + rng() % 255);
    expect_wide(merge, word, true);
  }
}

TEST_P(KeyMerge, MergesBatchesOfEveryLengthAcrossTheRegisters) {
  // Batches of 0 to 20 pairs of sorted halves (two a register, and the
  // odd one after them); the values around the batch are left alone.
  std::mt19937_64 rng(21);
  for (std::size_t n = 0; n <= 20; ++n) {
    std::vector<std::uint64_t> values(2 * n + 2);
    for (std::uint64_t& v : values) v = rng();
    sort_paths().back().fn(values.data() + 1, 2 * n);
    std::vector<std::uint64_t> expected = values;
    for (std::size_t i = 0; i < n; ++i) {
      std::string bytes(16, '\0');
      for (std::size_t j = 0; j < 16; ++j) {
        bytes[j] = static_cast<char>(values[1 + 2 * i + j / 8] >> (8 * (j % 8)));
      }
      const std::array<std::uint64_t, 2> key = sorted_lanes<16>(bytes);
      expected[1 + 2 * i] = key[0];
      expected[2 + 2 * i] = key[1];
    }
    GetParam().fn(values.data() + 1, n);
    ASSERT_EQ(values, expected) << n << " pairs";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, KeyMerge, testing::ValuesIn(merge_paths()),
                         path_name<testing::TestParamInfo<VectorPath<MergeHalves>>>);

// The packing of N (16 or 32) sorted bytes (c[0] the smallest), by its
// definition: byte i's low nibble at bits 4 (i % 16) of u64 i / 16, then
// bit i plus its high nibble set in the last u64.
template <std::size_t N>
std::array<std::uint64_t, N / 16 + 1> packing_definition(const std::array<unsigned, N>& c) {
  std::array<std::uint64_t, N / 16 + 1> packed{};
  for (std::size_t i = 0; i < N; ++i) {
    packed[i / 16] |= std::uint64_t{c[i] % 16} << (4 * (i % 16));
    packed[N / 16] |= std::uint64_t{1} << (i + c[i] / 16);
  }
  return packed;
}

// The u64s sort_wide() (N = 16) or sort_wide32() (32) leaves for the
// sorted bytes `c`.
template <std::size_t N>
std::array<std::uint64_t, N / 8> halves_of(const std::array<unsigned, N>& c) {
  std::array<std::uint64_t, N / 8> halves{};
  for (std::size_t j = 0; j < N; ++j) halves[j / 8] |= std::uint64_t{c[j]} << (8 * (j % 8));
  return halves;
}

// Every multiset of N bytes over `values` (in rising order), once each,
// as its sorted bytes: f(c); stops at a fatal failure.
template <std::size_t N, typename F>
void each_multiset(std::span<const unsigned> values, F f) {
  std::array<unsigned, N> c{};
  std::array<std::size_t, N> pick{};  // c[j] = values[pick[j]], rising
  while (!testing::Test::HasFatalFailure()) {
    for (std::size_t j = 0; j < N; ++j) c[j] = values[pick[j]];
    f(c);
    std::size_t j = N;
    while (j > 0 && pick[j - 1] == values.size() - 1) --j;
    if (j == 0) return;
    const std::size_t next = pick[j - 1] + 1;
    for (std::size_t i = j - 1; i < N; ++i) pick[i] = next;
  }
}

class WidePacking : public testing::TestWithParam<VectorPath<PackWide>> {
 protected:
  void SetUp() override {
    if (!available(GetParam())) GTEST_SKIP() << GetParam().name << " is above this run's level";
  }
};

TEST_P(WidePacking, HoldsEachMultisetApart) {
  // Every multiset of 16 bytes over six values (bytes that share a high
  // nibble and bytes that do not, 0 and 255 among them), each packed
  // alone, then random ones in one batch of an odd length (the wider
  // paths' registers and the last key after them); no two multisets pack
  // alike.
  const unsigned values[] = {0, 1, 2, 128, 254, 255};
  std::set<std::array<std::uint64_t, 2>> seen;
  each_multiset<16>(values, [&](const std::array<unsigned, 16>& c) {
    std::array<std::uint64_t, 2> packed = halves_of(c);
    GetParam().fn(packed.data(), 1);
    ASSERT_EQ(packed, packing_definition(c)) << testing::PrintToString(c);
    ASSERT_TRUE(seen.insert(packed).second) << testing::PrintToString(c);
  });
  EXPECT_EQ(seen.size(), 20349u);  // C(21, 5): every multiset came once
  std::array<unsigned, 16> c{};
  std::mt19937 rng(85);
  std::vector<std::uint64_t> batch;
  std::vector<std::array<std::uint64_t, 2>> expected;
  for (int round = 0; round < 20001; ++round) {
    for (unsigned& b : c) b = rng() % 256;
    std::sort(c.begin(), c.end());
    expected.push_back(packing_definition(c));
    const std::array<std::uint64_t, 2> halves = halves_of(c);
    batch.insert(batch.end(), halves.begin(), halves.end());
  }
  GetParam().fn(batch.data(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ((std::array<std::uint64_t, 2>{batch[2 * i], batch[2 * i + 1]}), expected[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, WidePacking, testing::ValuesIn(pack_paths()),
                         path_name<testing::TestParamInfo<VectorPath<PackWide>>>);

// Which words have a wide key: 9 to 16 bytes and no NUL, whatever the
// bytes past the word; with the level's merge and the portable one.
TEST(WideKeys, TableOfCases) {
  const struct {
    std::string word;
    bool wide;
  } cases[] = {
      {"", false},
      {"12345678", false},
      {"123456789", true},
      {"\xff\xfe\x01\x80zzzzz", true},
      {"0123456789abcdef", true},
      {"0123456789abcdefg", false},
      {std::string("abcdefg\0i", 9), false},
      {std::string("abcdefgh\0", 9), false},
      {std::string("\0bcdefghijklmnop", 16), false},
      {std::string("abcdefghijklmno\0", 16), false},
      {std::string(16, '\xff'), true},
  };
  for (const auto& c : cases) {
    for (const MergeHalves merge : {MergeHalves{nullptr}, merge_paths().back().fn}) {
      expect_wide(merge, c.word, c.wide);
    }
  }
}

// A short word (at most 32 bytes) as the sorted key's batches take it:
// whether it has no NUL, its bytes in four u64 with 0 past it, and its
// kind of key by its length, from both forms (the vector one on x86-64)
// against their definition: every length with no NUL and with a NUL at
// each place, then random words, each with junk (NULs among it) in the
// 16 bytes past its end.
TEST(ShortWords, BothFormsAgreeWithTheirDefinition) {
  using Form = bool (*)(const char*, std::size_t, std::uint64_t*);
  const Form forms[] = {keys_detail::short_word, keys_detail::short_word_portable};
  const auto expect = [&](const std::string& word, const std::string& junk) {
    SCOPED_TRACE(testing::PrintToString(word) + " then " + testing::PrintToString(junk));
    const std::string held = word + junk;
    std::array<std::uint64_t, 4> bytes{};
    for (std::size_t i = 0; i < word.size(); ++i) {
      bytes[i / 8] |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * (i % 8));
    }
    const bool no_nul = word.find('\0') == std::string::npos;
    for (const Form form : forms) {
      std::array<std::uint64_t, 4> got{9, 9, 9, 9};
      EXPECT_EQ(form(held.data(), word.size(), got.data()), no_nul);
      if (no_nul) {
        EXPECT_EQ(got, bytes);
      }
    }
    const std::size_t kind = word.size() <= 8 ? 0 : word.size() <= 16 ? 1 : 2;
    EXPECT_EQ(keys_detail::short_kind(word.size()), kind);
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string junk = std::string("\xaa\x00\xff\x31\x32\x00\x07\x39", 8) + "\x01\x02\x03";
  for (std::size_t length = 0; length <= 32; ++length) {
    const std::string word = letters.substr(0, length);
    expect(word, junk + std::string(5, '\xee'));
    expect(word, std::string(16, '\0'));
    for (std::size_t at = 0; at < length; ++at) {
      std::string with_nul = word;
      with_nul[at] = '\0';
      expect(with_nul, junk + std::string(5, '\xee'));
    }
  }
  std::mt19937 rng(3301);
  for (int turn = 0; turn < 20000; ++turn) {
    std::string word(rng() % 33, ' ');
    for (char& c : word) c = static_cast<char>(rng() % 32 == 0 ? 0 : 1 + rng() % 255);
    std::string past(16, ' ');
    for (char& c : past) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng() % 256);
    expect(word, past);
  }
}

// The wide32 key of `word`, with junk (a NUL among it) past its end.
void expect_wide32(const std::string& word, bool has_key) {
  const std::string held = word + std::string("\xaa\x00\xff\x31\x32\x00\x07\x39", 8) +
                           std::string(8, '\x01') + std::string(16, '\x02');
  std::uint64_t got[4] = {0x1234, 0x5678, 0x9abc, 0xdef0};
  ASSERT_EQ(wide32_sorted(held.data(), word.size(), got), has_key) << testing::PrintToString(word);
  const std::array<std::uint64_t, 4> expected =
      has_key ? sorted_lanes<32>(word)
              : std::array<std::uint64_t, 4>{0x1234, 0x5678, 0x9abc, 0xdef0};
  ASSERT_EQ((std::array<std::uint64_t, 4>{got[0], got[1], got[2], got[3]}), expected)
      << testing::PrintToString(word);
}

// Which words have a wide32 key: 17 to 32 bytes and no NUL (in any of
// its four u64), whatever the bytes past the word.
TEST(Wide32Keys, TableOfCases) {
  const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyz";
  const auto with_nul = [&](std::size_t length, std::size_t at) {
    std::string w = letters.substr(0, length);
    w[at] = '\0';
    return w;
  };
  const struct {
    std::string word;
    bool wide32;
  } cases[] = {
      {letters.substr(0, 16), false},
      {letters.substr(0, 17), true},
      {letters.substr(0, 24), true},
      {letters.substr(0, 25), true},
      {letters.substr(0, 32), true},
      {letters.substr(0, 33), false},
      {std::string(32, '\xff'), true},
      {std::string(17, '\x01'), true},
      {"\xff\xfe\x01\x80" + letters.substr(0, 20), true},
      {with_nul(17, 0), false},
      {with_nul(17, 16), false},
      {with_nul(24, 23), false},
      {with_nul(25, 24), false},
      {with_nul(32, 31), false},
      {with_nul(32, 9), false},
  };
  for (const auto& c : cases) expect_wide32(c.word, c.wide32);
}

// The sort of 32 bytes sorts each half, splits them into the 16 smallest
// and the 16 largest, and sorts each again. Over two byte values, every
// count of the larger one in either half (in any order a comparator
// network can meet, by the 0-1 principle), at every length; then random
// words over few values and over all of them.
TEST(Wide32Keys, SortsEveryWordAgainstItsDefinition) {
  std::mt19937 rng(3217);
  for (std::size_t length = 17; length <= 32; ++length) {
    for (std::size_t first = 0; first <= 16; ++first) {
      for (std::size_t second = 0; second <= length - 16; ++second) {
        std::string w = std::string(16 - first, 'a') + std::string(first, 'b');
        w += std::string(length - 16 - second, 'a') + std::string(second, 'b');
        std::shuffle(w.begin(), w.begin() + 16, rng);
        std::shuffle(w.begin() + 16, w.end(), rng);
        expect_wide32(w, true);
      }
    }
  }
  for (const unsigned values : {2u, 3u, 17u, 255u}) {
    for (int round = 0; round < 4000; ++round) {
      std::string w(17 + rng() % 16, 'x');
      for (char& c : w) c = static_cast<char>(255 - rng() % values);
      expect_wide32(w, true);
    }
  }
}

TEST(Wide32Keys, PackingHoldsEachMultisetApart) {
  // Every multiset of 32 bytes over six values (bytes that share a high
  // nibble and bytes that do not, 0 and 255 among them), in one batch;
  // no two pack alike, and the fourth u64 is 0.
  const unsigned values[] = {0, 1, 2, 128, 254, 255};
  std::vector<std::array<unsigned, 32>> multisets;
  std::vector<std::uint64_t> batch;
  each_multiset<32>(values, [&](const std::array<unsigned, 32>& c) {
    multisets.push_back(c);
    const std::array<std::uint64_t, 4> quad = halves_of(c);
    batch.insert(batch.end(), quad.begin(), quad.end());
  });
  ASSERT_EQ(multisets.size(), 435897u);  // C(37, 5)
  pack_wide32(batch.data(), multisets.size());
  std::set<std::array<std::uint64_t, 3>> seen;
  for (std::size_t i = 0; i < multisets.size(); ++i) {
    const std::array<std::uint64_t, 3> packed{batch[4 * i], batch[4 * i + 1], batch[4 * i + 2]};
    ASSERT_EQ(packed, packing_definition(multisets[i])) << testing::PrintToString(multisets[i]);
    ASSERT_EQ(batch[4 * i + 3], 0u) << i;
    ASSERT_TRUE(seen.insert(packed).second) << testing::PrintToString(multisets[i]);
  }
}

TEST(PackedKeys, TableOfCases) {
  struct Case {
    std::string word;
    bool sorted_packed;  // the digit key packs every word below
    std::uint64_t digits;
  };
  const Case cases[] = {
      {"", true, 0},
      {"9", true, std::uint64_t{1} << 54},
      {"a1b1c0", true, 2 << 6 | 1},
      {"12345678", true, 0x1041041041040},
      {"123456789", false, 0x1041041041040 | std::uint64_t{1} << 54},
      {std::string("a\0b", 3), false, 0},
      {std::string(1, '\0'), false, 0},
      {std::string(63, '7') + "x", false, std::uint64_t{63} << 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.word));
    for (const SortBatch path : {SortBatch{nullptr}, sort_paths().back().fn}) {
      const auto packed = [path](const char* w, std::size_t n, std::uint64_t& key) {
        return packed_sorted(w, n, key, path);
      };
      expect_packed(packed, c.word, c.sorted_packed,
                    c.sorted_packed ? sorted_definition(c.word) : 0);
    }
    expect_packed(packed_digits, c.word, true, c.digits);
  }
  // 64 of one digit cannot be packed: the long key takes the class.
  expect_packed(packed_digits, std::string(64, '3'), false, 0);
  expect_packed(packed_digits, std::string(64, '3') + "x", false, 0);
}

// The decoding rule for long lists, by counting the classes of each
// build in an ordered map (the N*N rule is too slow for these).
std::string counted_decode(const std::vector<std::string>& words, bool digits) {
  const auto class_of = [&](const std::string& word) {
    if (!digits) {
      std::string key = word;
      std::sort(key.begin(), key.end());
      return key;
    }
    std::array<std::size_t, 10> counts{};
    for (const char c : word) {
      if (c >= '0' && c <= '9') ++counts[static_cast<std::size_t>(c - '0')];
    }
    std::string key;
    for (const std::size_t n : counts) key += std::to_string(n) + ",";
    return key;
  };
  std::map<std::string, std::size_t> counts;
  for (const std::string& word : words) ++counts[class_of(word)];
  std::string message;
  for (const std::string& word : words) {
    const std::size_t count = counts[class_of(word)];
    if (count <= word.size()) message += word[count - 1];
  }
  return message;
}

// Many wide and wide32 classes, of one word and of many: both tables
// across their growths, and the marks of the words alone in their class
// at every place of a 64-bit word; from a file read twice and from a
// pipe.
// Adds digit words longer than a batch takes, with no digit 64 times (a
// packed digit key, picked at once): a class of 300 words of 300 bytes,
// which picks its word's last byte, and one of 311 words of 310 bytes,
// which picks nothing (the place past the word is no byte of it).
void add_long_digit_classes(std::vector<std::string>& words) {
  for (const std::size_t length : {300, 310}) {
    const std::size_t count = length == 300 ? length : length + 1;
    std::string base;
    for (std::size_t i = 0; i < length; ++i) base += static_cast<char>('0' + i * 3 % 10);
    for (std::size_t turn = 0; turn < count; ++turn) {
      words.push_back(base.substr(turn % length) + base.substr(0, turn % length));
    }
  }
}

TEST(Decode, WideClassesAcrossTheTableGrowths) {
  std::mt19937 rng(1609);
  std::vector<std::string> words;
  for (int i = 0; i < 60000; ++i) {
    std::string w;
    if (words.empty() || rng() % 3 != 0) {
      w.resize(9 + rng() % 24);
      for (char& c : w) c = "abcd"[rng() % 4];
    } else {
      w = words[rng() % words.size()];
      std::shuffle(w.begin(), w.end(), rng);
    }
    words.push_back(w);
  }
  const std::string expected = counted_decode(words, false);
  const std::string text = join(words);
  Input in(scratch_file(text));
  const BigVector<char> message = decode_input(in, AnagramKey::sorted);
  EXPECT_EQ(std::string(message.begin(), message.end()), expected);
#ifndef _WIN32
  FedPipe pipe(text, {4093});
  Input piped(pipe.reader());
  const BigVector<char> kept = decode_input(piped, AnagramKey::sorted);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), expected) << "from a pipe";
#endif
}

// The words of each kind go through batches of their own, handed over
// out of the list's order, and each word not marked puts its byte in a
// slot of its own, the empty slots dropped at the end (64 at a time
// where all of them hold a byte). Lists of packed, wide, wide32 and long
// words at random (NUL bytes, words past the batches' 256 bytes, digit
// words for the digit key), of every few classes or nearly all distinct
// (runs of 64 slots all filled), of lengths around a block of slots:
// the same message as the counted reference, from the list, from a file
// read twice and from a pipe.
TEST(Decode, WordsOfEveryKindKeepTheirPlacesInTheMessage) {
  std::mt19937 rng(4099);
  const std::string bytes("ab19\0\xe9XYZcdefghijklmnopqrstuvwxyz", 33);
  const std::size_t sizes[] = {63, 64, 65, 127, 129, 1000, 4096, 5000};
  for (int round = 0; round < 48; ++round) {
    // Few bytes (the classes meet, many words marked or empty) to many.
    const std::size_t letters = std::size_t{2} << (round % 6);
    std::vector<std::string> words(sizes[round % std::size(sizes)]);
    for (auto& w : words) {
      const std::size_t kind = rng() % 8;
      const std::size_t length = kind < 3   ? 1 + rng() % 8
                                 : kind < 5 ? 9 + rng() % 8
                                 : kind < 6 ? 17 + rng() % 16
                                 : kind < 7 ? 33 + rng() % 30
                                            : (rng() % 4 == 0 ? 257 + rng() % 40 : 1 + rng() % 64);
      w.resize(length);
      for (char& c : w) c = bytes[rng() % std::min(letters, bytes.size())];
    }
    const std::string text = join(words);
    for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
      SCOPED_TRACE("round " + std::to_string(round) + (key == AnagramKey::digits ? " digits" : ""));
      const std::string expected = counted_decode(words, key == AnagramKey::digits);
      Input in(scratch_file(text));
      const BigVector<char> message = decode_input(in, key);
      EXPECT_EQ(std::string(message.begin(), message.end()), expected) << "from a file";
#ifndef _WIN32
      FedPipe pipe(text, {4093});
      Input piped(pipe.reader());
      const BigVector<char> kept = decode_input(piped, key);
      EXPECT_EQ(std::string(kept.begin(), kept.end()), expected) << "from a pipe";
#endif
    }
  }
}

// Words of every length around the limits of the decoder's forms, each
// class as many words as its word has bytes, so that every word picks
// its last byte: packed keys (8 and 9 bytes for the sorted key; 63, 64
// and 65 for the digit key, whose classes are long from 64 of one
// digit), the bytes a queued word carries inline (16, 64, and packed digit
// words past them: 72, 80, 81), the longest
// word that waits in a batch (256) and a longer one, taken at once, and
// the one-byte length of a kept word (254, 255). Short words between
// them keep the batches busy, and runs of long words fill them; from a file read twice and from a
// pipe whose words are kept, with the reader's buffer small and large.
TEST(Decode, EveryLengthLimitPicksItsLastByte) {
  const std::size_t lengths[] = {7,  8,  9,  15, 16,  17,  31,  32,  33,  63, 64,
                                 65, 72, 80, 81, 127, 254, 255, 256, 257, 300};
  std::mt19937 rng(64);
  std::vector<std::string> words;
  for (const std::size_t length : lengths) {
    // The digit key's class: length - 1 ones and one x, in every place;
    // the sorted key's: the same bytes.
    std::string base(length - 1, '1');
    base += 'x';
    std::string mixed;  // a word of many bytes, for the sorted key alone
    for (std::size_t i = 0; i < length; ++i) mixed += "abcdefghij0123456789\xe9\x01"[i % 22];
    for (std::size_t turn = 0; turn < length; ++turn) {
      words.push_back(base.substr(turn) + base.substr(0, turn));
      words.push_back(mixed.substr(turn) + mixed.substr(0, turn));
      words.push_back(std::string(1 + rng() % 6, "ab12"[rng() % 4]));
    }
  }
  std::shuffle(words.begin(), words.end(), rng);
  // Then words of 256, 257 and 300 bytes one after another, so that whole
  // batches are words of the longest length that waits in one (a batch's
  // room for their copies is just enough) and of the lengths past it.
  for (const std::size_t length : {256, 257, 300}) {
    std::string base;
    for (std::size_t i = 0; i < length; ++i) base += "klmnopqrst5"[(i * 7) % 11];
    for (std::size_t turn = 0; turn < length; ++turn) {
      words.push_back(base.substr(turn) + base.substr(0, turn));
    }
  }
  add_long_digit_classes(words);
  const std::string text = join(words);
  for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
    const std::string expected = counted_decode(words, key == AnagramKey::digits);
    for (const std::size_t buffer : {std::size_t{37}, Input::kTokenBuffer}) {
      SCOPED_TRACE("buffer " + std::to_string(buffer));
      Input in(scratch_file(text), buffer);
      const BigVector<char> message = decode_input(in, key);
      EXPECT_EQ(std::string(message.begin(), message.end()), expected);
#ifndef _WIN32
      FedPipe pipe(text, {4093});
      Input piped(pipe.reader(), buffer);
      const BigVector<char> kept = decode_input(piped, key);
      EXPECT_EQ(std::string(kept.begin(), kept.end()), expected) << "from a pipe";
#endif
    }
  }
}

// A long word marked in the first pass (its class already counted more
// words than it has bytes) still takes its place among the long words
// in the last, so that each long word after it picks by its own class:
// lengths just past the short words' 32 bytes, and short lengths with a
// NUL byte (a long class too).
TEST(Decode, MarkedLongWordsKeepTheLaterLongOnesInPlace) {
  const std::string marked_words[] = {std::string(33, 'm'), std::string(34, 'm'),
                                      std::string("mmm\0mmmm", 8), std::string("mm\0mmmmmm", 9),
                                      std::string("m\0mmmmmmmmmmmmmmmm", 17)};
  for (const std::string& marked : marked_words) {
    SCOPED_TRACE(testing::PrintToString(marked));
    std::vector<std::string> words(marked.size() + 3, marked);
    words.push_back("q" + std::string(32, 'r'));
    words.push_back(std::string("s\0tuvwxyz", 9));
    words.push_back(std::string(33, 'u') + "v");
    const std::string text = join(words);
    for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
      const std::string expected = counted_decode(words, key == AnagramKey::digits);
      Input in(scratch_file(text));
      const BigVector<char> message = decode_input(in, key);
      EXPECT_EQ(std::string(message.begin(), message.end()), expected);
    }
  }
}

// A key whose every class has the same hash: the classes are told apart
// by their words alone.
template <typename Key>
struct OneHash : Key {
  static std::uint64_t class_hash(const char*, std::size_t) { return 0x5eed5eed5eed5eedu; }
};

// The classes of long words: a class number a class, its count, whatever
// the hashes, across the table's growths; a word's own class found again
// only by its hash.
template <typename Key>
void expect_long_classes(bool digits, int classes) {
  std::mt19937 rng(static_cast<unsigned>(classes));
  LongClasses<Key> table;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> seen;  // number, count
  std::vector<std::pair<std::string, std::uint32_t>> numbered;
  const auto class_of = [&](std::string word) {
    if (!digits) {
      std::sort(word.begin(), word.end());
      return word;
    }
    std::string counts;
    for (char d = '0'; d <= '9'; ++d)
      counts += std::to_string(std::count(word.begin(), word.end(), d)) + ",";
    return counts;
  };
  std::vector<std::string> words;
  for (int i = 0; i < 2 * classes; ++i) {
    // A new word, or one before it shuffled (its class again).
    std::string word;
    if (words.empty() || rng() % 3 != 0) {
      word.assign(digits ? 64 + rng() % 40 : 9 + rng() % 12, ' ');
      for (char& c : word) c = digits ? "0123x"[rng() % 5] : "abcdefgh\0\xff"[rng() % 10];
      if (digits) word.replace(0, 64, 64, '7');  // 64 sevens at least: long
    } else {
      word = words[rng() % words.size()];
      std::shuffle(word.begin(), word.end(), rng);
    }
    words.push_back(word);
    std::string padded = word + std::string(Input::kSlack, '\x55');
    const std::uint64_t hash = LongClasses<Key>::hash(padded.data(), word.size());
    const std::uint32_t number = table.add(hash, padded.data(), word.size(), false);
    auto [it, added] = seen.try_emplace(class_of(word), number, 0);
    ASSERT_EQ(it->second.first, number) << testing::PrintToString(word);
    ASSERT_EQ(table.count(number), ++it->second.second) << testing::PrintToString(word);
    if (added) {
      ASSERT_EQ(number, seen.size() - 1) << "numbers are given in order";
    }
    numbered.emplace_back(word, number);
  }
  EXPECT_GT(seen.size(), static_cast<std::size_t>(classes) / 2);  // across many growths
  table.forget_words();
  for (const auto& [word, number] : numbered) {
    const std::uint64_t hash = LongClasses<Key>::hash(word.data(), word.size());
    EXPECT_EQ(table.count_if_hash(number, hash), seen.at(class_of(word)).second);
    EXPECT_EQ(table.count_if_hash(number, ~hash), 0u);
    EXPECT_EQ(table.count_if_hash(static_cast<std::uint32_t>(seen.size()), hash), 0u);
  }
}

TEST(LongClasses, CountsEachClassApart) {
  expect_long_classes<SortedBytes>(false, 20000);
  expect_long_classes<DigitCounts>(true, 3000);
}

TEST(LongClasses, ClassesWhoseHashesAllMeetAreToldByTheirWords) {
  expect_long_classes<OneHash<SortedBytes>>(false, 300);
  expect_long_classes<OneHash<DigitCounts>>(true, 100);
}

// The class test of long words against the rule: the same bytes (sorted
// key), the same digit counts (digit key).
TEST(LongClasses, SameClassAgainstTheRule) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20000; ++round) {
    std::string a(1 + rng() % 40, ' '), b(1 + rng() % 40, ' ');
    if (round % 3 == 0) b.resize(a.size());
    for (char& c : a) c = "ab1\0\xff"[rng() % 5];
    for (char& c : b) c = "ab1\0\xff"[rng() % 5];
    if (round % 4 == 0) {
      b = a;
      std::shuffle(b.begin(), b.end(), rng);
    }
    SCOPED_TRACE(testing::PrintToString(a) + " / " + testing::PrintToString(b));
    EXPECT_EQ(SortedBytes::same_class(a.data(), a.size(), b.data(), b.size()),
              velmora::seanagramma(a, b));
    EXPECT_EQ(DigitCounts::same_class(a.data(), a.size(), b.data(), b.size()),
              velmora2::seanagramma3(a, b));
    if (velmora::seanagramma(a, b)) {
      EXPECT_EQ(SortedBytes::class_hash(a.data(), a.size()),
                SortedBytes::class_hash(b.data(), b.size()));
    }
    if (velmora2::seanagramma3(a, b)) {
      EXPECT_EQ(DigitCounts::class_hash(a.data(), a.size()),
                DigitCounts::class_hash(b.data(), b.size()));
    }
  }
}

TEST(Decode, LongListsAcrossStorageBlocks) {
  // Enough words to fill blocks of every size, with words of 254 to 300
  // bytes (lengths past one byte) and one longer than a whole block: from
  // a pipe, whose words the first pass keeps in those blocks (and from a
  // file, where no pipe can be fed).
  std::mt19937 rng(31);
  std::vector<std::string> words;
  std::size_t bytes = 0;
  while (bytes < (std::size_t{5} << 20)) {
    std::string w(rng() % 50 == 0 ? 254 + rng() % 47 : 1 + rng() % 9, ' ');
    for (char& c : w) c = "12ab"[rng() % 4];
    bytes += w.size();
    words.push_back(std::move(w));
    if (words.size() == 1000) words.push_back(std::string((std::size_t{3} << 20) + 5, '1'));
  }
  add_long_digit_classes(words);
  const std::string text = join(words);
  for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
    const std::string expected = counted_decode(words, key == AnagramKey::digits);
#ifndef _WIN32
    FedPipe pipe(text, {1 << 16});
    Input in(pipe.reader());
#else
    Input in(scratch_file(text));
#endif
    const BigVector<char> message = decode_input(in, key);
    EXPECT_EQ(std::string(message.begin(), message.end()), expected);
  }
}

// The programs decode what the reader hands them, words in its buffer or
// (across a refill) in its own copy, from a file read twice or from a
// pipe whose words are kept: the same message as the list itself,
// with buffers from a few bytes (every word crosses refills) to the
// programs' own, and the words' lengths around the packed and long-length
// limits.
TEST(Decode, ThroughTheReaderAcrossRefills) {
  std::mt19937 rng(1 << 20);
  const std::size_t lengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 254, 255, 256, 300};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> words(rng() % 60);
    for (std::string& w : words) {
      w.assign(rng() % 3 == 0 ? lengths[rng() % std::size(lengths)] : 1 + rng() % 6, ' ');
      for (char& c : w) c = "12ab\xff"[rng() % 5];
    }
    const std::size_t declared = words.size() + (round % 4 == 0 ? rng() % 3 : 0);
    std::string text = std::to_string(declared);
    for (const std::string& w : words) text += (rng() % 2 ? " " : "\r\n\t") + w;
    const std::size_t buffer = round % 3 == 0 ? std::size_t{1} << 20 : 3 + rng() % 40;
    std::vector<std::string> full = words;
    full.resize(declared);  // the missing words are empty words
    for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
      // A file is read again, a pipe's words are kept; the first pass's
      // table bounded at 16 entries on some rounds (counted again).
      Input in(round % 2 == 0 ? scratch_file(text) : pipe_holding(text), buffer);
      const BigVector<char> message = decode_input(in, key, round % 5 < 2 ? 16 : kFirstPassEntries);
      const PairTest test =
          key == AnagramKey::sorted ? PairTest(velmora::seanagramma) : velmora2::seanagramma3;
      ASSERT_EQ(std::string(message.begin(), message.end()), literal_decode(full, test))
          << "buffer " << buffer << " text " << testing::PrintToString(text.substr(0, 300));
    }
  }
}

#ifndef _WIN32
// A file that changes between the two passes (another program writes it)
// gives the message of the words read again, as far as the first pass
// counted them: never more words; a word of a class never counted picks
// nothing (long ones included), but where the first pass's word was alone
// in its wide or wide32 class the place picks the new word's first byte,
// unchecked. Every key kind: packed, wide, wide32 and long.
std::string changed_between_passes;

TEST(Decode, AFileChangedBetweenThePassesStaysWithinTheFirstCount) {
  host::posix_calls() = host::system_calls();
  host::posix_calls().lseek = [](int fd, off_t offset, int whence) -> off_t {
    const auto size = static_cast<ssize_t>(changed_between_passes.size());
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, changed_between_passes.data(), changed_between_passes.size(), 0) != size) {
      return -1;
    }
    return ::lseek(fd, offset, whence);
  };
  const std::string long_word(20, 'q');
  const std::string long33 = "abcdefghijklmnopqrstuvwxyzABCDEFG";
  const struct {
    std::string first, second, message;
  } cases[] = {
      {"2 ab cd", "2 ba dc", "bd"},
      {"2 ab cd", "4 ba dc ab ab", "bd"},
      {"2 ab cd", "1 ab", "a"},
      {"2 ab cd", "", ""},
      {"2 ab cd", "2 abc de", ""},
      {"2 ab cd", "2 " + long_word + " 2", ""},
      {"4 ab ba cd dc", "4 abc de ba xy", "a"},
      {"4 ab ba cd dc", "4 " + long_word + " ab ba cd", "bad"},
      // Wide words alone in their classes: each place picks the first
      // byte of a wide word there now, unchecked (a packed one is looked
      // up); a wide class of two, only its own words.
      {"2 abcdefghi jklmnopqr", "2 zabcdefghi yxwvutsrq", "zy"},
      {"2 abcdefghi jklmnopqr", "2 zabcdefghi yx", "z"},
      {"2 abcdefghi ihgfedcba", "2 zabcdefghi ihgfedcba", "h"},
      // A wide word where the first pass had none.
      {"2 ab cd", "2 abcdefghi xy", ""},
      // The same for wide32 words (17 to 32 bytes): alone, each place
      // picks the new word's first byte; a class of two, only its own.
      {"2 abcdefghijklmnopq rstuvwxyzabcdefgh", "2 zabcdefghijklmnopq yxwvutsrqabcdefghi", "zy"},
      {"2 abcdefghijklmnopq qponmlkjihgfedcba", "2 zabcdefghijklmnop qponmlkjihgfedcba", "p"},
      // Long words (33 bytes): a place picks by the count of the class
      // the first pass gave it, when the word there now has its hash.
      {"2 " + long33 + " " + std::string(33, 'b'),
       "2 " + std::string(long33.rbegin(), long33.rend()) + " " + std::string(33, 'c'), "G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.second);
    changed_between_passes = c.second;
    Input in(scratch_file(c.first));
    const BigVector<char> message = decode_input(in, AnagramKey::sorted);
    EXPECT_EQ(std::string(message.begin(), message.end()), c.message);
  }
  host::posix_calls() = host::system_calls();
}

// Files of 1.04 million words of 9 bytes (9.4 MB), whose table the
// programs' bound lets take 2/3 of the file's bytes (520,000 entries of
// 12 bytes, 3/4 full: 390,000 classes). In 257,000 classes, more than
// the first pass's table holds at its least (2^18 entries, 3/4 full:
// 196,608 classes), the table grows to hold them all (doubling to
// kDoublingEntries, then kLeap times at once up to the bound), so the
// file is read twice (one seek back), not three times. In about 460,000
// classes, more than the bound holds (a bound of all the file's bytes
// would hold them), the first pass stops and counts again: three times,
// as with the least bound. The same message every way.
int seeks = 0;

TEST(Decode, AFileIsReadTwiceOnlyWhereItsClassesFitTwoThirdsOfIt) {
  const struct {
    std::size_t distinct;  // words drawn first, then repeats of them
    int seeks;             // with the programs' bound
  } cases[] = {{260000, 1}, {470000, 2}};
  constexpr std::size_t kWords = 1040000;
  host::posix_calls() = host::system_calls();
  host::posix_calls().lseek = [](int fd, off_t offset, int whence) -> off_t {
    ++seeks;
    return ::lseek(fd, offset, whence);
  };
  for (const auto& c : cases) {
    std::mt19937 rng(9);
    std::vector<std::string> words(c.distinct);
    for (std::string& w : words) {
      w.resize(8);
      for (char& ch : w) ch = static_cast<char>('a' + rng() % 26);
    }
    while (words.size() < kWords) words.push_back(words[rng() % c.distinct]);
    std::string text = std::to_string(words.size());
    for (const std::string& w : words) text += "\n" + w;
    const std::string expected = counted_decode(words, false);
    for (const bool least : {false, true}) {
      SCOPED_TRACE(std::to_string(c.distinct) + " words drawn, " +
                   (least ? "least bound" : "the programs' bound"));
      seeks = 0;
      Input in(scratch_file(text));
      // Without a bound, the programs' own: from the file's size.
      const BigVector<char> message =
          decode_input(in, AnagramKey::sorted,
                       least ? std::optional<std::size_t>{kFirstPassEntries} : std::nullopt);
      EXPECT_EQ(seeks, least ? 2 : c.seeks);
      EXPECT_EQ(std::string(message.begin(), message.end()), expected);
    }
  }
  host::posix_calls() = host::system_calls();
}
#endif

// End to end: console text, output.txt, for each build.
struct EndToEnd {
  const char* what;
  std::string input;  // "input.txt"; kNoFile for no file
  std::string velmora, velmora2, velmora3;
};

std::vector<EndToEnd> end_to_end_cases() {
  // 150 words (anagram classes such as 12x / 21x included): expected from
  // the literal rule.
  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back(std::to_string(i % 75) + "x");
  const std::string long_a = std::string(999, 'q') + "p";
  const std::string long_b = "p" + std::string(999, 'q');
  return {
      {"digit words agree", "3\n12\n21\n3\n", "213", "213", "213"},
      {"letters split the builds", "3 1a2 21 b", "12b", "a1b", "12b"},
      {"no digits pass in velmora2", "2 ab cd", "ac", "bd", "ac"},
      {"count past the word", "3 ab ab ba", "", "", ""},
      {"repeated word", "2 11 11", "11", "11", "11"},
      {"single word", "1 hello", "h", "h", "h"},
      {"zero count", "0 abc", "", "", ""},
      {"negative count", "-5 abc", "", "", ""},
      {"non-numeric count", "abc 1 x", "", "", ""},
      {"missing input", kNoFile, "", "", ""},
      {"empty input", "", "", "", ""},
      {"tabs and CRLF", "3\r\n12\t21\r\n3\r\n", "213", "213", "213"},
      {"fewer words than the count", "4 ab ba", "ba", "", "ba"},
      {"huge declared count", "2000000000 ab 12", "a1", "1", "a1"},
      {"150 words", join(many), literal_decode(many, velmora::seanagramma),
       literal_decode(many, velmora2::seanagramma3), literal_decode(many, velmora3::seanagramma)},
      {"1000-byte anagrams", "3 " + long_a + " " + long_b + " " + long_a + "r", "qqq", "qqq",
       "qqq"},
      {"binary bytes", std::string("2 \x01\xff\x00 \xff\x00\x01", 9), std::string("\xff\x00", 2),
       std::string("\xff\x00", 2), std::string("\xff\x00", 2)},
  };
}

TEST(DecoderPrograms, EndToEnd) {
  for (const EndToEnd& c : end_to_end_cases()) {
    SCOPED_TRACE(c.what);
    const auto files = input_file("input.txt", c.input);
    expect_run("velmora", files, c.velmora + "\n\n\t", c.velmora);
    expect_run("velmora2", files, c.velmora2 + " \n", c.velmora2);
    expect_run("velmora3", files, c.velmora3 + "\n\n\t", c.velmora3);
  }
}

// Peak memory of the real programs on the list shapes that need each of
// the decoders' bounds, in bytes per input byte above a floor of 6 MiB
// (what a program holds to start, with room): the words are read again,
// not held, so few classes cost little; packed classes too many for the
// first pass's table are counted again (three readings) into a table
// made for them, rather than in one that keeps doubling; long classes
// cost their table, their first word and a number a word. The list is
// written straight to the file, so that the test process is small when
// it starts the program (what a child holds before it starts the
// program counts in its peak).
struct MemoryCase {
  const char* what;
  double bytes_per_byte;
  const char* programs;  // the builds that hold to it, space-separated
  std::size_t words;
  std::function<std::string(std::mt19937&)> word;  // the next word
  std::size_t announced = 0;                       // the count the file says; 0: `words`
  double piped_bytes_per_byte = 0;                 // the bound from a pipe
};

#ifndef _WIN32  // the memory cases below are not run under wine
std::string random_word(std::mt19937& rng, std::size_t length, std::string_view alphabet) {
  std::string w(length, ' ');
  for (char& c : w) c = alphabet[rng() % alphabet.size()];
  return w;
}

// Random words of `shortest` to `shortest + span - 1` letters (nearly
// all distinct from 9 letters).
std::function<std::string(std::mt19937&)> letter_words(std::size_t shortest, std::size_t span) {
  return [=](std::mt19937& rng) {
    return random_word(rng, shortest + rng() % span, "abcdefghijklmnopqrstuvwxyz");
  };
}
#endif

TEST(DecoderPrograms, PeakMemoryStaysWithinItsBound) {
  if (programs_instrumented()) GTEST_SKIP() << "the programs run under an emulator or sanitizer";
#ifdef _WIN32
  GTEST_SKIP() << "the working set under wine is not the program's";
#else
  std::mt19937 vocabulary_rng(3);
  std::vector<std::string> vocabulary(5000);
  for (auto& x : vocabulary)
    x = random_word(vocabulary_rng, 9 + vocabulary_rng() % 12, "abcdefghilmnoprstuvz");
  std::vector<std::string> wide_vocabulary(50000);
  for (auto& x : wide_vocabulary)
    x = random_word(vocabulary_rng, 9 + vocabulary_rng() % 8, "abcdefghijklmnopqrstuvwxyz");
  std::vector<std::string> long_vocabulary(50000);
  for (auto& x : long_vocabulary)
    x = random_word(vocabulary_rng, 17 + vocabulary_rng() % 16, "abcdefghijklmnopqrstuvwxyz");
  const MemoryCase cases[] = {
      {"few classes of short words", 1.0, "velmora velmora2 velmora3", 1000000,
       [](std::mt19937& rng) { return random_word(rng, 1 + rng() % 8, "abcdefg0123456789"); }, 0,
       1.4},
      {"a million distinct packed classes", 2.0, "velmora velmora3", 1000000,
       [](std::mt19937& rng) { return random_word(rng, 8, "abcdefghijklmnopqrstuvwxyz"); }, 0, 3.0},
      {"few long classes, as a word list's", 1.0, "velmora velmora2 velmora3", 500000,
       [&](std::mt19937& rng) { return vocabulary[rng() % (1 + rng() % vocabulary.size())]; }, 0,
       0.8},
      // A list of distinct long words, repeated: few classes, however many
      // its first few thousand words suggest (a table sized from them
      // would hold 0.7 bytes a byte here).
      {"distinct long words, then only repeats", 0.5, "velmora velmora3", 1000000,
       [&, n = std::size_t{0}](std::mt19937&) mutable { return vocabulary[n++ % 4096]; }, 0, 1.0},
      // Packed classes a few times more than the table's doublings hold,
      // among wide words: its leap makes room for the classes the rest of
      // the list would bring at the pace they came (1.07 bytes a byte
      // here), not for sixteen times the table's (0.43 more).
      {"packed classes among wide words", 1.8, "velmora velmora3", 1000000,
       [](std::mt19937& rng) { return random_word(rng, 1 + rng() % 16, "abcdefghijklm"); }, 0, 2.5},
      // Distinct wide words, then repeats: the wide table leaps to at most
      // four times its size, however many classes the first words
      // suggest (0.04 bytes a byte here; 0.89 at sixteen times).
      {"distinct wide words, then only repeats", 0.5, "velmora velmora3", 1000000,
       [&, n = std::size_t{0}](std::mt19937&) mutable { return wide_vocabulary[n++ % 50000]; }, 0,
       1.3},
      // The same of wide32 words: their table too leaps to at most four
      // times its size (0.21 bytes a byte here, in 28-byte entries).
      {"distinct wide32 words, then only repeats", 0.5, "velmora velmora3", 500000,
       [&, n = std::size_t{0}](std::mt19937&) mutable { return long_vocabulary[n++ % 50000]; }, 0,
       1.6},
      // Wide classes cost their table alone: 16 bytes an entry (the key's
      // bytes packed, and the count), about 2/3 full where the
      // classes come at an even pace (1.57 bytes a byte here; 0.46 more
      // with the key's 16 bytes in 20-byte entries).
      {"distinct wide words", 2.0, "velmora velmora3", 1000000, letter_words(9, 8), 0, 2.9},
      // A count far above the words the file holds sizes no table (1.57
      // bytes a byte, as with the true count; 4.77 were it believed).
      // From a pipe, whose size is not known, the count is believed:
      // 5.77 bytes a byte there, a bound still to be found.
      {"distinct wide words, the count far above them", 2.0, "velmora velmora3", 1000000,
       letter_words(9, 8), 2000000000, 6.2},
      // Wide32 classes too cost their table alone: 28 bytes an entry
      // (1.58 bytes a byte here; 0.58 more as long classes).
      {"distinct wide32 words", 2.0, "velmora velmora3", 1000000, letter_words(17, 16), 0, 2.9},
      // Long classes (here the words of 33 bytes and more) cost their
      // table, 8 bytes an entry, their 16 bytes, their first word and
      // 4 bytes a word (1.28 bytes a byte here).
      {"distinct long words", 1.8, "velmora velmora2 velmora3", 250000, letter_words(33, 32), 0,
       1.6},
      // Wide, wide32 and long classes in one list: three tables, each
      // grown at its own pace (1.60 bytes a byte here).
      {"distinct words of 9 to 48 bytes", 2.0, "velmora velmora2 velmora3", 400000,
       letter_words(9, 40), 0, 2.3},
      // Words of any bytes but whitespace (NUL and bytes above 127 among
      // them): packed, wide, wide32 and long classes at once, so several
      // tables and arrays, each of its own size, none of them holding a
      // whole large page for its last few bytes (1.72 bytes a byte here;
      // 2.47 when every one was rounded up to whole large pages).
      {"distinct words of any bytes, 1 to 24", 2.0, "velmora velmora3", 1000000,
       [](std::mt19937& rng) {
         std::string w(1 + rng() % 24, ' ');
         for (char& c : w) {
           do {
             c = static_cast<char>(rng() % 256);
           } while (std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos);
         }
         return w;
       },
       0, 3.1},
      // The word's copy grows by moving its pages (1.37 bytes a byte here).
      {"one word of 8 MB", 1.6, "velmora velmora2 velmora3", 1,
       [](std::mt19937& rng) { return random_word(rng, 8 << 20, "ab1"); }, 0, 1.6},
      {"long digit classes", 4.0, "velmora2", 100000,
       [](std::mt19937& rng) {
         return std::string(64, '7') + random_word(rng, rng() % 30, "0123456789");
       },
       0, 4.0},
  };
  for (const MemoryCase& c : cases) {
    for (const std::string program : {"velmora", "velmora2", "velmora3"}) {
      if ((" " + std::string(c.programs) + " ").find(" " + program + " ") == std::string::npos) {
        continue;
      }
      // From a file, read again for each pass; from a pipe, whose words
      // the first pass keeps (a byte a byte more, and a byte a word).
      for (const bool piped : {false, true}) {
        SCOPED_TRACE(program + ", " + c.what + (piped ? ", from a pipe" : ", from a file"));
        std::unique_ptr<FedPipe> pipe;
        std::size_t size = 0;
        RunOptions options;
        options.setup = [&](const std::filesystem::path& dir) {
          std::string text = std::to_string(c.announced != 0 ? c.announced : c.words);
          std::mt19937 rng(17);
          for (std::size_t i = 0; i < c.words; ++i) text += "\n" + c.word(rng);
          size = text.size();
          // No copy of the list stays in this process: a program started
          // from it would count the pages it shares as its own peak.
          if (piped) {
            pipe = std::make_unique<FedPipe>(std::move(text), std::vector<std::size_t>{1 << 16},
                                             dir / "input.txt");
          } else {
            std::FILE* f = std::fopen((dir / "input.txt").string().c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
            ASSERT_EQ(std::fclose(f), 0);
          }
          std::string().swap(text);
#ifdef __GLIBC__
          malloc_trim(0);  // what earlier runs read back goes back to the system
#endif
        };
        const RunResult run = run_program(program, {}, options);
        pipe.reset();
        ASSERT_EQ(run.status, 0) << run.errors;
        const double above = static_cast<double>(run.peak_kib) * 1024 - 6.0 * 1048576;
        const double bound = piped ? c.piped_bytes_per_byte : c.bytes_per_byte;
        EXPECT_LE(above / static_cast<double>(size), bound)
            << run.peak_kib << " KiB for " << size << " bytes";
      }
    }
  }
#endif
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(DecoderPrograms);

}  // namespace
