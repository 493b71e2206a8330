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
  for (const auto& [path, what] :
       {std::pair{SweepPath::portable, "portable row pass"},
        std::pair{SweepPath::chunks32, "32-lane chunked row pass"},
        std::pair{SweepPath::chunks16, "16-lane chunked row pass"},
        std::pair{SweepPath::chunks16_avx2, "16-lane AVX2 chunked row pass"},
        std::pair{SweepPath::chunks8, "8-lane chunked row pass"},
        std::pair{SweepPath::narrow, "narrow row pass"}}) {
    if (!path_here(sweep_path_available(path), what)) continue;
    Input in(open_bytes(data, size), 1 << 10);
    SAME(sweep_map(in, path), expected);
  }
  return 0;
}
