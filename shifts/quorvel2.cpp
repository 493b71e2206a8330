// quorvel2: how many shifts the greedy chain of shifts/chain.hpp takes
// from position 0 to the range value k - 1 ("input3.txt": k, n, then n
// start/end pairs), or -1 when it can never get there; printed on the
// console. "output.txt" is created and left empty; then the pause.
// Pairs the file does not hold are shifts from 0 to 0; all of them but the
// first can never be taken (the first wins), so only that one is kept.
#include <cstdint>

#include "runframe/memory.hpp"
#include "runframe/run.hpp"
#include "shifts/chain.hpp"

namespace {
constexpr std::string_view kAbout =
    "Counts how many shifts carry a position from 0 to k - 1: each round\n"
    "takes the first shift of the file that starts at the position or holds\n"
    "it strictly inside, and moves the position to that shift's end plus 1.\n"
    "-1 means the chain can never get there.\n"
    "\n"
    "Reads   input3.txt: k, a count n, then n pairs of start and end values.\n"
    "Writes  the count to the console; output.txt is created or emptied and\n"
    "        left empty.\n"
    "Then it waits for a key press (on Windows the command processor's PAUSE).\n";

void count_shifts(Input& in, Output&, Output& console) {
  std::int32_t k = 0;
  std::int32_t n = 0;
  in.read(k);
  in.read(n);
  // Shift i at index i; index 0 is never used.
  BigVector<std::int32_t> inizio(1, 0);
  BigVector<std::int32_t> fine(1, 0);
  for (std::int64_t i = 1; i <= n; ++i) {
    std::int32_t start = 0;
    std::int32_t end = 0;
    in.read(start);
    in.read(end);
    inizio.push_back(start);
    fine.push_back(end);
    if (in.failed()) break;
  }
  // Every pair after a failed read is 0 to 0; the first of them stands for
  // them all.
  if (static_cast<std::int64_t>(inizio.size()) - 1 < n) {
    inizio.push_back(0);
    fine.push_back(0);
  }
  console.put_int(chain_length(k, inizio, fine));
}
}  // namespace

int main(int argc, char** argv) {
  return run({kAbout, count_shifts}, argc, argv);
}
