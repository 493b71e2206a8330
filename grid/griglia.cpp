#include "grid/griglia.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "runframe/memory.hpp"

namespace {

struct Slot {
  std::int32_t car;
  std::uint32_t copy;  // this slot's copy of its number
};

// Number -> first copy, open addressing with linear probing, the home
// slot from the high bits of a multiplicative hash; grows at 3/4 load.
class FirstCopy {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // Empty, with room for `expected` numbers before it grows.
  void clear(std::size_t expected) {
    std::size_t size = 16;
    shift_ = 60;
    while (4 * expected > 3 * size) {
      size *= 2;
      --shift_;
    }
    entries_.assign(size, Entry{0, kNone});
    used_ = 0;
  }
  // The value of `car`, added as `value` when new.
  std::uint32_t& find_or_add(std::int32_t car, std::uint32_t value) {
    if (4 * (used_ + 1) > 3 * entries_.size()) grow();
    Entry& e = entries_[probe(car)];
    if (e.value == kNone) {
      e = Entry{car, value};
      ++used_;
    }
    return e.value;
  }
  std::uint32_t find(std::int32_t car) const { return entries_[probe(car)].value; }
  void prefetch(std::int32_t car) const { __builtin_prefetch(&entries_[home(car)]); }
  template <typename F>
  void each_value(F f) {
    for (Entry& e : entries_) {
      if (e.value != kNone) f(e.value);
    }
  }

 private:
  struct Entry {
    std::int32_t car;
    std::uint32_t value;
  };
  std::size_t home(std::int32_t car) const {
    return static_cast<std::size_t>(
        (std::uint64_t{static_cast<std::uint32_t>(car)} * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t probe(std::int32_t car) const {
    std::size_t i = home(car);
    while (entries_[i].value != kNone && entries_[i].car != car)
      i = (i + 1) & (entries_.size() - 1);
    return i;
  }
  void grow() {
    BigVector<Entry> before(2 * entries_.size(), Entry{0, kNone});
    std::swap(before, entries_);
    --shift_;
    for (const Entry& e : before) {
      if (e.value != kNone) entries_[probe(e.car)] = e;
    }
  }

  BigVector<Entry> entries_ = BigVector<Entry>(16, Entry{0, kNone});
  int shift_ = 60;  // 64 - log2(entries_.size())
  std::size_t used_ = 0;
};

// How many distinct numbers the table should make room for at once: all
// the slots when the first few thousand are mostly distinct (no regrowth
// on the way), else few (it grows as needed).
std::size_t expected_numbers(const BigVector<std::int32_t>& cars) {
  std::vector<std::int32_t> sample(
      cars.begin(),
      cars.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(cars.size(), 4096)));
  std::sort(sample.begin(), sample.end());
  const auto distinct =
      static_cast<std::size_t>(std::unique(sample.begin(), sample.end()) - sample.begin());
  return 2 * distinct > sample.size() ? cars.size() + 1 : distinct + 1;
}

class Grid {
 public:
  explicit Grid(std::int64_t first) : first_(first) {}

  void index_grid(BigVector<std::int32_t>& cars) {
    const std::size_t stored = cars.size();
    slots_.assign(stored, Slot{0, 0});
    // Number the distinct cars, car 0 among them whatever the grid holds.
    table_.clear(expected_numbers(cars));
    BigVector<std::uint32_t> start;
    const std::uint32_t zero = table_.find_or_add(0, 0);
    start.push_back(0);
    constexpr std::size_t kAhead = 16;
    for (std::size_t s = 0; s < stored; ++s) {
      if (s + kAhead < stored) table_.prefetch(cars[s + kAhead]);
      const std::uint32_t id =
          table_.find_or_add(cars[s], static_cast<std::uint32_t>(start.size()));
      if (id == start.size()) start.push_back(0);
      ++start[id];
      slots_[s] = Slot{cars[s], id};
    }
    // Each number's copies are consecutive, car 0's last.
    std::uint32_t next = 0;
    for (std::uint32_t id = 0; id < start.size(); ++id) {
      if (id == zero) continue;
      next += std::exchange(start[id], next);
    }
    start[zero] = next;
    table_.each_value([&](std::uint32_t& id) { id = start[id]; });
    slot_of_.assign(stored, 0);
    for (std::size_t s = 0; s < stored; ++s) {
      const std::uint32_t copy = start[slots_[s].copy]++;
      slots_[s].copy = copy;
      slot_of_[copy] = static_cast<std::uint32_t>(s);
    }
    BigVector<std::int32_t>().swap(cars);
    queued_ = 0;
  }

  // One overtake by `car` among the slots first_ .. last-1.
  void aggiornagriglia(std::int32_t car, std::int64_t last) {
    std::int64_t p = front(car);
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

  // The overtake queue: each overtake is fetched ahead in four steps
  // (table entry, its first copy's slot, the slot ahead, that slot's copy),
  // then applied in order.
  void queue_overtake(std::int32_t car, std::int64_t last) {
    const std::size_t t = queued_++;
    ring_[t % kRing] = car;
    table_.prefetch(car);
    if (t >= kStep) hint(ring_[(t - kStep) % kRing], 1);
    if (t >= 2 * kStep) hint(ring_[(t - 2 * kStep) % kRing], 2);
    if (t >= 3 * kStep) hint(ring_[(t - 3 * kStep) % kRing], 3);
    if (t + 1 >= kRing) aggiornagriglia(ring_[(t + 1) % kRing], last);
  }

  void apply_queued(std::int64_t last) {
    const std::size_t applied = queued_ + 1 >= kRing ? queued_ + 1 - kRing : 0;
    for (std::size_t t = applied; t < queued_; ++t) aggiornagriglia(ring_[t % kRing], last);
    queued_ = 0;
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
  static constexpr std::size_t kStep = 8;
  static constexpr std::size_t kRing = 4 * kStep;

  // The lowest searched slot that holds `car`, or -1.
  std::int64_t front(std::int32_t car) const {
    std::uint32_t copy = table_.find(car);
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

  // Asks for what step `step` of an overtake by `car` reads; values read
  // on the way are only hints, the overtake reads them again. Inlined, or
  // the compiler takes a function that only prefetches for one without
  // effects and drops the call.
  [[gnu::always_inline]] void hint(std::int32_t car, int step) const {
    const std::uint32_t copy = table_.find(car);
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
  std::array<std::int32_t, kRing> ring_{};
  std::size_t queued_ = 0;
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

void aggiornagriglia(std::int32_t macchina) {
  grid0.aggiornagriglia(macchina, N);
}

void queue_overtake(std::int32_t macchina) {
  grid0.queue_overtake(macchina, N);
}

void apply_queued() {
  grid0.apply_queued(N);
}

std::int32_t leader() {
  return grid0.car_in(0);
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

void aggiornagriglia(std::int32_t macchina) {
  grid1.aggiornagriglia(macchina, std::int64_t{n} + 1);
}

void queue_overtake(std::int32_t macchina) {
  grid1.queue_overtake(macchina, std::int64_t{n} + 1);
}

void apply_queued() {
  grid1.apply_queued(std::int64_t{n} + 1);
}

std::int32_t leader() {
  return grid1.car_in(1);
}

std::vector<std::int32_t> stored_slots() {
  return grid1.stored_slots();
}

}  // namespace fendaro2
