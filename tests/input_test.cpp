// The shared reader at its edges, and against std::istream on random data;
// its search for a token's end, every pass, against a byte loop.
#include "runframe/input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runframe/scan.hpp"
#include "tests/harness.hpp"
#include "tests/literal_reading.hpp"
#include "tests/process.hpp"

namespace {

std::FILE* file_with(const std::string& bytes) {
  return scratch_file(bytes);
}

// A word into a string of the test's own (the reader shows views); on
// failure the string keeps what it held.
bool read_copy(Input& in, std::string& word) {
  std::string_view view;
  if (!in.read_word(view)) return false;
  word.assign(view);
  return true;
}

// The first whitespace byte, one at a time, by the test's own list.
const char* literal_find_space(const char* p, const char* end) {
  const std::string blanks = " \t\n\v\f\r";
  while (p != end && blanks.find(*p) == std::string::npos) ++p;
  return p;
}

// Each path of the search is a test of its own, alone and after the
// reader's inline look at the first 16 bytes: a reported skip where this
// run's level does not allow it. Every offset and length around the 16
// bytes looked at first and the 32- and 64-byte steps, with the
// whitespace byte (each of the six, and the bytes next to them) anywhere
// or nowhere.
class TokenEnd : public testing::TestWithParam<VectorPath<FindSpace>> {};

TEST_P(TokenEnd, AgreesWithAByteLoop) {
  const VectorPath<FindSpace>& path = GetParam();
  if (!available(path)) GTEST_SKIP() << path.name << " is above this run's level";
  std::mt19937 rng(5150);
  const std::string near = std::string(" \t\n\v\f\r\x08\x0e\x1f!\0\xff\x89", 13);
  std::string bytes(300, 'x');
  for (int round = 0; round < 4000; ++round) {
    for (char& c : bytes) c = static_cast<char>('!' + rng() % 90);
    const std::size_t at = rng() % (bytes.size() + 1);  // past the end: none
    if (at < bytes.size()) bytes[at] = near[rng() % 6];
    for (std::size_t k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = near[6 + rng() % 7];
    const std::size_t offset = rng() % 70;
    const std::size_t length = rng() % 2 ? rng() % (bytes.size() - offset + 1) : rng() % 140;
    const char* p = bytes.data() + offset;
    const char* end = p + std::min(length, bytes.size() - offset);
    const auto expected = literal_find_space(p, end) - p;
    ASSERT_EQ(path.fn(p, end) - p, expected)
        << "offset " << offset << " length " << end - p << " space at " << at;
    ASSERT_EQ(find_space(p, end, path.fn, true) - p, expected)
        << "after 16 inline: offset " << offset << " length " << end - p << " space at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TokenEnd, testing::ValuesIn(find_space_paths()),
                         path_name<testing::TestParamInfo<VectorPath<FindSpace>>>);

TEST(Input, MissingFileFailsEveryRead) {
  Input in("/nonexistent/input.txt");
  std::int32_t value = 42;
  std::string word = "kept";
  EXPECT_FALSE(in.read(value));
  EXPECT_FALSE(read_copy(in, word));
  EXPECT_TRUE(in.read_span().empty());
  EXPECT_EQ(value, 42);
  EXPECT_EQ(word, "kept");
  EXPECT_TRUE(in.failed());
  EXPECT_FALSE(in.at_end());
}

TEST(Input, EmptyInputFailsAtTheEnd) {
  Input in(file_with(""));
  std::int32_t value = 7;
  EXPECT_FALSE(in.read(value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(in.failed());
  EXPECT_TRUE(in.at_end());
}

// The byte order mark (EF BB BF) is skipped at the very start of the file
// only, and only whole: at every buffer size from the smallest, so that
// the mark itself crosses a refill.
TEST(Input, ByteOrderMarkOnlyAtTheStart) {
  const struct {
    const char* what;
    std::string data;
    std::vector<std::string> words;
  } cases[] = {
      {"mark, then words",
       "\xEF\xBB\xBF"
       "ab cd",
       {"ab", "cd"}},
      {"mark alone", "\xEF\xBB\xBF", {}},
      {"mark, then whitespace", "\xEF\xBB\xBF \n x", {"x"}},
      {"two marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "7",
       {"\xEF\xBB\xBF"
        "7"}},
      {"part of a mark",
       "\xEF\xBB"
       "7",
       {"\xEF\xBB"
        "7"}},
      {"two bytes of it, alone", "\xEF\xBB", {"\xEF\xBB"}},
      {"a mark later", "a \xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}},
      {"no mark", "q", {"q"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t buffer :
         {std::size_t{1}, Input::kMinBuffer, std::size_t{4}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(buffer));
      Input in(file_with(c.data), buffer);
      std::vector<std::string> words;
      for (std::string w; read_copy(in, w);) words.push_back(w);
      EXPECT_EQ(words, c.words);
    }
  }
  // A mark before an integer: the integer is read.
  Input in(
      file_with("\xEF\xBB\xBF"
                "-12"));
  std::int32_t value = 0;
  EXPECT_TRUE(in.read(value));
  EXPECT_EQ(value, -12);
}

// Under the "\r\n" rule a '\r' that ends what one refill read is decided
// by the next byte of the file, not by what an earlier, longer refill left
// in the buffer past it (here a '\n').
TEST(Input, CarriageReturnEndingARefill) {
  const struct {
    std::string data;
    std::size_t buffer;
    std::string spans;
  } cases[] = {
      {"ab\nc\r", 3, "ab\nc\r"}, {"ab\nc\r\n", 3, "ab\nc\n"}, {"abc\nd\r", 4, "abc\nd\r"},
      {"ab\n\r", 3, "ab\n\r"},   {"ab\n\r\n", 3, "ab\n\n"},   {"\r\n\r", 3, "\n\r"},
      {"a\r\nb\r", 3, "a\nb\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    Input in(file_with(c.data), c.buffer, true);
    std::string spans;
    for (auto span = in.read_span(); !span.empty(); span = in.read_span()) {
      spans.append(span.data(), span.size());
    }
    EXPECT_EQ(spans, c.spans);
  }
}

TEST(Input, OneByte) {
  Input in(file_with("5"));
  std::int32_t value = 0;
  EXPECT_TRUE(in.read(value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(in.at_end());
  EXPECT_FALSE(in.failed());
  EXPECT_FALSE(in.read(value));  // the end was reached: nothing more
  EXPECT_EQ(value, 5);
}

TEST(Input, MixedWhitespaceAndSigns) {
  Input in(file_with(" \t\r\n5 -2 \v\f+7 007 -0"));
  std::int32_t a = 0, b = 0, c = 0, d = 0, e = 9;
  EXPECT_TRUE(in.read(a) && in.read(b) && in.read(c) && in.read(d) && in.read(e));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(d, 7);
  EXPECT_EQ(e, 0);
}

TEST(Input, FailedIntegerKeepsTargetAndSticks) {
  struct Case {
    const char* text;
    bool ends;  // the failed read ran into the end of the data
  };
  const Case cases[] = {{"abc 5", false},      {"- 5", false},
                        {"+", true},           {"2147483648 5", false},
                        {"-2147483649", true}, {"99999999999999999999 1", false},
                        {"   ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Input in(file_with(c.text));
    std::int32_t value = 11;
    std::string word = "kept";
    EXPECT_FALSE(in.read(value));
    EXPECT_EQ(value, 11);
    EXPECT_EQ(in.at_end(), c.ends);
    EXPECT_FALSE(in.read(value));
    EXPECT_FALSE(read_copy(in, word));
    EXPECT_EQ(word, "kept");
  }
}

TEST(Input, IntegerRangeLimits) {
  Input in(file_with("2147483647 -2147483648 0000000000002147483647"));
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_TRUE(in.read(a) && in.read(b) && in.read(c));
  EXPECT_EQ(a, INT32_MAX);
  EXPECT_EQ(b, INT32_MIN);
  EXPECT_EQ(c, INT32_MAX);
}

TEST(Input, IntegerStopsAtFirstNonDigit) {
  Input in(file_with("12abc 3.5"));
  std::int32_t value = 0;
  std::string word;
  EXPECT_TRUE(in.read(value));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(read_copy(in, word));
  EXPECT_EQ(word, "abc");
  EXPECT_TRUE(in.read(value));
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(read_copy(in, word));
  EXPECT_EQ(word, ".5");
}

TEST(Input, WordsHoldAnyNonSpaceByte) {
  const std::string data("a\0b\xff\xe9 \x01z", 8);
  Input in(file_with(data));
  std::string word;
  EXPECT_TRUE(read_copy(in, word));
  EXPECT_EQ(word, std::string("a\0b\xff\xe9", 5));
  EXPECT_TRUE(read_copy(in, word));
  EXPECT_EQ(word, "\x01z");
  EXPECT_TRUE(in.at_end());
  EXPECT_FALSE(read_copy(in, word));
  EXPECT_EQ(word, "\x01z");
}

// Words read inline within 16 or 32 bytes and the whole way past them:
// blanks before the word, the word and the byte that ends it fitting the
// 16 bytes from where the reader stands or not (15, 16, 17 bytes), the
// word starting within them and ending within the next 16 or not (31,
// 32, 33 bytes), with that many bytes left in the buffer or fewer
// (buffers of 16 to 48), the word last in the data or followed by one
// more.
TEST(Input, WordsAroundTheSixteenBytesReadInline) {
  for (std::size_t blanks = 0; blanks <= 17; ++blanks) {
    for (std::size_t length = 1; length <= 34; ++length) {
      for (const char* rest : {"", "\n", "\tz", " \vyz "}) {
        // The first read refills the buffer: the word comes second.
        std::string data = "x\n" + std::string(blanks, blanks % 2 ? '\t' : ' ');
        for (std::size_t i = 0; i < length; ++i) data += static_cast<char>('a' + i);
        data += rest;
        for (const std::size_t buffer : {std::size_t{1} << 20, std::size_t{16}, std::size_t{17},
                                         std::size_t{19}, std::size_t{31}, std::size_t{32},
                                         std::size_t{33}, std::size_t{40}, std::size_t{48}}) {
          SCOPED_TRACE(testing::Message()
                       << "data=" << testing::PrintToString(data) << " buffer=" << buffer);
          Input in(file_with(data), buffer);
          std::istringstream ref(data);
          std::string mine, theirs;
          while (read_copy(in, mine)) {
            ASSERT_TRUE(ref >> theirs);
            ASSERT_EQ(mine, theirs);
          }
          EXPECT_FALSE(ref >> theirs);
          EXPECT_TRUE(in.at_end());
        }
      }
    }
  }
}

// The second 16 bytes are looked at only where the data holds them: a
// word last in the data, 21 bytes from where the reader stands after a
// refill, with the first fill's bytes still in the buffer past it (five
// letters, then a blank, within 32 bytes), is its 20 bytes.
TEST(Input, AWordLastInTheDataEndsThere) {
  const std::string data =
      std::string(31, 'a') + " " + std::string(5, 'c') + " " + std::string(20, 'b');
  Input in(file_with(data), 32);
  std::string word;
  for (const std::string& expected :
       {std::string(31, 'a'), std::string(5, 'c'), std::string(20, 'b')}) {
    ASSERT_TRUE(read_copy(in, word));
    EXPECT_EQ(word, expected);
  }
  EXPECT_FALSE(read_copy(in, word));
}

// Words read many at a time (read_words()) as one at a time: each word,
// where the reader stands after it, and how many; on words ending before,
// at and past the 64 bytes one mask holds, runs of blanks longer than
// those, every blank byte, a word straight after the integer, fewer than
// 64 bytes left in the buffer, and the count reached within a mask.
TEST(Input, WordsReadManyAtATimeAsOneByOne) {
  std::mt19937 rng(6464);
  const std::string blanks(" \t\n\v\f\r");
  for (int round = 0; round < 400; ++round) {
    std::string data = std::to_string(rng() % 1000);
    if (round % 4 != 0) data += blanks[rng() % blanks.size()];
    for (int i = 0; i < 300; ++i) {
      const unsigned piece = rng() % 10;
      const std::size_t length = piece == 0 ? 60 + rng() % 10 : piece == 1 ? 120 : 1 + rng() % 12;
      for (std::size_t j = 0; j < length; ++j) data += static_cast<char>('a' + rng() % 26);
      const std::size_t run = rng() % 16 == 0 ? 62 + rng() % 8 : 1 + rng() % 3;
      for (std::size_t j = 0; j < run; ++j) data += blanks[rng() % blanks.size()];
    }
    const std::size_t buffer =
        std::array<std::size_t, 5>{std::size_t{1} << 20, 64, 65, 100, 7}[round % 5];
    SCOPED_TRACE(testing::Message() << "round " << round << " buffer " << buffer);
    Input one(file_with(data), buffer);
    Input many(file_with(data), buffer);
    std::int32_t count = 0;
    ASSERT_TRUE(one.read(count));
    ASSERT_TRUE(many.read(count));
    std::vector<std::pair<std::string, long long>> one_by_one, at_a_time;
    for (std::string_view word; one.read_word(word);) one_by_one.emplace_back(word, one.position());
    for (;;) {
      const std::size_t most = 1 + rng() % 40;
      const std::size_t taken = many.read_words(
          most, [&](std::string_view word) { at_a_time.emplace_back(word, many.position()); });
      ASSERT_LE(taken, most);
      if (taken < most) break;
    }
    EXPECT_EQ(at_a_time, one_by_one);
    EXPECT_TRUE(many.at_end());
    EXPECT_EQ(many.read_words(5, [](std::string_view) { ADD_FAILURE() << "a word past the end"; }),
              0U);
  }
}

// The mask is made only where the buffer holds the 64 bytes: a last fill
// of 45 bytes, with the words of the first fill still in the buffer past
// them, gives its own words only.
TEST(Input, WordsReadManyAtATimeEndWithTheData) {
  std::string data = "1 ";
  std::string expected;
  for (int i = 0; i < 32; ++i) data += "yy ", expected += "yy,";
  data += "  ";  // the first fill: 100 bytes
  for (int i = 0; i < 15; ++i) data += "ab ", expected += "ab,";
  Input in(file_with(data), 100);
  std::int32_t count = 0;
  ASSERT_TRUE(in.read(count));
  std::string words;
  EXPECT_EQ(in.read_words(100, [&](std::string_view w) { (words += w) += ','; }), 47U);
  EXPECT_EQ(words, expected);
}

// Where the reader stands (position()): just past each word or integer it
// read, a byte order mark counted, through buffers that split tokens,
// marks and long words across refills; the whole data at the end; from 0
// again after read_again().
TEST(Input, PositionIsJustPastEachToken) {
  const std::string mark = "\xEF\xBB\xBF";
  for (const std::string& data :
       {mark + "12 ab\n\tcdefghijklmnopqrstuvwxyz -7  xy ", std::string("3 a b c"),
        mark + "5 " + std::string(100, 'q') + " x\n"}) {
    for (const std::size_t buffer : {std::size_t{3}, std::size_t{4}, std::size_t{16},
                                     std::size_t{17}, std::size_t{40}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message()
                   << "data=" << testing::PrintToString(data) << " buffer=" << buffer);
      Input in(file_with(data), buffer);
      for (int reading = 0; reading < 2; ++reading) {
        EXPECT_EQ(in.position(), 0);
        std::int32_t count = 0;
        ASSERT_TRUE(in.read(count));
        std::size_t end = data.find_first_of(" \t\n", data.find_first_not_of(mark));
        EXPECT_EQ(in.position(), static_cast<long long>(end));
        std::string_view word;
        while (in.read_word(word)) {
          end = data.find_first_of(" \t\n", data.find_first_not_of(" \t\n", end));
          if (end == std::string::npos) end = data.size();
          EXPECT_EQ(in.position(), static_cast<long long>(end)) << word;
        }
        EXPECT_EQ(in.position(), static_cast<long long>(data.size()));
        in.read_again();
      }
    }
  }
}

// Words longer than the buffer are copied as they cross its refills, the
// copy growing from small memory into large pages (256 KiB and more) and
// on: every word whole with its slack readable, a later shorter word in
// the same copy no longer than itself; then the data read again.
TEST(Input, WordsAcrossRefillsAsTheirCopyGrows) {
  std::mt19937 rng(256);
  const std::size_t lengths[] = {
      40,      4095,          4096, 4097, (256 << 10) - 17, (256 << 10), (256 << 10) + 1,
      3 << 20, (3 << 20) + 5, 100};
  std::string data;
  std::vector<std::string> words;
  for (const std::size_t length : lengths) {
    std::string w(length, ' ');
    for (char& c : w) c = static_cast<char>('!' + rng() % 90);
    data += w + (rng() % 2 != 0 ? "\n" : " \t");
    words.push_back(std::move(w));
  }
  Input in(file_with(data), 4096);
  for (int reading = 0; reading < 2; ++reading) {
    SCOPED_TRACE(reading == 0 ? "first reading" : "read again");
    for (const std::string& expected : words) {
      std::string_view word;
      ASSERT_TRUE(in.read_word(word));
      ASSERT_EQ(word.size(), expected.size());
      ASSERT_TRUE(word == expected) << expected.size() << " bytes";
      // The slack is readable (the sanitizers check the read).
      const std::string slack(word.data() + word.size(), Input::kSlack);
      EXPECT_EQ(slack.size(), Input::kSlack);
    }
    std::string_view word;
    EXPECT_FALSE(in.read_word(word));
    in.read_again();
  }
}

// Integers read inline within 16 bytes and the whole way past them: 1 to
// 15 blanks before, a sign, 1 to 12 digits (every value of up to ten digits
// goes inline when it fits the 16 bytes; past 32 bits it fails; leading
// zeros make a long number small) and the byte after them, each digit in
// every place; then the next integer.
TEST(Input, IntegersAroundTheSixteenBytesReadInline) {
  std::mt19937 rng(99);
  for (std::size_t blanks = 0; blanks <= 14; ++blanks) {
    for (const char* sign : {"", "-", "+"}) {
      for (std::size_t length = 1; length <= 12; ++length) {
        for (int round = 0; round < 6; ++round) {
          std::string number;
          for (std::size_t i = 0; i < length; ++i) number += static_cast<char>('0' + rng() % 10);
          if (round == 0) number = std::string(length, '9');
          if (round == 1) number = "2147483648" + std::string(length > 10 ? length - 10 : 0, '0');
          if (round == 2) number = std::string(length - 1, '0') + "1";  // fits at any length
          // The first read refills the buffer: the number comes second.
          const std::string data = "5" + std::string(1 + blanks, " \t\n"[blanks % 3]) + sign +
                                   number + (round % 2 ? "x" : " ") + " 7" +
                                   std::string(round, ' ');
          for (const std::size_t buffer :
               {std::size_t{1} << 20, std::size_t{16}, std::size_t{21}}) {
            SCOPED_TRACE(testing::Message()
                         << "data=" << testing::PrintToString(data) << " buffer=" << buffer);
            Input in(file_with(data), buffer);
            std::istringstream ref(data);
            std::int32_t mine = -77, theirs = -77;
            ASSERT_TRUE(in.read(mine) && ref >> theirs);
            mine = -77;
            const bool ok = in.read(mine);
            ASSERT_EQ(ok, static_cast<bool>(ref >> theirs));
            if (!ok) {
              ASSERT_EQ(mine, -77);
              continue;
            }
            ASSERT_EQ(mine, theirs);
            if (round % 2) continue;  // 'x' stops the next read
            ASSERT_TRUE(in.read(mine));
            ASSERT_EQ(mine, 7);
          }
        }
      }
    }
  }
}

#ifndef _WIN32
// A pipe that hands over its data in pieces of every size from 1 to 40
// bytes, after each one of 40 (no read returns more than one, and the
// longer one leaves its bytes past the shorter one's end in the buffer,
// where a read past the data's end would find them): words and integers
// of every
// length, so that their ends fall at every offset of a piece and of the
// 16 bytes the reader takes inline, each read as the kind it is, and the
// rest as spans, against the literal reading of the same bytes.
TEST(Input, APipeInPiecesOfEverySize) {
  std::string data;
  std::vector<int> kinds;  // 0: an integer, 1: a word
  for (std::size_t round = 0; round < 6; ++round) {
    for (std::size_t length = 1; length <= 20; ++length) {
      data += std::string((length + round) % 3 + 1, " \t\n"[(length + round) % 3]);
      data += std::string(length, static_cast<char>('a' + (length + round) % 26));
      kinds.push_back(1);
      data += (length + round) % 2 ? " -" : "\n";
      for (std::size_t i = 0; i < std::min<std::size_t>(length, 9); ++i) {  // within 32 bits
        data += static_cast<char>('1' + (i + round) % 9);
      }
      kinds.push_back(0);
    }
  }
  data += "  tail of the data\nlast";
  for (std::size_t piece = 1; piece <= 40; ++piece) {
    for (const std::size_t buffer : {std::size_t{16}, Input::kTokenBuffer}) {
      SCOPED_TRACE(testing::Message() << "piece " << piece << " buffer " << buffer);
      FedPipe pipe(data, {40, piece});
      Input in(pipe.reader(), buffer);
      literal::Reader ref(data);
      for (const int kind : kinds) {
        if (kind == 0) {
          std::int32_t mine = -1, theirs = -1;
          ASSERT_TRUE(in.read(mine));
          ASSERT_TRUE(ref.read(theirs));
          ASSERT_EQ(mine, theirs);
        } else {
          std::string_view mine;
          std::string theirs;
          ASSERT_TRUE(in.read_word(mine));
          ASSERT_TRUE(ref.read(theirs));
          ASSERT_EQ(mine, theirs);
        }
      }
      std::string rest;
      for (auto span = in.read_span(); !span.empty(); span = in.read_span()) {
        rest.append(span.data(), span.size());
      }
      EXPECT_EQ(rest, data.substr(data.find("  tail")));
      EXPECT_TRUE(in.at_end());
    }
  }
}

// Each inline edge of the reader (an integer within 16 bytes, a word
// within 16 or 32, read_words() over 64) on a read of a pipe that ends
// one byte before, at, or one byte past the edge from where the reader
// stands, with the token there going on in the next read; past the read's
// end the buffer holds an earlier, longer read's bytes, blanks on one
// round and letters on the other. A test of an edge one byte looser would
// read that stale byte into its mask: a stale blank would cut the token
// short. Every token is read as its kind, one by one and by read_words(),
// against the literal reading of the same bytes.
TEST(Input, StaleBytesPastAShortReadNeverEndAToken) {
  constexpr std::size_t kLong = 100;
  const std::string blanks_after = "7" + std::string(kLong - 1, ' ');          // stale blanks
  const std::string letters_after = "7 " + std::string(kLong - 3, 'y') + " ";  // stale letters
  for (const std::size_t edge : {16, 32, 64}) {
    for (const std::size_t d : {edge - 1, edge, edge + 1}) {
      for (const bool integer : {false, true}) {
        // The reader stands d bytes before the read's end, on the blank
        // after "aaa"; the token there reaches that end.
        const std::size_t k = integer ? 5 : d - 8;
        const std::string first = integer ? " 111" : " aaa";
        const std::string piece =
            first + std::string(d - k, ' ') + std::string(k, integer ? '4' : 'w');
        std::string data;
        for (int round = 0; round < 2; ++round)
          data += blanks_after + piece + letters_after + piece;
        data += "7\n";
        SCOPED_TRACE(testing::Message()
                     << "edge " << edge << " at " << d << (integer ? " integer" : " word"));
        std::vector<std::string> tokens;
        {
          literal::Reader ref(data);
          for (std::string t; ref.read(t);) tokens.push_back(t);
        }
        const auto is_integer = [](const std::string& t) {
          return t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
        };
        {
          FedPipe pipe(data, {kLong, piece.size()});
          Input in(pipe.reader());
          for (const std::string& t : tokens) {
            if (is_integer(t)) {
              std::int32_t mine = -1;
              ASSERT_TRUE(in.read(mine)) << t;
              ASSERT_EQ(std::to_string(mine), t);
            } else {
              std::string_view mine;
              ASSERT_TRUE(in.read_word(mine)) << t;
              ASSERT_EQ(mine, t);
            }
          }
          std::string_view none;
          EXPECT_FALSE(in.read_word(none));
        }
        FedPipe pipe(data, {kLong, piece.size()});
        Input in(pipe.reader());
        std::vector<std::string> words;
        in.read_words(tokens.size() + 1, [&](std::string_view w) { words.emplace_back(w); });
        EXPECT_EQ(words, tokens);
      }
    }
  }
}
#endif

// Random data and random reads, against std::istream (which differs only
// in what a failed read stores): with buffers small enough that tokens
// cross refills, and with buffers that hold the whole data, where words
// are scanned 16 bytes at a time and integers on the fast path (so both
// meet every whitespace byte, and integers just outside 32 bits, inside
// the data).
TEST(Input, AgreesWithStandardStreamOnRandomData) {
  const std::string alphabet("0123456789+- \n\t\r\v\fa\0\xff", 21);
  const char* const edges[] = {"-4294967289", "4294967303", "-2147483649", "2147483648",
                               "-2147483648", "2147483647", "99999999999"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 6000; ++round) {
    std::string data;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      const unsigned piece = rng() % 16;
      if (piece == 0) {
        data += std::string(12, '9');
      } else if (piece == 1) {
        data += edges[rng() % std::size(edges)];
      } else if (piece == 2) {
        data += std::string(15 + rng() % 20, 'w');  // a word past the vector width
      } else {
        data += alphabet[rng() % alphabet.size()];
      }
    }
    const std::size_t buffer = round % 3 == 0   ? std::size_t{1} << 20
                               : round % 3 == 1 ? 16 + rng() % 48
                                                : 1 + rng() % 7;
    // Either rule for line ends: with "\r\n" lines one '\r' before a '\n'
    // belongs to the line end, as a text stream of such a host reads it.
    const bool crlf = round % 2 == 1;
    Input in(file_with(data), buffer, crlf);
    std::istringstream ref(data);
    for (int op = 0; op < 12; ++op) {
      SCOPED_TRACE(testing::Message() << "data=" << testing::PrintToString(data)
                                      << " buffer=" << buffer << " crlf=" << crlf << " op=" << op);
      // The rest of the data as spans (kind 2) ends a round.
      const unsigned kind = op == 11 ? 2 : std::array<unsigned, 3>{0, 1, 3}[rng() % 3];
      bool ok = false;
      bool ref_ok = false;
      if (kind == 0) {
        std::int32_t mine = -77, theirs = -77;
        ok = in.read(mine);
        ref_ok = static_cast<bool>(ref >> theirs);
        if (ok && ref_ok) {
          EXPECT_EQ(mine, theirs);
        }
        if (!ok) {
          EXPECT_EQ(mine, -77);
        }
      } else if (kind == 1) {
        std::string mine, theirs;
        ok = read_copy(in, mine);
        ref_ok = static_cast<bool>(ref >> theirs);
        if (ok && ref_ok) {
          EXPECT_EQ(mine, theirs);
        }
      } else if (kind == 3) {
        // A view, readable kSlack bytes past its end (ASan checks that).
        std::string_view mine = "unchanged";
        std::string theirs;
        ok = in.read_word(mine);
        ref_ok = static_cast<bool>(ref >> theirs);
        if (ok && ref_ok) {
          EXPECT_EQ(mine, theirs);
          volatile char past = 0;
          for (std::size_t i = 0; i < Input::kSlack; ++i)
            past = past ^ mine.data()[mine.size() + i];
        }
        if (!ok) {
          EXPECT_EQ(mine, "unchanged");
        }
      } else {
        // The rest, span by span, against what line reads of the stream
        // give: its lines, each with "\n" (under the "\r\n" rule without
        // the '\r' before it), and the end of the data.
        std::string mine;
        for (auto span = in.read_span(); !span.empty(); span = in.read_span()) {
          mine.append(span.data(), span.size());
        }
        std::string theirs;
        ref_ok = ref.good();
        ok = ref_ok;
        for (std::string line; std::getline(ref, line);) {
          if (crlf && !ref.eof() && !line.empty() && line.back() == '\r') line.pop_back();
          theirs += line;
          if (!ref.eof()) theirs += '\n';
        }
        EXPECT_EQ(mine, theirs);
        break;
      }
      ASSERT_EQ(ok, ref_ok);
      ASSERT_EQ(in.at_end(), ref.eof());
      ASSERT_EQ(in.failed(), ref.fail());
    }
  }
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(Input);

}  // namespace
