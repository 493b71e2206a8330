// kelvaris: the sweep of the square map of "input.txt"; writes the value
// left in the bottom-right cell to "output.txt" (nothing when the count is
// missing or below 1).
#include "mapsweep/sweep.hpp"
#include "runframe/run.hpp"

namespace {
constexpr std::string_view kAbout =
    "Finds the length of a path across the square map in input.txt in the\n"
    "current folder, from the top-left to the bottom-right corner, by one\n"
    "top-to-bottom, left-to-right pass with steps to the eight neighbours.\n"
    "'*' is an open cell; the top-left cell is the start whatever it holds;\n"
    "0 means a blocked bottom-right cell, 200000 an unreached one.\n"
    "\n"
    "Reads   input.txt: N, then N rows of N cells.\n"
    "Writes  the path length to output.txt (created or emptied); nothing to\n"
    "        the console. It does not pause.\n";

void sweep(Input& in, Output& result, Output&) {
  if (const auto corner = sweep_map(in)) result.put_int(*corner);
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, sweep, &kMapSweep}, argc, argv);
}
