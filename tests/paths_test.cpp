// The tables of vector paths (runframe/paths.hpp): a row is taken only
// where its level is allowed and its further check passes, and every
// kernel's table ends in a row that always is.
#include "runframe/paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "cipher/cipher.hpp"
#include "decoder/keys.hpp"
#include "mapsweep/sweep.hpp"
#include "runframe/cpu.hpp"
#include "runframe/scan.hpp"
#include "tests/harness.hpp"

namespace {

using Fn = int (*)();
int first() {
  return 1;
}
int second() {
  return 2;
}
int third() {
  return 3;
}

// A table of a kernel's shape: a row whose further check fails comes
// first, then one whose check passes, then the portable one. The first
// is never taken, at any level; available() tells each row apart.
TEST(VectorPaths, ARowWhoseFurtherCheckFailsIsNeverTaken) {
  static constexpr VectorPath<Fn> kTable[] = {
      {"needs_more", cpu::Level::portable, first, [] { return false; }},
      {"checked", cpu::Level::portable, second, [] { return true; }},
      {"portable", cpu::Level::portable, third},
  };
  static_assert(ends_in_portable(kTable));
  EXPECT_FALSE(available(kTable[0]));
  EXPECT_TRUE(available(kTable[1]));
  EXPECT_EQ(first_available<Fn>(kTable).name, "checked");
  EXPECT_EQ(chosen_path<kTable>().fn(), 2);
  static constexpr VectorPath<Fn> kAlone[] = {
      {"needs_more", cpu::Level::portable, first, [] { return false; }},
      {"portable", cpu::Level::portable, third},
  };
  EXPECT_EQ(first_available<Fn>(kAlone).name, "portable");
}

// Every real table under this run's level (the suite runs under each):
// its last row portable with no further check; a row is available only
// where its level is allowed and its check passes; the row taken is the
// first available one.
template <class Path>
void expect_table(std::span<const Path> paths) {
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.back().level, cpu::Level::portable) << paths.back().name;
  EXPECT_EQ(paths.back().also_needs, nullptr) << paths.back().name;
  for (const Path& path : paths) {
    const bool allowed =
        cpu::allows(path.level) && (path.also_needs == nullptr || path.also_needs());
    EXPECT_EQ(available(path), allowed) << path.name;
  }
}

TEST(VectorPaths, EveryTableEndsInItsPortableRowAndHoldsToItsChecks) {
  expect_table(find_space_paths());
  expect_table(inline_token_paths());
  expect_table(sort_paths());
  expect_table(merge_paths());
  expect_table(pack_paths());
  expect_table(cipher_paths());
  expect_table(sweep_paths());
  EXPECT_EQ(&find_space_path(), &first_available(find_space_paths()));
  EXPECT_EQ(&inline_token_path(), &first_available(inline_token_paths()));
  EXPECT_EQ(&sort_path(), &first_available(sort_paths()));
  EXPECT_EQ(&merge_path(), &first_available(merge_paths()));
  EXPECT_EQ(&pack_path(), &first_available(pack_paths()));
}

#if defined(__x86_64__)
// The extensions beyond a level are the processor's (as the kernel lists
// them, on Linux), and only where avx512 is allowed: under a lower
// PUZZLESUITE_CPU no path that needs them is taken.
TEST(VectorPaths, ExtensionsAreTheProcessorsWhereAvx512IsAllowed) {
  if (!cpu::allows(cpu::Level::avx512)) {
    EXPECT_FALSE(cpu::has_avx512_vbmi());
    EXPECT_FALSE(cpu::has_avx512_gfni());
    return;
  }
#if defined(__linux__)
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line) && line.rfind("flags", 0) != 0) {
  }
  ASSERT_EQ(line.rfind("flags", 0), 0u) << "no flags in /proc/cpuinfo";
  line += ' ';
  EXPECT_EQ(cpu::has_avx512_vbmi(), line.find(" avx512vbmi ") != std::string::npos);
  EXPECT_EQ(cpu::has_avx512_gfni(), line.find(" gfni ") != std::string::npos);
#endif
}
#endif

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(VectorPaths);

}  // namespace
