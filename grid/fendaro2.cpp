// fendaro2: the car in first place after the overtakes of "input2.txt"
// (the input of fendaro), printed on the console; "output.txt" is created
// and left empty; then the pause. The car in first place that overtakes
// changes places with slot 0 (0 until a car has left first place so).
// An overtake whose car cannot be read changes nothing.
#include "grid/griglia.hpp"
#include "runframe/about.hpp"
#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"
#include "runframe/report.hpp"

using fendaro2::griglia;
using fendaro2::m;
using fendaro2::n;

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
}  // namespace

int main(int argc, char** argv) {
  begin_run("fendaro2");
  if (answered(argc, argv, kAbout)) return exit_status();
  Input in("input2.txt");
  Output out = Output::result_file(in);
  if (out.is_input_file()) {
    final_pause("PAUSE");
    return exit_status();
  }

  in.read(n);
  in.read(m);
  std::int32_t macchina = 0;
  for (std::int64_t i = 1; i <= n && in.read(macchina); ++i) griglia.push_back(macchina);
  fendaro2::index_grid();
  for (std::int32_t i = 0; i < m && in.read(macchina); ++i) {
    std::int32_t scartato = 0;
    in.read(scartato);
    fendaro2::queue_overtake(macchina);
  }
  fendaro2::apply_queued();
  Output console = Output::console();
  console.put_int(fendaro2::leader());
  console.flush();

  in.close();
  out.close();
  final_pause("PAUSE");
  return exit_status();
}
