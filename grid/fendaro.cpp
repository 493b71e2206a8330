// fendaro: the car in first place after the overtakes of "input.txt"
// (car count, overtake count, the grid from first place on, then one
// pair per overtake: the overtaking car and a number that is dropped),
// written to "output.txt". An overtake whose car cannot be read changes
// nothing.
#include "grid/griglia.hpp"
#include "runframe/run.hpp"

namespace {
constexpr std::string_view kAbout =
    "Reports the car in first place of a race after a list of overtakes: in\n"
    "each overtake the car moves one place forward and the car ahead of it\n"
    "one place back.\n"
    "\n"
    "Reads   input.txt: the car count, the overtake count, the starting grid\n"
    "        from first place on, then one pair per overtake: the overtaking\n"
    "        car and a number that is not used.\n"
    "Writes  the car in first place to output.txt (created or emptied);\n"
    "        nothing to the console. It does not pause.\n";

void write_leader(Input& in, Output& result, Output&) {
  result.put_int(Grid(0).race(in));
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, write_leader}, argc, argv);
}
