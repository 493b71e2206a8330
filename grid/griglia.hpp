// The starting grid of fendaro and fendaro2, and one overtake on it.
//
// griglia holds one car number a slot, first place in the lowest slot
// that holds cars (fendaro: slot 0, fendaro2: slot 1). An overtake by a car
// finds the car's lowest slot p among the searched slots and exchanges
// slots p and p-1, so a repeated number moves only its front copy.
//   fendaro:  searches slots 0 .. N-1; a car that is missing or already in
//             slot 0 changes nothing.
//   fendaro2: searches slots 1 .. n; a missing car changes nothing; the car
//             in slot 1 is exchanged with slot 0, which is never searched.
// Slots the file gave no car hold 0. They are not stored: the table holds
// the cars read, and grows by one slot when an overtake by car 0 reaches
// the first unstored slot, so its size follows the input, whatever the
// counts say.
//
// How: two copies of one number never pass each other (an exchange of
// equal numbers changes nothing), so the copies of a number keep their
// order for the whole run. index_grid() numbers every copy once, the copies
// of one number consecutively in slot order (those of car 0 last, so that
// a slot stored later is numbered after them), and keeps, in flat arrays,
// the copy in each slot, the slot of each copy and, in an open-addressing
// table, each number's first copy. The front copy of a car is then its
// first copy (fendaro2: the next one when the first is in slot 0), and an
// overtake is a few array reads and writes. race() queues overtakes with
// aggiornagriglia(): each waits a few steps while the arrays it will touch
// are fetched, then applies in order; apply_queued() applies the rest.
//
// Cost: O(1) an overtake; memory about 16 bytes a stored slot and 8 a
// distinct number.
// Checked by tests/grid_test.cpp (tables of grids and cars; random grids
// against the front-to-back search, directly and through the queue; end
// to end) and by fuzz/grid_fuzz.cpp against the front-to-back search.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/hash_table.hpp"
#include "blocks/lookahead.hpp"
#include "runframe/input.hpp"
#include "runframe/memory.hpp"

class Grid {
 public:
  // The grid of fendaro (first place in slot 0: `first_slot` 0) or of
  // fendaro2 (slot 1).
  explicit Grid(std::int64_t first_slot) : first_(first_slot) {}

  // The whole run on `in`: the car count, the overtake count, the grid,
  // then the overtakes (an overtake whose car cannot be read ends them),
  // queued; the car in first place.
  std::int32_t race(Input& in);

  // The starting grid: griglia holds the cars read from slot 0 on
  // (fendaro2's slot 0 first), `cars` is the car count, so the searched
  // slots end before first_slot + cars. griglia is moved into the index
  // (it is then empty).
  void index_grid(BigVector<std::int32_t>& griglia, std::int32_t cars);
  // One overtake, queued: it applies a few overtakes later, in order, or
  // at apply_queued().
  void aggiornagriglia(std::int32_t car);
  void apply_queued();
  std::int32_t leader() const { return car_in(static_cast<std::size_t>(first_)); }
  // A seam for tests: the stored slots now (after apply_queued()); the
  // programs read only the leader.
  std::vector<std::int32_t> stored_slots() const;

 private:
  struct Slot {
    std::int32_t car;
    std::uint32_t copy;  // this slot's copy of its number
  };
  // Number -> first copy (blocks/hash_table.hpp).
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct FirstCopyEntry {
    std::int32_t car;
    std::uint32_t value;  // kNone: a free entry
    std::int32_t key() const { return car; }
    static FirstCopyEntry of(std::int32_t car, std::uint32_t value) { return {car, value}; }
  };
  using FirstCopy = HashTable<FirstCopyEntry, kNone>;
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

  std::int32_t car_in(std::size_t slot) const {
    return slot < slots_.size() ? slots_[slot].car : 0;
  }
  void apply(const Overtake& queued);
  void overtake(std::int32_t car, std::uint32_t first_copy);
  std::int64_t front(std::int32_t car, std::uint32_t copy) const;
  void hint(Overtake& queued, int step) const;

  std::int64_t first_;
  std::int64_t last_ = 0;  // the searched slots end before it
  BigVector<Slot> slots_;
  BigVector<std::uint32_t> slot_of_;
  FirstCopy table_;
  Queue queue_;
};
