#include "grid/griglia.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "runframe/memory.hpp"

namespace {

// How many distinct numbers the table should make room for at once: all
// the slots when the first few thousand are mostly distinct (no regrowth
// on the way, the table 3/4 full at most), else twice the few seen (a
// small table, kept at most 3/8 full until it grows).
std::size_t expected_numbers(const BigVector<std::int32_t>& cars) {
  std::vector<std::int32_t> sample(
      cars.begin(),
      cars.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(cars.size(), 4096)));
  std::sort(sample.begin(), sample.end());
  const auto distinct =
      static_cast<std::size_t>(std::unique(sample.begin(), sample.end()) - sample.begin());
  return 2 * distinct > sample.size() ? cars.size() + 1 : 2 * distinct + 1;
}

}  // namespace

void Grid::index_grid(BigVector<std::int32_t>& cars, std::int32_t count) {
  last_ = first_ + std::int64_t{count};
  const std::size_t stored = cars.size();
  table_.reserve(expected_numbers(cars));
  slots_.assign(stored, Slot{0, 0});
  for (std::size_t s = 0; s < stored; ++s) slots_[s].car = cars[s];
  BigVector<std::int32_t>().swap(cars);
  // Number the distinct cars, car 0 among them whatever the grid holds
  // (number 0), each slot's number in its copy for now. slot_of_ holds,
  // until the copies are numbered, each number's count of copies, then
  // its first copy.
  slot_of_.assign(stored + 1, 0);
  const std::uint32_t zero = table_.find_or_add(0, 0);
  std::uint32_t numbers = 1;
  constexpr std::size_t kAhead = 16;
  for (std::size_t s = 0; s < stored; ++s) {
    if (s + kAhead < stored) table_.prefetch(slots_[s + kAhead].car);
    const std::uint32_t id = table_.find_or_add(slots_[s].car, numbers);
    if (id == numbers) ++numbers;
    ++slot_of_[id];
    slots_[s].copy = id;
  }
  // Each number's copies are consecutive, car 0's last.
  std::uint32_t next = 0;
  for (std::uint32_t id = 0; id < numbers; ++id) {
    if (id != zero) next += std::exchange(slot_of_[id], next);
  }
  slot_of_[zero] = next;
  table_.each([&](std::int32_t, std::uint32_t& id) { id = slot_of_[id]; });
  for (Slot& slot : slots_) slot.copy = slot_of_[slot.copy]++;
  // The counts are done with: now the slot of each copy.
  for (std::size_t s = 0; s < stored; ++s) slot_of_[slots_[s].copy] = static_cast<std::uint32_t>(s);
  slot_of_.resize(stored);
  queue_ = Queue{};
}

// Asks for what step `step` of a queued overtake reads; the first step
// notes the car's first copy in it, the slots read on the way are only
// hints, the overtake reads them again. Inlined, or the compiler takes
// a function that only prefetches for one without effects and drops
// the call.
[[gnu::always_inline]] inline void Grid::hint(Overtake& queued, int step) const {
  if (step == 1) {
    queued.first_copy = table_.find(queued.car);
    queued.found = true;
  }
  const std::uint32_t copy = queued.first_copy;
  if (copy >= slot_of_.size()) return;
  if (step == 1) {
    __builtin_prefetch(&slot_of_[copy]);
    return;
  }
  const std::uint32_t p = slot_of_[copy];
  if (p == 0 || p >= slots_.size()) return;
  if (step == 2) {
    __builtin_prefetch(&slots_[p - 1]);
    return;
  }
  const std::uint32_t ahead = slots_[p - 1].copy;
  if (ahead < slot_of_.size()) __builtin_prefetch(&slot_of_[ahead], 1);
}

// The overtake queue: each overtake is fetched ahead in four steps
// (table entry, its first copy's slot, the slot ahead, that slot's copy),
// then applied in order. The table does not change once the grid is
// indexed, so the first copy found in the first step serves the rest.
void Grid::aggiornagriglia(std::int32_t car) {
  table_.prefetch(car);
  queue_.push({car, 0, false}, [&](const Overtake& queued) { apply(queued); });
  if (queue_.pushed() > kStep) hint(queue_.before(kStep), 1);
  if (queue_.pushed() > 2 * kStep) hint(queue_.before(2 * kStep), 2);
  if (queue_.pushed() > 3 * kStep) hint(queue_.before(3 * kStep), 3);
}

void Grid::apply_queued() {
  queue_.drain([&](const Overtake& queued) { apply(queued); });
}

std::int32_t Grid::race(Input& in) {
  std::int32_t cars = 0;
  std::int32_t overtakes = 0;
  in.read(cars);
  in.read(overtakes);
  BigVector<std::int32_t> griglia(static_cast<std::size_t>(first_), 0);
  std::int32_t car = 0;
  for (std::int32_t i = 0; i < cars && in.read(car); ++i) griglia.push_back(car);
  index_grid(griglia, cars);
  for (std::int32_t i = 0; i < overtakes && in.read(car); ++i) {
    std::int32_t dropped = 0;
    in.read(dropped);
    aggiornagriglia(car);
  }
  apply_queued();
  return leader();
}

std::vector<std::int32_t> Grid::stored_slots() const {
  std::vector<std::int32_t> out;
  for (const Slot& s : slots_) out.push_back(s.car);
  return out;
}

void Grid::apply(const Overtake& queued) {
  overtake(queued.car, queued.found ? queued.first_copy : table_.find(queued.car));
}

// The overtake by `car`, whose first copy (the table's value) is
// `first_copy`.
void Grid::overtake(std::int32_t car, std::uint32_t first_copy) {
  std::int64_t p = front(car, first_copy);
  if (p < 0 || p >= last_) {
    // Car 0 stands in every unstored slot: the first of them is its
    // front copy when no stored slot has it.
    const std::int64_t stored = static_cast<std::int64_t>(slots_.size());
    if (car != 0 || stored >= last_ || stored < first_) return;
    const std::uint32_t copy = static_cast<std::uint32_t>(slot_of_.size());
    slots_.push_back(Slot{0, copy});
    slot_of_.push_back(static_cast<std::uint32_t>(stored));
    p = stored;
  }
  if (p == 0 || slots_[static_cast<std::size_t>(p - 1)].car == car) return;
  Slot& back = slots_[static_cast<std::size_t>(p)];
  Slot& ahead = slots_[static_cast<std::size_t>(p - 1)];
  slot_of_[back.copy] = static_cast<std::uint32_t>(p - 1);
  slot_of_[ahead.copy] = static_cast<std::uint32_t>(p);
  std::swap(back, ahead);
}

// The lowest searched slot that holds `car`, whose first copy is
// `copy`, or -1.
std::int64_t Grid::front(std::int32_t car, std::uint32_t copy) const {
  if (copy >= slot_of_.size()) return -1;
  std::int64_t p = slot_of_[copy];
  if (p < first_) {
    // fendaro2: the first copy is in slot 0; the next one, if any.
    ++copy;
    if (copy >= slot_of_.size()) return -1;
    p = slot_of_[copy];
    if (slots_[static_cast<std::size_t>(p)].car != car) return -1;
  }
  return p;
}
