// The whole programs written out, for the stress test: from the bytes of
// an input file to the exact result, with the literal rules of
// tests/literal_*.hpp and a standard stream for the reading. Each reference
// answers only inputs small enough for its literal rule (a full grid, a
// full map table, every word against every word); nullopt otherwise.
//
// The reading rules are tests/literal_reading.hpp's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/literal_anagram.hpp"
#include "tests/literal_chain.hpp"
#include "tests/literal_cipher.hpp"
#include "tests/literal_decode.hpp"
#include "tests/literal_grid.hpp"
#include "tests/literal_reading.hpp"
#include "tests/literal_sweep.hpp"

namespace literal {

// The declared sizes a literal rule holds in full.
inline constexpr std::int32_t kMaxSize = 4000;

// velmora, velmora2, velmora3: the message (output.txt; the console adds
// the program's own ending).
inline std::optional<std::string> decoders(const std::string& input, const PairTest& test) {
  Reader in(input);
  std::int32_t count = 0;
  in.read(count);
  std::vector<std::string> words;
  std::string word;
  for (std::int32_t i = 0; i < count && in.read(word); ++i) words.push_back(word);
  std::size_t longest = 0;
  for (const std::string& w : words) longest = std::max(longest, w.size());
  if (words.size() > 300 || longest > 32) return std::nullopt;
  // The words the count announces and the file lacks are empty words.
  // Past longest + 1 of them, more change nothing: every count they add to
  // already points past the end of every word.
  const std::int64_t missing = std::min<std::int64_t>(
      static_cast<std::int64_t>(count) - static_cast<std::int64_t>(words.size()),
      static_cast<std::int64_t>(longest) + 1);
  if (missing > 0) words.resize(words.size() + static_cast<std::size_t>(missing));
  return literal_decode(words, test);
}

// drostane: output.txt.
inline std::optional<std::string> drostane(const std::string& input) {
  return literal_drostane(without_mark(input));
}

// kelvaris: output.txt ("" when there is no number).
inline std::optional<std::string> kelvaris(const std::string& input) {
  std::istringstream probe(without_mark(input));
  if (std::int32_t n = 0; probe >> n && n > kMaxSize) return std::nullopt;
  std::istringstream in(without_mark(input));
  const std::optional<std::int32_t> corner = literal_sweep(in);
  return corner ? std::to_string(*corner) : "";
}

// quorvel2: the console.
inline std::optional<std::string> quorvel2(const std::string& input) {
  Reader in(input);
  std::int32_t k = 0;
  std::int32_t n = 0;
  in.read(k);
  in.read(n);
  std::vector<std::int32_t> inizio(1, 0);
  std::vector<std::int32_t> fine(1, 0);
  bool failed = false;
  int after_failure = 0;
  for (std::int64_t i = 1; i <= n; ++i) {
    std::int32_t start = 0;
    std::int32_t end = 0;
    failed = !in.read(start) || failed;
    failed = !in.read(end) || failed;
    // Once reading has failed every pair is 0 to 0; two of them stand for
    // them all, as a later copy of a shift is never the first to match.
    if (failed && ++after_failure > 2) break;
    inizio.push_back(start);
    fine.push_back(end);
  }
  return std::to_string(literal_chain(k, inizio, fine));
}

// fendaro (first slot 0, output.txt) and fendaro2 (first searched slot 1,
// slot 0 the car that left first place; the console).
inline std::optional<std::string> grid(const std::string& input, std::size_t first) {
  Reader in(input);
  std::int32_t cars = 0;
  std::int32_t overtakes = 0;
  in.read(cars);
  in.read(overtakes);
  if (cars > kMaxSize) return std::nullopt;
  std::vector<std::int32_t> full(first, 0);
  std::int32_t car = 0;
  for (std::int32_t i = 0; i < cars && in.read(car); ++i) full.push_back(car);
  full.resize(first + static_cast<std::size_t>(std::max(cars, 0)), 0);  // cars the file lacks
  for (std::int32_t i = 0; i < overtakes && in.read(car); ++i) {
    std::int32_t dropped = 0;
    in.read(dropped);
    literal_overtake(full, first, car);
  }
  return std::to_string(full.size() > first ? full[first] : 0);
}

// The result of the program `name` for `input`: output.txt's bytes, or
// the console's for the programs that leave output.txt empty (before any
// pause prompt); nullopt when the input is too big for the literal rules.
inline std::optional<std::string> result(const std::string& name, const std::string& input) {
  if (name == "velmora") return decoders(input, velmora::seanagramma);
  if (name == "velmora3") return decoders(input, velmora3::seanagramma);
  if (name == "velmora2") return decoders(input, velmora2::seanagramma3);
  if (name == "drostane") return drostane(input);
  if (name == "kelvaris") return kelvaris(input);
  if (name == "quorvel2") return quorvel2(input);
  if (name == "fendaro") return grid(input, 0);
  if (name == "fendaro2") return grid(input, 1);
  return std::nullopt;
}

}  // namespace literal
