// The grid of both builds, overtakes applied at once (the queue drained
// after each) and through the queue, against the front-to-back search of the whole explicit grid:
// the bytes are a car count (at most 64), that many cars, then overtaking cars (at most 300), read
// as integers until one cannot be read.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/bytes.hpp"
#include "grid/griglia.hpp"
#include "tests/literal_grid.hpp"

namespace {

// The stored slots are the front of the full grid, the rest of it 0.
bool same_grid(const std::vector<std::int32_t>& stored, const std::vector<std::int32_t>& full) {
  return stored.size() <= full.size() && std::equal(stored.begin(), stored.end(), full.begin()) &&
         std::all_of(full.begin() + static_cast<std::ptrdiff_t>(stored.size()), full.end(),
                     [](std::int32_t car) { return car == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::int32_t count = 0;
  if (!(in >> count) || count > 64) return 0;
  std::vector<std::int32_t> cars;
  std::int32_t car = 0;
  for (std::int32_t i = 0; i < count && in >> car; ++i) cars.push_back(car);
  std::vector<std::int32_t> overtakes;
  while (overtakes.size() < 300 && in >> car) overtakes.push_back(car);

  for (const bool at_once : {true, false}) {
    Grid fendaro(0);
    Grid fendaro2(1);
    BigVector<std::int32_t> griglia(cars.begin(), cars.end());
    fendaro.index_grid(griglia, count);
    std::vector<std::int32_t> full1 = cars;
    full1.resize(static_cast<std::size_t>(std::max(count, 0)), 0);

    griglia.assign(1, 0);
    griglia.insert(griglia.end(), cars.begin(), cars.end());
    std::vector<std::int32_t> full2(griglia.begin(), griglia.end());
    full2.resize(static_cast<std::size_t>(std::max(count, 0)) + 1, 0);
    fendaro2.index_grid(griglia, count);

    for (const std::int32_t c : overtakes) {
      fendaro.aggiornagriglia(c);
      fendaro2.aggiornagriglia(c);
      if (at_once) {
        fendaro.apply_queued();
        fendaro2.apply_queued();
      }
      literal_overtake(full1, 0, c);
      literal_overtake(full2, 1, c);
    }
    fendaro.apply_queued();
    fendaro2.apply_queued();
    SAME(same_grid(fendaro.stored_slots(), full1), true);
    SAME(same_grid(fendaro2.stored_slots(), full2), true);
    SAME(fendaro.leader(), full1.empty() ? 0 : full1[0]);
    SAME(fendaro2.leader(), full2.size() > 1 ? full2[1] : 0);
  }
  return 0;
}
