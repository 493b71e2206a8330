// kelvaris: the sweep of the square map of "input.txt"; writes the value
// left in the bottom-right cell to "output.txt" (nothing when the count is
// missing or below 1, or when the map cannot be held in memory).
#include <new>

#include "mapsweep/sweep.hpp"
#include "runframe/about.hpp"
#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/report.hpp"

namespace {
constexpr std::string_view kAbout =
    "Finds the length of a path across the square map in input.txt in the\n"
    "current folder, from the top-left to the bottom-right corner, by one\n"
    "top-to-bottom, left-to-right pass with steps to the eight neighbours.\n"
    "'*' is an open cell; 0 means a blocked corner, 200000 an unreached one.\n"
    "\n"
    "Reads   input.txt: N, then N rows of N cells.\n"
    "Writes  the path length to output.txt (created or emptied); nothing to\n"
    "        the console. It does not pause.\n";
}  // namespace

int main(int argc, char** argv) {
  begin_run("kelvaris");
  if (answered(argc, argv, kAbout)) return exit_status();
  Input in("input.txt");
  Output out = Output::result_file(in);
  if (out.is_input_file()) return exit_status();
  try {
    if (const auto result = sweep_map(in)) out.put_int(*result);
  } catch (const std::bad_alloc&) {
    // Too large to hold: no number rather than a wrong one.
  }
  out.close();
  in.close();
  return exit_status();
}
