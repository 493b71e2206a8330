// DistinctEstimate: about how many distinct 64-bit keys were added, in
// 4 KiB (HyperLogLog: each key's mixed bits pick one of 4096 registers,
// which keeps the longest run of leading zeros seen among the rest; the
// harmonic mean of the registers gives the count, and linear counting of
// the empty registers below 10240). It sizes tables before they are
// filled, so it never decides a result: an estimate off the mark costs a
// table regrowth, nothing more.
// Cost: O(1) an addition; the estimate O(4096); typical error 1.6%.
// Checked by tests/blocks_test.cpp against exact counts from 0 to 10^6
// distinct keys, with repeats.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

class DistinctEstimate {
 public:
  void add(std::uint64_t key) {
    // splitmix64's finaliser: every key bit reaches every bit.
    std::uint64_t h = key + 0x9E3779B97F4A7C15u;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    h ^= h >> 31;
    const std::size_t index = static_cast<std::size_t>(h >> (64 - kBits));
    // The rest of the bits, with a stop bit so that the run ends.
    const std::uint64_t rest = h << kBits | std::uint64_t{1} << (kBits - 1);
    const auto rank = static_cast<std::uint8_t>(std::countl_zero(rest) + 1);
    if (rank > registers_[index]) registers_[index] = rank;
  }

  std::size_t estimate() const {
    double sum = 0;
    std::size_t empty = 0;
    for (const std::uint8_t r : registers_) {
      sum += std::ldexp(1.0, -r);
      empty += r == 0;
    }
    constexpr double m = kRegisters;
    const double raw = 0.7213 / (1 + 1.079 / m) * m * m / sum;
    if (raw <= 2.5 * m && empty > 0) {
      return static_cast<std::size_t>(m * std::log(m / static_cast<double>(empty)) + 0.5);
    }
    return static_cast<std::size_t>(raw + 0.5);
  }

 private:
  static constexpr int kBits = 12;
  static constexpr std::size_t kRegisters = std::size_t{1} << kBits;
  std::array<std::uint8_t, kRegisters> registers_{};
};
