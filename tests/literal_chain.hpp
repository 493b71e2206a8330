// The literal shift chain, for tests and the fuzz harness: the rule round
// by round.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The chain round by round, as the rule says: scan the shifts in file
// order, take the first that starts at the position or strictly contains
// it; stop at k - 1; -1 for a gap or a position held before.
inline std::int64_t literal_chain(std::int32_t k, const std::vector<std::int32_t>& inizio,
                                  const std::vector<std::int32_t>& fine) {
  std::int64_t position = 0;
  std::int64_t count = 0;
  std::vector<std::int64_t> held{0};
  for (;;) {
    bool found = false;
    for (std::size_t j = 1; j < inizio.size(); ++j) {
      if (inizio[j] == position || (inizio[j] < position && position < fine[j])) {
        position = std::int64_t{fine[j]} + 1;
        ++count;
        found = true;
        break;
      }
    }
    if (position >= std::int64_t{k} - 1) return count;
    if (!found || std::find(held.begin(), held.end(), position) != held.end()) return -1;
    held.push_back(position);
  }
}
