// fendaro2: the car in first place after the overtakes of "input2.txt"
// (the input of fendaro), printed on the console; "output.txt" is created
// and left empty; then the pause. The car in first place that overtakes
// changes places with slot 0 (0 until a car has left first place so).
// An overtake whose car cannot be read changes nothing.
#include "grid/griglia.hpp"
#include "runframe/run.hpp"

namespace {
constexpr std::string_view kAbout =
    "Reports the car in first place of a race after a list of overtakes: in\n"
    "each overtake the car moves one place forward and the car ahead of it\n"
    "one place back; the car in first place that overtakes leaves the grid\n"
    "and the car that left it so before (at first 0) takes first place.\n"
    "\n"
    "Reads   input2.txt: the car count, the overtake count, the starting grid\n"
    "        from first place on, then one pair per overtake: the overtaking\n"
    "        car and a number that is not used.\n"
    "Writes  the car in first place to the console; output.txt is created or\n"
    "        emptied and left empty.\n"
    "Then it waits for a key press (on Windows the command processor's PAUSE).\n";

void show_leader(Input& in, Output&, Output& console) {
  console.put_int(Grid(1).race(in));
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, show_leader}, argc, argv);
}
