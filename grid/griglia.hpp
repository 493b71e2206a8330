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
// overtake is a few array reads and writes. The driver queues overtakes
// with queue_overtake(): each waits a few steps while the arrays it will touch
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

#include "runframe/input.hpp"
#include "runframe/memory.hpp"

namespace fendaro {
extern std::int32_t N;                   // car count
extern std::int32_t M;                   // overtake count
extern BigVector<std::int32_t> griglia;  // the cars read, slot 0 first
void index_grid();  // moves the cars of griglia into the index (griglia is then empty)
void aggiornagriglia(std::int32_t car);    // one overtake at once (tests; the program queues)
void queue_overtake(std::int32_t car);     // aggiornagriglia, queued
void apply_queued();                       // applies what is queued
std::int32_t leader();                     // the car in first place
std::vector<std::int32_t> stored_slots();  // the stored slots now (tests check the grid)
// The whole run on `in`: N, M, the grid, then M overtakes (an overtake
// whose car cannot be read ends them), queued; the car in first place.
std::int32_t race(Input& in);
}  // namespace fendaro

namespace fendaro2 {
extern std::int32_t n;                   // car count
extern std::int32_t m;                   // overtake count
extern BigVector<std::int32_t> griglia;  // slot 0, then the cars read
void index_grid();
void aggiornagriglia(std::int32_t car);
void queue_overtake(std::int32_t car);
void apply_queued();
std::int32_t leader();
std::vector<std::int32_t> stored_slots();
std::int32_t race(Input& in);  // as fendaro's, with n and m
}  // namespace fendaro2
