// Vector paths: how a kernel that has several (the reader's token end,
// the decoders' key sort, the cipher, the map sweep) lists them and
// chooses one.
//
// A kernel keeps one constexpr table of its paths, widest first and the
// portable one last: each a name (the instruction set and the lane type,
// as "avx2_u8x32"), the level it needs (runframe/cpu.hpp), an optional
// further check, and its function. The kernel takes the first available
// path once, the first time it runs (chosen_path(), which checks at
// compile time that the table ends in its portable row); tests, fuzz
// harnesses and benchmarks walk the same table. Adding a path is one row
// in its kernel's table (and the function). The map sweep, whose paths
// each take a map or leave it to the next, walks its table in order.
// A program names its kernels to run() (runframe/run.hpp), which shows
// each one's choice in --version.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "runframe/cpu.hpp"

template <class Fn>
struct VectorPath {
  std::string_view name;
  cpu::Level level;
  Fn fn;
  bool (*also_needs)() = nullptr;  // a check beyond the level, or none
};

template <class Fn>
bool available(const VectorPath<Fn>& path) {
  return cpu::allows(path.level) && (path.also_needs == nullptr || path.also_needs());
}

// The first available path of `paths` (whose last is portable, always
// available).
template <class Fn>
const VectorPath<Fn>& first_available(std::span<const VectorPath<Fn>> paths) {
  for (const VectorPath<Fn>& path : paths) {
    if (available(path)) return path;
  }
  return paths.back();
}

// Whether a table ends in a row that is always available: the portable
// level and no further check.
template <class Fn, std::size_t N>
constexpr bool ends_in_portable(const VectorPath<Fn> (&paths)[N]) {
  return paths[N - 1].level == cpu::Level::portable && paths[N - 1].also_needs == nullptr;
}

// The path a kernel takes under the current level: the first available
// row of its table `kPaths`, chosen once.
template <const auto& kPaths>
const auto& chosen_path() {
  static_assert(ends_in_portable(kPaths), "a table of paths ends in its portable row");
  using Path = std::remove_cvref_t<decltype(kPaths[0])>;
  static const Path& chosen = first_available(std::span<const Path>(kPaths));
  return chosen;
}

// A kernel as --version shows it: its name and the paths it takes under
// the current level.
struct Kernel {
  std::string_view name;
  std::string_view (*taken)();
};
