// The two-row sweep against the literal full-table pass, and kelvaris end
// to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mapsweep/sweep.hpp"
#include "tests/harness.hpp"
#include "tests/literal_sweep.hpp"

namespace {

// The sweep by the paths of the table from `from` on (the first of them
// that takes the map; the ones after it take what it does not), or by
// the current level's choice.
constexpr std::size_t kChosen = ~std::size_t{0};
std::optional<std::int32_t> fast(const std::string& text, std::size_t from, std::size_t buffer) {
  Input in(scratch_file(text), buffer);
  return from == kChosen ? sweep_map(in) : sweep_map(in, sweep_paths().subspan(from));
}

// Where `name` stands in the table (every architecture has "portable").
std::optional<std::size_t> path_named(std::string_view name) {
  for (std::size_t k = 0; k < sweep_paths().size(); ++k) {
    if (sweep_paths()[k].name == name) return k;
  }
  return std::nullopt;
}

std::optional<std::int32_t> literal(const std::string& text) {
  std::istringstream in(text);
  return literal_sweep(in);
}

// Every program start and file costs far more under wine: there the
// exhaustive and random checks take every kSample-th case.
#ifdef _WIN32
constexpr std::uint32_t kSample = 16;
#else
constexpr std::uint32_t kSample = 1;
#endif

// Each path is a test of its own (with the ones after it for the maps it
// does not take): a reported skip where this run's level does not allow
// it.
class Sweep : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    if (!available(sweep_paths()[GetParam()])) {
      GTEST_SKIP() << sweep_paths()[GetParam()].name << " is above this run's level";
    }
  }
  // The pass against the literal one, with the programs' buffer and with
  // a small one, so that rows (and the last row the closed form reads)
  // cross the reader's refills.
  void expect_literal(const std::string& text) {
    const auto expected = literal(text);
    const std::size_t small = Input::kMinBuffer + text.size() % 29;
    for (const std::size_t buffer : {std::size_t{1} << 20, small}) {
      // Under wine, where every file costs, one of the two by turns.
      if (kSample > 1 && (buffer == small) != (text.size() % 2 == 0)) continue;
      ASSERT_EQ(fast(text, GetParam(), buffer), expected) << "buffer " << buffer << "\n" << text;
    }
  }
};

TEST_P(Sweep, AgreesWithLiteralOnEveryMapUpToFourByFour) {
  for (int n = 1; n <= 4; ++n) {
    for (std::uint32_t bits = 0; bits < (1u << (n * n)); bits += n < 4 ? 1 : kSample) {
      std::string text = std::to_string(n);
      for (int i = 0; i < n; ++i) {
        text += '\n';
        for (int j = 0; j < n; ++j) text += (bits >> (i * n + j)) & 1 ? '*' : '.';
      }
      expect_literal(text);
    }
  }
}

// Random maps with long, short and missing rows and stray bytes.
TEST_P(Sweep, AgreesWithLiteralOnRandomMaps) {
  std::mt19937 rng(4242);
  for (std::uint32_t round = 0; round < 4000 / kSample; ++round) {
    const int n = 1 + static_cast<int>(rng() % 12);
    const int rows = rng() % 4 == 0 ? static_cast<int>(rng() % (n + 1)) : n;
    const unsigned open = 50 + rng() % 50;  // percent of open cells
    std::string text = std::to_string(n);
    for (int i = 0; i < rows; ++i) {
      text += rng() % 2 ? "\n" : " \t";
      int length = n;
      if (rng() % 4 == 0) length = 1 + static_cast<int>(rng() % (n + 3));
      for (int j = 0; j < length; ++j) text += rng() % 100 < open ? '*' : (rng() % 2 ? '.' : '#');
    }
    expect_literal(text);
  }
}

// Maps wide enough for the vector passes' blocks of eight and sixteen (up
// to four blocks), with runs of
// every length, short rows and stray bytes.
TEST_P(Sweep, WideMapsAgreeWithLiteral) {
  std::mt19937 rng(9191);
  for (std::uint32_t round = 0; round < 3000 / kSample; ++round) {
    const int n = 8 + static_cast<int>(rng() % 60);
    const unsigned open = 40 + rng() % 60;  // percent of open cells
    std::string text = std::to_string(n);
    for (int i = 0; i < n; ++i) {
      text += '\n';
      int length = n;
      if (rng() % 8 == 0) length = 1 + static_cast<int>(rng() % (n + 3));
      for (int j = 0; j < length; ++j) text += rng() % 100 < open ? '*' : (rng() % 2 ? '.' : '#');
    }
    expect_literal(text);
  }
}

// Maps wide enough that a chunk of the chunked pass spans more than one
// block of 16 bytes (16 lanes of 16 steps and more), and more than one
// block of steps set out at once (32 for 8 lanes, 64 for 16: 1025 and
// 2064 columns), and chunks of exactly whole blocks with no padding
// (2048 columns, in every lane count), the row's end in any lane: random
// ones, and a snake of corridors, where every row is reached only from
// its left end, so that the offer carried across the lanes runs through
// every chunk of the row, to its last step.
TEST_P(Sweep, MapsOfManyStepsAgreeWithLiteral) {
  std::mt19937 rng(606);
  for (const int n : {255, 256, 257, 300, 513, 1025, 2048, 2064}) {
    for (int shape = 0; shape < 4; ++shape) {
      if (kSample > 1 && (n + shape) % 4 != 0) continue;
      std::string text = std::to_string(n);
      for (int i = 0; i < n; ++i) {
        std::string row(static_cast<std::size_t>(n), '.');
        for (int j = 0; j < n; ++j) {
          if (shape < 2) {
            row[j] = rng() % 100 < (shape == 0 ? 70u : 97u) ? '*' : '.';
          } else if (i % 2 == 0) {
            row[j] = '*';  // a corridor
          } else {
            row[j] = j == (i % 4 == 1 ? n - 1 : 0) ? '*' : '.';  // its one way down
          }
        }
        if (shape == 3 && i % 5 == 4) row.resize(rng() % row.size());  // short rows
        text += '\n' + row;
      }
      SCOPED_TRACE(testing::Message() << "n " << n << " shape " << shape);
      expect_literal(text);
    }
  }
}

// Tall maps whose last rows are missing: the closed form must match,
// also when the last row read is no longer in the reader's buffer.
TEST_P(Sweep, MissingRowsAgreeWithLiteral) {
  std::mt19937 rng(77);
  for (std::uint32_t round = 0; round < 2000 / kSample; ++round) {
    const int n = 2 + static_cast<int>(rng() % 40);
    const int rows = 1 + static_cast<int>(rng() % 3);
    std::string text = std::to_string(n);
    for (int i = 0; i < rows; ++i) {
      text += '\n';
      const int length = n - 2 + static_cast<int>(rng() % 4);
      for (int j = 0; j < length; ++j) text += rng() % 100 < 80 ? '*' : '.';
    }
    // Blanks after the last row: reading them refills the reader's buffer
    // over that row's bytes before the data ends.
    text += std::string(rng() % 48, rng() % 2 ? ' ' : '\n');
    expect_literal(text);
  }
}

// A short first row: a chunked path takes the map where the file holds
// at least N bytes (its N values then follow the file, not the count),
// else the row passes do. Files of N - 1, N and N + 1 bytes (blanks at
// the end), rows short and of random cells, and every row short on some.
TEST_P(Sweep, AShortFirstRowOnEitherSideOfAFileOfNBytes) {
  std::mt19937 rng(1717);
  for (const int n : {40, 300, 1100}) {
    for (const int delta : {-1, 0, 1}) {
      for (int round = 0; round < 8; ++round) {
        std::string text = std::to_string(n);
        const int rows = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < rows; ++i) {
          const int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(n / (rows + 1)));
          text += '\n';
          for (int j = 0; j < length; ++j) text += rng() % 100 < 85 ? '*' : '.';
        }
        ASSERT_LT(text.size(), static_cast<std::size_t>(n - 1));
        text.resize(static_cast<std::size_t>(n + delta), rng() % 2 ? ' ' : '\n');
        SCOPED_TRACE(testing::Message() << "n " << n << " file " << n + delta);
        expect_literal(text);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Sweep, testing::Range(std::size_t{0}, sweep_paths().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(sweep_paths()[info.param].name);
                         });

// The portable path is last, and available at every level.
TEST(SweepChoice, ThePortablePathEndsTheTable) {
  EXPECT_EQ(sweep_paths().back().name, "portable");
  EXPECT_TRUE(available(sweep_paths().back()));
  const std::string text = "3\n***\n*.*\n***\n";
  EXPECT_EQ(fast(text, kChosen, 1 << 20), literal(text));
}

// The map's text: the count (the rows' unless given), then the rows,
// each on its line.
std::string map_text(const std::vector<std::string>& rows, std::size_t count = 0) {
  std::string text = std::to_string(count != 0 ? count : rows.size());
  for (const auto& r : rows) text += "\n" + r;
  return text + "\n";
}

// A path after the one under test that only notes it was asked: the
// sweep then takes the map by the portable pass.
bool asked_after = false;
bool note_asked(Input&, std::int64_t&, std::int64_t, sweep_rows::Row&, sweep_rows::Row&) {
  asked_after = true;
  return false;
}

// Each chunked path (AVX2, AVX-512) itself takes a map of 300 columns
// whose row 1 is full, and one whose row 1 is short where the file holds
// N bytes or more (N - 1, N, N + 1 here); not one whose file is shorter:
// the path after it is asked only then. (The answer is the literal
// pass's either way, so only this shows a path that gave the short row
// 1 back to the slower passes.)
TEST(SweepChoice, AChunkedPathTakesAShortFirstRowWhereTheFileHoldsNBytes) {
  constexpr std::size_t kN = 300;
  // Each map, and whether a chunked path takes it.
  std::vector<std::pair<std::string, bool>> cases = {
      {map_text({std::string(kN, '*'), std::string(kN, '*')}, kN), true}};
  for (const std::size_t size : {kN - 1, kN, kN + 1}) {  // rows of 100 and 150 cells, then blanks
    std::string text = map_text({std::string(100, '*'), std::string(150, '*')}, kN);
    text.resize(size, '\n');
    cases.emplace_back(text, size >= kN);
  }
  int checked = 0;
  for (const VectorPath<sweep_rows::SweepRows>& path : sweep_paths()) {
    if (!path.name.starts_with("avx") || !available(path)) continue;
    ++checked;
    const VectorPath<sweep_rows::SweepRows> table[] = {
        path, {"asked after", cpu::Level::portable, note_asked}};
    for (const auto& [text, taken] : cases) {
      SCOPED_TRACE(std::string(path.name) + ", a file of " + std::to_string(text.size()) +
                   " bytes");
      asked_after = false;
      Input in(scratch_file(text));
      EXPECT_EQ(sweep_map(in, table), literal(text));
      EXPECT_EQ(asked_after, !taken);
    }
  }
  if (checked == 0) GTEST_SKIP() << "no chunked path at this run's level";
}

// A map whose corner is 3N - 6 cells away, near the longest a map of N
// columns can hold (3N - 2): row 1, the anti-diagonal and row N open, the
// rows between cut short after their one open cell.
std::string diagonal_map(int n) {
  std::string text = std::to_string(n) + "\n" + std::string(static_cast<std::size_t>(n), '*');
  for (int i = 2; i < n; ++i)
    text += "\n" + std::string(static_cast<std::size_t>(n - i), '.') + "*";
  return text + "\n" + std::string(static_cast<std::size_t>(n), '*') + "\n";
}

// The 16-bit paths (avx512_i16x32, avx2_i16x16) hold numbers that hold every
// value of the maps they take: at their widest map and just past the width
// where the corner above would no longer fit, each of them and the
// programs' choice give the corner exactly (on small maps, the literal
// pass shows the corner is where the map says).
TEST(SweepChoice, SixteenBitNumbersHoldTheLongestPathsOfTheMapsTheyTake) {
  for (int n = 6; n <= 40; ++n) ASSERT_EQ(literal(diagonal_map(n)), 3 * n - 6) << "n " << n;
  const auto avx2 = path_named("avx2_i16x16");
  if (!avx2 || !available(sweep_paths()[*avx2])) {
    GTEST_SKIP() << "no 16-bit path at this run's level";
  }
  for (const int n : {10922, 10925}) {
    const std::string text = diagonal_map(n);
    for (const std::size_t from : {*path_named("avx512_i16x32"), *avx2, kChosen}) {
      if (from != kChosen && !available(sweep_paths()[from])) continue;
      EXPECT_EQ(fast(text, from, 1 << 20), 3 * n - 6)
          << "n " << n << " " << (from == kChosen ? "chosen" : sweep_paths()[from].name);
    }
  }
}

struct MapCase {
  const char* what;
  std::string input;  // kNoFile: no input file
  std::string output;
};

TEST(KelvarisProgram, EndToEnd) {
  const MapCase cases[] = {
      {"N = 1", "1\n.\n", "1"},
      {"N = 1, no row", "1", "1"},
      {"all open", map_text({"****", "****", "****", "****"}), "4"},
      {"start blocked", map_text({".**", "***", "***"}), "3"},
      {"corner blocked", map_text({"***", "***", "**."}), "0"},
      {"only the corners", map_text({"*..", "...", "..*"}), "200000"},
      {"climb back up", map_text({"*.***", "*.*.*", "*.*.*", "***.*", "....*"}), "200000"},
      {"run to the left", map_text({"*****", "....*", "*****", "*....", "*****"}), "200000"},
      {"step up-right not found", map_text({"*****", "*...*", "*...*", "**.**", "***.*"}), "8"},
      {"long rows", "3\n*****\n***..\n*****\n", "3"},
      {"missing rows repeat", "3\n***\n*.*\n", "4"},
      {"short row", "3\n***\n*\n***\n", "4"},
      {"one line", "3 *** *.* ***", "4"},
      {"huge N, tiny file", "2000000000\n**\n", "0"},
      {"repeated open row", "40\n" + std::string(40, '*') + "\n", "40"},
      {"huge N, one open row", "100000\n" + std::string(100000, '*'), "100000"},
      {"huge N past the unreached value", "300000\n" + std::string(300000, '*'), "200000"},
      {"missing file", kNoFile, ""},
      {"empty file", "", ""},
      {"non-numeric N", "x\n***\n", ""},
      {"zero N", "0\n*\n", ""},
      {"negative N", "-3\n***\n", ""},
      {"N out of range", "99999999999\n*\n", ""},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_run("kelvaris", input_file("input.txt", c.input), "", c.output);
    // The expectations agree with the literal pass where it can run.
    if (c.input != kNoFile && std::string(c.what).find("huge") == std::string::npos) {
      const auto expected = literal(c.input);
      EXPECT_EQ(c.output, expected ? std::to_string(*expected) : "");
    }
  }
}

// A count far above what the file holds, with a short first row: the
// rows' values follow the file (the chunked paths take such a map only
// where the file holds N bytes), so the run stays small.
TEST(KelvarisProgram, MemoryFollowsTheFileNotTheCount) {
  if (programs_instrumented()) GTEST_SKIP() << "the programs run under an emulator or sanitizer";
#ifdef _WIN32
  GTEST_SKIP() << "the working set under wine is not the program's";
#endif
  const RunResult run = run_program("kelvaris", {{"input.txt", "100000000\n**\n*\n"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "0");
  EXPECT_LT(run.peak_kib, 32 << 10) << "KiB for a map of 100,000,000 columns held in 15 bytes";
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(KelvarisProgram);

}  // namespace
