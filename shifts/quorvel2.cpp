// quorvel2: how many shifts a greedy chain takes from position 0 to the
// range value k - 1 ("input3.txt": k, n, then n start/end pairs).
//
// Each round scans the shifts in file order and takes the first one that
// starts at the position or strictly contains it (start < position < end),
// moving the position to its end + 1. The first round runs whatever k is;
// the chain ends once the position is at or past k - 1, and the count goes
// to the console. A chain that can no longer get there, because a round
// found no shift (a gap) or the position is one it already held (a
// cycle), prints -1. "output.txt" is created and left empty.
// Pairs the file does not hold are shifts from 0 to 0; all of them but the
// first can never be taken (the first wins), so only that one is kept.
// Cost: O(n) a round, at most n + 1 rounds; memory O(pairs read).
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"

int main() {
  Input in("input3.txt");
  Output out = Output::result_file();

  std::int32_t k = 0;
  std::int32_t n = 0;
  in.read(k);
  in.read(n);
  // Shift i at index i; index 0 is never used.
  std::vector<std::int32_t> inizio(1, 0);
  std::vector<std::int32_t> fine(1, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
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

  std::int64_t posizione = 0;
  std::int64_t conta = 0;
  const std::int64_t traguardo = std::int64_t{k} - 1;
  std::unordered_set<std::int64_t> held{0};
  for (;;) {
    bool found = false;
    for (std::size_t j = 1; j < inizio.size(); ++j) {
      if (inizio[j] == posizione || (inizio[j] < posizione && posizione < fine[j])) {
        posizione = std::int64_t{fine[j]} + 1;
        ++conta;
        found = true;
        break;
      }
    }
    if (posizione >= traguardo) break;
    if (!found || !held.insert(posizione).second) {
      conta = -1;
      break;
    }
  }

  Output console = Output::console();
  console.put_int(conta);
  console.flush();
  in.close();
  out.close();
  pausa("PAUSE");
  return 0;
}
