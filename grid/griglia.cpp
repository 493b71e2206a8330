#include "grid/griglia.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "blocks/hash_table.hpp"
#include "blocks/lookahead.hpp"
#include "runframe/memory.hpp"

namespace {

struct Slot {
  std::int32_t car;
  std::uint32_t copy;  // this slot's copy of its number
};

// Number -> first copy (blocks/hash_table.hpp).
struct FirstCopyEntry {
  std::int32_t car;
  std::uint32_t value;  // kNone: a free entry
  std::int32_t key() const { return car; }
  static FirstCopyEntry of(std::int32_t car, std::uint32_t value) { return {car, value}; }
};
constexpr std::uint32_t kNone = ~std::uint32_t{0};
using FirstCopy = HashTable<FirstCopyEntry, kNone>;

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

class Grid {
 public:
  explicit Grid(std::int64_t first) : first_(first) {}

  void index_grid(BigVector<std::int32_t>& cars) {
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
    for (std::size_t s = 0; s < stored; ++s)
      slot_of_[slots_[s].copy] = static_cast<std::uint32_t>(s);
    slot_of_.resize(stored);
    queue_ = Queue{};
  }

  // One overtake by `car` among the slots first_ .. last-1.
  void aggiornagriglia(std::int32_t car, std::int64_t last) {
    overtake(car, table_.find(car), last);
  }

  // The overtake queue: each overtake is fetched ahead in four steps
  // (table entry, its first copy's slot, the slot ahead, that slot's copy),
  // then applied in order. The table does not change once the grid is
  // indexed, so the first copy found in the first step serves the rest.
  void queue_overtake(std::int32_t car, std::int64_t last) {
    table_.prefetch(car);
    queue_.push({car, 0, false}, [&](const Overtake& queued) { apply(queued, last); });
    if (queue_.pushed() > kStep) hint(queue_.before(kStep), 1);
    if (queue_.pushed() > 2 * kStep) hint(queue_.before(2 * kStep), 2);
    if (queue_.pushed() > 3 * kStep) hint(queue_.before(3 * kStep), 3);
  }

  void apply_queued(std::int64_t last) {
    queue_.drain([&](const Overtake& queued) { apply(queued, last); });
  }

  // The race of `in`: the car count into `cars`, the overtake count into
  // `overtakes`, the starting grid into `cars_read`, then every overtake
  // whose car can be read, queued. The car in first place.
  std::int32_t race(Input& in, std::int32_t& cars, std::int32_t& overtakes,
                    BigVector<std::int32_t>& cars_read) {
    in.read(cars);
    in.read(overtakes);
    std::int32_t car = 0;
    for (std::int32_t i = 0; i < cars && in.read(car); ++i) cars_read.push_back(car);
    index_grid(cars_read);
    const std::int64_t last = first_ + std::int64_t{cars};
    for (std::int32_t i = 0; i < overtakes && in.read(car); ++i) {
      std::int32_t dropped = 0;
      in.read(dropped);
      queue_overtake(car, last);
    }
    apply_queued(last);
    return car_in(static_cast<std::size_t>(first_));
  }

  std::int32_t car_in(std::size_t slot) const {
    return slot < slots_.size() ? slots_[slot].car : 0;
  }

  std::vector<std::int32_t> stored_slots() const {
    std::vector<std::int32_t> out;
    for (const Slot& s : slots_) out.push_back(s.car);
    return out;
  }

 private:
  // A queued overtake; `first_copy` is the table's value for `car` once
  // the first step has found it.
  struct Overtake {
    std::int32_t car;
    std::uint32_t first_copy;
    bool found;
  };
  // Overtakes between two steps of the fetches ahead; the fourth step is
  // the overtake itself.
  static constexpr std::size_t kStep = 8;
  using Queue = Lookahead<Overtake, 4 * kStep>;

  void apply(const Overtake& queued, std::int64_t last) {
    overtake(queued.car, queued.found ? queued.first_copy : table_.find(queued.car), last);
  }

  // The overtake by `car`, whose first copy (the table's value) is
  // `first_copy`.
  void overtake(std::int32_t car, std::uint32_t first_copy, std::int64_t last) {
    std::int64_t p = front(car, first_copy);
    if (p < 0 || p >= last) {
      // Car 0 stands in every unstored slot: the first of them is its
      // front copy when no stored slot has it.
      const std::int64_t stored = static_cast<std::int64_t>(slots_.size());
      if (car != 0 || stored >= last || stored < first_) return;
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
  std::int64_t front(std::int32_t car, std::uint32_t copy) const {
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

  // Asks for what step `step` of a queued overtake reads; the first step
  // notes the car's first copy in it, the slots read on the way are only
  // hints, the overtake reads them again. Inlined, or the compiler takes
  // a function that only prefetches for one without effects and drops
  // the call.
  [[gnu::always_inline]] void hint(Overtake& queued, int step) const {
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

  std::int64_t first_;
  BigVector<Slot> slots_;
  BigVector<std::uint32_t> slot_of_;
  FirstCopy table_;
  Queue queue_;
};

Grid grid0(0);
Grid grid1(1);

}  // namespace

namespace fendaro {

std::int32_t N = 0;
std::int32_t M = 0;
BigVector<std::int32_t> griglia;

void index_grid() {
  grid0.index_grid(griglia);
}

void aggiornagriglia(std::int32_t car) {
  grid0.aggiornagriglia(car, N);
}

void queue_overtake(std::int32_t car) {
  grid0.queue_overtake(car, N);
}

void apply_queued() {
  grid0.apply_queued(N);
}

std::int32_t leader() {
  return grid0.car_in(0);
}

std::int32_t race(Input& in) {
  return grid0.race(in, N, M, griglia);
}

std::vector<std::int32_t> stored_slots() {
  return grid0.stored_slots();
}

}  // namespace fendaro

namespace fendaro2 {

std::int32_t n = 0;
std::int32_t m = 0;
BigVector<std::int32_t> griglia(1, 0);

void index_grid() {
  grid1.index_grid(griglia);
}

void aggiornagriglia(std::int32_t car) {
  grid1.aggiornagriglia(car, std::int64_t{n} + 1);
}

void queue_overtake(std::int32_t car) {
  grid1.queue_overtake(car, std::int64_t{n} + 1);
}

void apply_queued() {
  grid1.apply_queued(std::int64_t{n} + 1);
}

std::int32_t leader() {
  return grid1.car_in(1);
}

std::int32_t race(Input& in) {
  return grid1.race(in, n, m, griglia);
}

std::vector<std::int32_t> stored_slots() {
  return grid1.stored_slots();
}

}  // namespace fendaro2
