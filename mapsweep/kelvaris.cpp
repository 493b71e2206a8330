// kelvaris: the sweep of the square map of "input.txt"; writes the value
// left in the bottom-right cell to "output.txt" (nothing when the count is
// missing or below 1, or when the map cannot be held in memory).
#include <new>

#include "mapsweep/sweep.hpp"
#include "runframe/input.hpp"
#include "runframe/output.hpp"

int main() {
  Input in("input.txt");
  Output out = Output::result_file();
  try {
    if (const auto result = sweep_map(in)) out.put_int(*result);
  } catch (const std::bad_alloc&) {
    // Too large to hold: no number rather than a wrong one.
  }
  out.close();
  in.close();
  return 0;
}
