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
// posti keeps, for every car number, the ordered set of stored slots that
// hold it, so the front-most copy is found without scanning the grid;
// indicizza() builds it from griglia once the grid is read.
//
// Cost: O(log slots) an overtake; memory O(cars read + overtakes).
// Checked by tests/grid_test.cpp (tables of grids and cars; random grids
// against the front-to-back search; end to end).
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

using Posti = std::unordered_map<std::int32_t, std::set<std::int64_t>>;

namespace fendaro {
extern std::int32_t N;                     // car count
extern std::int32_t M;                     // overtake count
extern std::vector<std::int32_t> griglia;  // slots 0 .. ; first place is slot 0
extern Posti posti;
void indicizza();
void aggiornagriglia(std::int32_t macchina);
std::int32_t primo();  // the car in first place
}  // namespace fendaro

namespace fendaro2 {
extern std::int32_t n;                     // car count
extern std::int32_t m;                     // overtake count
extern std::vector<std::int32_t> griglia;  // slot 0, then slots 1 .. ; first place is slot 1
extern Posti posti;
void indicizza();
void aggiornagriglia(std::int32_t macchina);
std::int32_t primo();
}  // namespace fendaro2
