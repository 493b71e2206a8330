#include "grid/griglia.hpp"

#include <algorithm>
#include <utility>

namespace {

// The lowest slot in [first, last) that holds `macchina`, counting the
// unstored slots from griglia.size() on as 0; `last` when there is none.
// An unstored slot that is found is stored first.
std::int64_t find_car(std::vector<std::int32_t>& griglia, std::int64_t first, std::int64_t last,
                      std::int32_t macchina) {
  const std::int64_t stored = static_cast<std::int64_t>(griglia.size());
  const auto begin = griglia.begin() + std::min(first, stored);
  const auto end = griglia.begin() + std::clamp(last, first, stored);
  const auto it = std::find(begin, end, macchina);
  if (it != end) return it - griglia.begin();
  if (macchina == 0 && stored < last && stored >= first) {
    griglia.push_back(0);
    return stored;
  }
  return last;
}

}  // namespace

namespace fendaro {

std::int32_t N = 0;
std::int32_t M = 0;
std::vector<std::int32_t> griglia;

void aggiornagriglia(std::int32_t macchina) {
  const std::int64_t p = find_car(griglia, 0, N, macchina);
  if (p >= 1 && p < N)
    std::swap(griglia[static_cast<std::size_t>(p)], griglia[static_cast<std::size_t>(p - 1)]);
}

std::int32_t primo() {
  return griglia.empty() ? 0 : griglia[0];
}

}  // namespace fendaro

namespace fendaro2 {

std::int32_t n = 0;
std::int32_t m = 0;
std::vector<std::int32_t> griglia(1, 0);

void aggiornagriglia(std::int32_t macchina) {
  const std::int64_t i = find_car(griglia, 1, std::int64_t{n} + 1, macchina);
  if (i <= n)
    std::swap(griglia[static_cast<std::size_t>(i)], griglia[static_cast<std::size_t>(i - 1)]);
}

std::int32_t primo() {
  return griglia.size() > 1 ? griglia[1] : 0;
}

}  // namespace fendaro2
