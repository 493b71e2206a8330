#include "grid/griglia.hpp"

#include <algorithm>
#include <utility>

namespace {

void index_grid(const std::vector<std::int32_t>& griglia, Posti& posti) {
  posti.clear();
  for (std::size_t s = 0; s < griglia.size(); ++s) {
    posti[griglia[s]].insert(static_cast<std::int64_t>(s));
  }
}

// The lowest slot in [first, last) that holds `macchina`, counting the
// unstored slots from griglia.size() on as 0; `last` when there is none.
// An unstored slot that is found is stored first.
std::int64_t find_car(std::vector<std::int32_t>& griglia, Posti& posti, std::int64_t first,
                      std::int64_t last, std::int32_t macchina) {
  const std::int64_t stored = static_cast<std::int64_t>(griglia.size());
  const auto car = posti.find(macchina);
  if (car != posti.end()) {
    const auto slot = car->second.lower_bound(first);
    if (slot != car->second.end() && *slot < std::min(last, stored)) return *slot;
  }
  if (macchina == 0 && stored < last && stored >= first) {
    griglia.push_back(0);
    posti[0].insert(stored);
    return stored;
  }
  return last;
}

// Exchanges slots p and p - 1, in the grid and in the index.
void exchange(std::vector<std::int32_t>& griglia, Posti& posti, std::int64_t p) {
  const auto back = static_cast<std::size_t>(p);
  const auto front = back - 1;
  const std::int32_t overtaking = griglia[back];
  const std::int32_t overtaken = griglia[front];
  if (overtaking == overtaken) return;
  std::set<std::int64_t>& a = posti[overtaking];
  a.erase(p);
  a.insert(p - 1);
  std::set<std::int64_t>& b = posti[overtaken];
  b.erase(p - 1);
  b.insert(p);
  std::swap(griglia[back], griglia[front]);
}

}  // namespace

namespace fendaro {

std::int32_t N = 0;
std::int32_t M = 0;
std::vector<std::int32_t> griglia;
Posti posti;

void indicizza() {
  index_grid(griglia, posti);
}

void aggiornagriglia(std::int32_t macchina) {
  const std::int64_t p = find_car(griglia, posti, 0, N, macchina);
  if (p >= 1 && p < N) exchange(griglia, posti, p);
}

std::int32_t primo() {
  return griglia.empty() ? 0 : griglia[0];
}

}  // namespace fendaro

namespace fendaro2 {

std::int32_t n = 0;
std::int32_t m = 0;
std::vector<std::int32_t> griglia(1, 0);
Posti posti;

void indicizza() {
  index_grid(griglia, posti);
}

void aggiornagriglia(std::int32_t macchina) {
  const std::int64_t i = find_car(griglia, posti, 1, std::int64_t{n} + 1, macchina);
  if (i <= n) exchange(griglia, posti, i);
}

std::int32_t primo() {
  return griglia.size() > 1 ? griglia[1] : 0;
}

}  // namespace fendaro2
