// The shift chain against the round-by-round scan: the bytes are read as
// quorvel2 reads them (k, n, then n pairs; pairs the bytes do not hold
// are 0 to 0), n at most 64; every way of finding a shift.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/bytes.hpp"
#include "shifts/chain.hpp"
#include "tests/literal_chain.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::int32_t k = 0;
  std::int32_t n = 0;
  in >> k >> n;
  if (n > 64) return 0;
  std::vector<std::int32_t> inizio(1, 0);
  std::vector<std::int32_t> fine(1, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (!(in >> a >> b)) a = b = 0;
    inizio.push_back(a);
    fine.push_back(b);
  }
  const std::int64_t expected = literal_chain(k, inizio, fine);
  for (const int scan_rounds : {0, 1, 8})
    SAME(chain_length(k, inizio, fine, scan_rounds), expected);
  return 0;
}
