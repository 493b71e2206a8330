// fendaro2: the car in first place after the overtakes of "input2.txt"
// (the input of fendaro), printed on the console; "output.txt" is created
// and left empty; then the pause. The car in first place that overtakes
// changes places with slot 0 (0 until a car has left first place so).
// An overtake whose car cannot be read changes nothing.
#include "grid/griglia.hpp"
#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"

using fendaro2::griglia;
using fendaro2::m;
using fendaro2::n;

int main() {
  Input in("input2.txt");
  Output out = Output::result_file();

  in.read(n);
  in.read(m);
  std::int32_t macchina = 0;
  for (std::int64_t i = 1; i <= n && in.read(macchina); ++i) griglia.push_back(macchina);
  fendaro2::indicizza();
  for (std::int32_t i = 0; i < m && in.read(macchina); ++i) {
    std::int32_t scartato = 0;
    in.read(scartato);
    fendaro2::aggiornagriglia(macchina);
  }
  Output console = Output::console();
  console.put_int(fendaro2::primo());
  console.flush();

  in.close();
  out.close();
  pausa("PAUSE");
  return 0;
}
