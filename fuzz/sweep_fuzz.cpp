// The map sweep, every row pass, against the literal full-table pass on
// any bytes that declare a map of at most 64 rows.
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "fuzz/bytes.hpp"
#include "mapsweep/sweep.hpp"
#include "tests/literal_reading.hpp"
#include "tests/literal_sweep.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      literal::without_mark(std::string(reinterpret_cast<const char*>(data), size));
  {
    std::istringstream probe(text);
    std::int32_t n = 0;
    if (probe >> n && n > 64) return 0;
  }
  std::istringstream ref(text);
  const auto expected = literal_sweep(ref);
  const auto paths = sweep_paths();
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!path_here(available(paths[k]), paths[k].name)) continue;
    Input in(open_bytes(data, size), 1 << 10);
    SAME(sweep_map(in, paths.subspan(k)), expected);
  }
  return 0;
}
