// quorvel2 end to end: the console count, an empty "output.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "shifts/chain.hpp"
#include "tests/harness.hpp"
#include "tests/literal_chain.hpp"

namespace {

using Ints = std::vector<std::int32_t>;

TEST(Chain, AgreesWithRoundByRoundScan) {
  std::mt19937 rng(555);
  for (int round = 0; round < 20000; ++round) {
    const int n = static_cast<int>(rng() % 14);
    const int spread = 1 + static_cast<int>(rng() % 30);
    std::vector<std::int32_t> inizio(1, 0);
    std::vector<std::int32_t> fine(1, 0);
    for (int j = 0; j < n; ++j) {
      inizio.push_back(static_cast<std::int32_t>(rng() % spread) - 2);
      fine.push_back(static_cast<std::int32_t>(rng() % spread) - 2);
    }
    const auto k = static_cast<std::int32_t>(rng() % (spread + 3)) - 2;
    // From the first round, after one, and after the usual eight scanned
    // rounds: the rising index, the segment tree and the switch between.
    const std::int64_t expected = literal_chain(k, inizio, fine);
    for (const int scan_rounds : {0, 1, 8}) {
      ASSERT_EQ(chain_length(k, inizio, fine, scan_rounds), expected)
          << "k=" << k << " inizio=" << testing::PrintToString(inizio)
          << " fine=" << testing::PrintToString(fine) << " scan_rounds=" << scan_rounds;
    }
  }
}

TEST(Chain, ExtremeValues) {
  const std::int32_t max = INT32_MAX;
  const std::int32_t min = INT32_MIN;
  EXPECT_EQ(chain_length(max, Ints{0, 0, min}, Ints{0, max - 1, max}), 1);
  EXPECT_EQ(chain_length(min, Ints{0}, Ints{0}), 0);
  EXPECT_EQ(chain_length(max, Ints{0, 0, min}, Ints{0, 5, max}), 2);  // 6 lies inside min..max
  EXPECT_EQ(chain_length(max, Ints{0, 0}, Ints{0, max}), 1);          // the end + 1 needs 64 bits
}

// From 65,536 shifts the rising index sorts the starts by a radix sort
// on their 32 bits, sign first: negative starts that cover position 0
// must come before every positive one.
TEST(Chain, LongTablesTakeTheRadixSort) {
  std::mt19937 rng(65536);
  for (int round = 0; round < 6; ++round) {
    const int n = (1 << 16) + static_cast<int>(rng() % 5000);
    std::vector<std::int32_t> inizio(1, 0);
    std::vector<std::int32_t> fine(1, 0);
    for (int j = 0; j < n; ++j) {
      // Ends at or past the start: the position only grows.
      const auto start = static_cast<std::int32_t>(rng() % 4000) - 2500;
      inizio.push_back(start);
      fine.push_back(start + static_cast<std::int32_t>(rng() % 60));
    }
    const auto k = static_cast<std::int32_t>(rng() % 1500);
    const std::int64_t expected = literal_chain(k, inizio, fine);
    for (const int scan_rounds : {0, 8}) {
      EXPECT_EQ(chain_length(k, inizio, fine, scan_rounds), expected)
          << "round " << round << " scan_rounds " << scan_rounds;
    }
  }
}

// A long chain taken back to front: after the scanned rounds, every round
// is one look-up in the rising index.
TEST(Chain, LongChainInReverseFileOrder) {
  const int n = 200000;
  std::vector<std::int32_t> inizio(1, 0);
  std::vector<std::int32_t> fine(1, 0);
  for (int j = n - 1; j >= 0; --j) {
    inizio.push_back(2 * j);
    fine.push_back(2 * j + 1);
  }
  EXPECT_EQ(chain_length(2 * n + 1, inizio, fine), n);
}

// A long chain that steps back in every third round (a shift whose end
// is below its start), so the rising index gives way to the segment tree.
TEST(Chain, LongChainWithStepsBack) {
  const int steps = 50000;
  std::vector<std::int32_t> inizio(1, 0);
  std::vector<std::int32_t> fine(1, 0);
  const auto add = [&](std::int32_t from, std::int32_t to) {
    inizio.push_back(from);
    fine.push_back(to);
  };
  for (int i = 0; i < steps; ++i) {
    add(10 * i + 8, 10 * i + 4);  // 10i+8 back to 10i+5
    add(10 * i + 5, 10 * i + 9);  // 10i+5 on to 10i+10
    add(10 * i, 10 * i + 7);      // 10i to 10i+8
  }
  EXPECT_EQ(chain_length(10 * steps + 1, inizio, fine), 3 * steps);
}

struct ShiftCase {
  const char* what;
  std::string input;  // "input3.txt"; kNoFile: no file
  std::string console;
};

std::string many_shifts(int count) {
  // 0-0, 1-1, ... : one shift a step.
  std::string text = std::to_string(count + 1) + " " + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    const std::string value = std::to_string(i);
    text.append(" ").append(value).append(" ").append(value);
  }
  return text;
}

TEST(Quorvel2Program, EndToEnd) {
  const ShiftCase cases[] = {
      {"two shifts", "10 2\n0 3\n4 9\n", "2"},
      {"first match wins", "10 2\n0 8\n0 2\n", "1"},
      {"shorter first", "10 2\n0 2\n0 8\n", "2"},
      {"covering start", "10 2\n0 3\n3 9\n", "2"},
      {"ending exactly is no match", "10 3\n0 3\n1 4\n4 9\n", "2"},
      {"position reaches k - 1", "9 1\n0 7\n", "1"},
      {"k 1, first scan runs", "1 1\n0 0\n", "1"},
      {"k 1, nothing matches", "1 1\n5 6\n", "0"},
      {"k 0, no shifts", "0 0", "0"},
      {"start equals end", "3 2\n0 0\n1 1\n", "2"},
      {"end below start, target reached", "1 1\n0 -1\n", "1"},
      {"gap", "10 1\n0 7\n", "-1"},
      {"gap after two", "20 2\n0 3\n4 9\n", "-1"},
      {"cycle", "100 2\n0 5\n6 2\n", "-1"},
      {"back to the start", "100 1\n0 -1\n", "-1"},
      {"end at the top of the range", "2147483647 1\n0 2147483647\n", "1"},
      {"lowest k", "-2147483648 1\n5 6\n", "0"},
      {"more than 50 shifts", many_shifts(80), "80"},
      {"fewer pairs than n: missing are 0 to 0", "5 3\n1 4\n", "2"},
      {"fewer pairs, the 0-0 shift is taken", "2 3\n3 4\n", "1"},
      {"half a pair", "10 2\n0 3\n4", "-1"},
      {"huge n, tiny file", "10 2000000000\n0 3\n4 9\n", "2"},
      {"huge n, only missing pairs", "2 2000000000", "1"},
      {"one line", "10 2 0 3 4 9", "2"},
      {"missing file", kNoFile, "0"},
      {"empty file", "", "0"},
      {"non-numeric k", "x 2 0 3 4 9", "0"},
      {"non-numeric pair", "10 2 0 3 four 9", "-1"},
      {"out-of-range k", "99999999999 1 0 5", "0"},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_run("quorvel2", input_file("input3.txt", c.input), c.console, "");
  }
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(Quorvel2Program);

}  // namespace
