// One overtake on each build's grid, and fendaro / fendaro2 end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "grid/griglia.hpp"
#include "tests/harness.hpp"
#include "tests/literal_grid.hpp"

namespace {

using Slots = std::vector<std::int32_t>;

// One row of the tables below. `before` may hold fewer slots than `count`: the slots past its end
// then count as car 0. It may also hold more, and those are not searched.
struct Overtake {
  const char* what;
  std::int32_t count;  // the car count global
  Slots before;        // the stored slots
  std::int32_t car;
  Slots after;
};

// The slot of first place: fendaro's grid, fendaro2's.
constexpr std::int64_t kFendaro = 0;
// fendaro2 searches from slot 1, so slot 0 lies ahead of first place. A car in slot 1 that
// overtakes swaps into slot 0 and is no longer found: {0, 5, 6} with car 5 gives {5, 0, 6}.
constexpr std::int64_t kFendaro2 = 1;

template <std::size_t Count>
void expect_overtakes(std::int64_t first_slot, const Overtake (&cases)[Count]) {
  for (const Overtake& c : cases) {
    SCOPED_TRACE(c.what);
    Grid grid(first_slot);
    BigVector<std::int32_t> griglia(c.before.begin(), c.before.end());
    grid.index_grid(griglia, c.count);
    grid.aggiornagriglia(c.car);
    grid.apply_queued();
    EXPECT_EQ(grid.stored_slots(), c.after);
  }
}

TEST(Aggiornagriglia, Fendaro) {
  const Overtake cases[] = {
      {"moves one place up", 3, {4, 7, 2}, 2, {4, 2, 7}},
      {"to first place", 3, {4, 2, 7}, 2, {2, 4, 7}},
      {"front copy moves", 4, {1, 5, 5, 5}, 5, {5, 1, 5, 5}},
      {"missing car", 3, {4, 7, 2}, 9, {4, 7, 2}},
      {"already first", 3, {4, 7, 2}, 4, {4, 7, 2}},
      {"zero and negative numbers", 3, {-1, 0, -7}, -7, {-1, -7, 0}},
      {"car 0 in an unstored slot", 4, {4, 7}, 0, {4, 0, 7}},
      {"only searched slots", 2, {4, 7, 2}, 2, {4, 7, 2}},
      {"no cars", 0, {}, 0, {}},
  };
  expect_overtakes(kFendaro, cases);
}

TEST(Aggiornagriglia, Fendaro2) {
  const Overtake cases[] = {
      {"moves one place up", 3, {0, 4, 7, 2}, 2, {0, 4, 2, 7}},
      {"first place goes to slot 0", 2, {0, 5, 6}, 5, {5, 0, 6}},
      {"and comes back", 2, {5, 0, 6}, 0, {0, 5, 6}},
      {"front copy moves", 3, {0, 8, 3, 3}, 3, {0, 3, 8, 3}},
      {"missing car", 3, {0, 4, 7, 2}, 9, {0, 4, 7, 2}},
      {"slot 0 is never searched", 2, {9, 5, 6}, 9, {9, 5, 6}},
      {"negative numbers", 2, {0, -3, -4}, -4, {0, -4, -3}},
      {"car 0 in an unstored slot", 3, {0, 4}, 0, {0, 0, 4}},
      {"no cars", 0, {0}, 0, {0}},
      {"negative count", -4, {0}, 0, {0}},
  };
  expect_overtakes(kFendaro2, cases);
}

// The stored slots must be the front of the full grid, the rest all 0.
void expect_same_grid(const Slots& stored, const Slots& full) {
  // Must be an ASSERT: with more stored slots than full ones, the lines below would read past the
  // end of `full`. It leaves only this helper, so the caller has to look at HasFailure itself.
  ASSERT_LE(stored.size(), full.size());
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), full.begin()));
  EXPECT_TRUE(std::all_of(full.begin() + static_cast<std::ptrdiff_t>(stored.size()), full.end(),
                          [](std::int32_t car) { return car == 0; }));
}

// Overtakes on both builds, each against the front-to-back search; the
// queue drained after every overtake on odd rounds (each applied at
// once), else at the end and at random points on the way.
TEST(Aggiornagriglia, BothBuildsAgreeWithFrontToBackSearch) {
  std::mt19937 rng(8080);
  for (int round = 0; round < 3000; ++round) {
    const int count = static_cast<int>(rng() % 12);
    const int read = count == 0 ? 0 : static_cast<int>(rng() % (count + 1));  // cars in the file
    const int numbers = 1 + static_cast<int>(rng() % 6);                      // 0 .. numbers-1
    Slots cars(static_cast<std::size_t>(read));
    for (auto& c : cars) c = static_cast<std::int32_t>(rng() % numbers);
    Slots overtakes(rng() % (round % 3 == 0 ? 100 : 25));
    for (auto& c : overtakes) c = static_cast<std::int32_t>(rng() % (numbers + 1));
    const bool at_once = round % 2 == 1;

    Grid fendaro(kFendaro);
    BigVector<std::int32_t> griglia(cars.begin(), cars.end());
    fendaro.index_grid(griglia, count);
    Slots full1 = cars;
    full1.resize(static_cast<std::size_t>(count), 0);

    Grid fendaro2(kFendaro2);
    griglia.assign(1, 0);
    griglia.insert(griglia.end(), cars.begin(), cars.end());
    Slots full2(griglia.begin(), griglia.end());
    full2.resize(static_cast<std::size_t>(count) + 1, 0);
    fendaro2.index_grid(griglia, count);

    for (const std::int32_t car : overtakes) {
      fendaro.aggiornagriglia(car);
      fendaro2.aggiornagriglia(car);
      if (at_once || rng() % 16 == 0) {
        fendaro.apply_queued();
        fendaro2.apply_queued();
      }
      literal_overtake(full1, 0, car);
      literal_overtake(full2, 1, car);
    }
    fendaro.apply_queued();
    fendaro2.apply_queued();
    SCOPED_TRACE(testing::Message() << "cars=" << testing::PrintToString(cars) << " count=" << count
                                    << " overtakes=" << testing::PrintToString(overtakes));
    expect_same_grid(fendaro.stored_slots(), full1);
    expect_same_grid(fendaro2.stored_slots(), full2);
    if (HasFailure()) return;
  }
}

// The number table is sized from the first 4096 cars; when those repeat
// and later cars are new, it grows on the way, many times. Every car must
// still be found, its front copy first.
TEST(Aggiornagriglia, TableGrowsPastTheSampledCars) {
  Slots cars(4096, 7);
  for (int i = 0; i < 6000; ++i) cars.push_back(1000 + (i * 7919) % 6000);  // distinct
  cars.push_back(7);
  std::mt19937 rng(4096);
  Slots overtakes(20000);
  for (auto& c : overtakes) c = rng() % 4 == 0 ? 7 : 1000 + static_cast<std::int32_t>(rng() % 6000);

  Grid fendaro(kFendaro);
  BigVector<std::int32_t> griglia(cars.begin(), cars.end());
  fendaro.index_grid(griglia, static_cast<std::int32_t>(cars.size()));
  Slots full = cars;
  for (const std::int32_t car : overtakes) {
    fendaro.aggiornagriglia(car);
    literal_overtake(full, 0, car);
  }
  fendaro.apply_queued();
  EXPECT_EQ(fendaro.stored_slots(), full);
}

TEST(Aggiornagriglia, ManyOvertakesOnALargeGrid) {
  // 200000 cars, the last one overtaking all the way to first place.
  const int count = 200000;
  Grid fendaro(kFendaro);
  BigVector<std::int32_t> griglia(count);
  for (int i = 0; i < count; ++i) griglia[static_cast<std::size_t>(i)] = i + 1;
  fendaro.index_grid(griglia, count);
  for (int i = 0; i < count; ++i) fendaro.aggiornagriglia(count);
  fendaro.apply_queued();
  EXPECT_EQ(fendaro.leader(), count);
  EXPECT_EQ(fendaro.stored_slots()[1], 1);
}

struct RaceCase {
  const char* what;
  std::string input;  // kNoFile: no input file
  std::string fendaro, fendaro2;
};

TEST(GridPrograms, EndToEnd) {
  std::string many = "40 3";
  for (int i = 1; i <= 40; ++i) many += " " + std::to_string(100 + i);
  // Car 140 goes from slot 39 to slot 36, so 101 still leads.
  many += " 140 0 140 0 140 0";  // the last car climbs three places
  // In "repeated car behind" fendaro goes from 1 6 2 6 to 6 1 2 6 and stays there, so 6 leads.
  // fendaro2 goes from 0 1 6 2 6 to 0 6 1 2 6 to 6 0 1 2 6, and its slot 1 then holds 0.
  const RaceCase cases[] = {
      {"no overtakes", "3 0\n4 7 2\n", "4", "4"},
      {"three overtakes", "3 3\n4 7 2\n2 0\n2 0\n7 0\n", "2", "2"},
      {"second integer dropped", "3 3\n4 7 2\n2 -5\n2 999\n7 4\n", "2", "2"},
      {"one line", "3 3 4 7 2 2 1 2 1 7 1", "2", "2"},
      {"leading zeros and plus", "2 1\n007 +8\n+8 0\n", "8", "8"},
      {"just the grid", "1 0 007", "7", "7"},
      {"repeated car", "3 1\n5 6 6\n6 0\n", "6", "6"},
      {"repeated car behind", "4 2\n1 6 2 6\n6 0 6 0\n", "6", "0"},
      {"missing car", "2 1\n5 6\n9 0\n", "5", "5"},
      {"first car overtakes", "2 1\n5 6\n5 0\n", "5", "0"},
      {"and the second", "2 2\n5 6\n5 0\n6 0\n", "6", "6"},
      {"car count 0", "0 2\n5 0\n0 0\n", "0", "0"},
      {"car count negative", "-2 1\n5 6\n", "0", "0"},
      {"more cars than the table", many, "101", "101"},
      {"huge car count takes every number", "2000000000 1\n4 7\n7 0\n", "4", "4"},
      {"huge overtake count", "2 2000000000\n4 7\n7 0\n", "7", "7"},
      {"car 0 from the missing slots", "3 2\n4\n0 0 0 0\n", "0", "0"},
      {"overtake without second integer", "2 1\n4 7\n7", "7", "7"},
      {"car number out of range", "2 1\n4 7\n99999999999 0\n", "4", "4"},
      {"extreme car numbers", "2 1\n2147483647 -2147483648\n-2147483648 0\n", "-2147483648",
       "-2147483648"},
      {"missing file", kNoFile, "0", "0"},
      {"empty file", "", "0", "0"},
  };
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // fendaro's leader is expected in output.txt, fendaro2's on the console, and the two read
    // input files of different names.
    expect_run("fendaro", input_file("input.txt", c.input), "", c.fendaro);
    expect_run("fendaro2", input_file("input2.txt", c.input), c.fendaro2, "");
  }
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(GridPrograms);

}  // namespace
