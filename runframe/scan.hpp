// The reader's search for the end of a token: the first whitespace byte
// (blank, '\t', '\n', '\v', '\f', '\r') in [p, end), or end.
//
// The first 16 bytes are looked at with SSE2 (part of every x86-64, so
// never asked), which ends most tokens; a longer token is searched
// further by the widest pass this processor has: AVX-512 BW 64 bytes a
// step, AVX2 32 (chosen at run time), else SSE2 16; the bytes past the
// last whole step, and every byte on other processors, one at a time by
// a table.
// Cost: O(bytes looked at).
// Checked by tests/input_test.cpp (every pass against a byte loop with
// its own list of whitespace, at every offset and length around 16, 32
// and 64 bytes) and fuzz/input_fuzz.cpp (every pass on any bytes).
#pragma once

#include <array>
#include <cstddef>

// The passes, for tests: `best` the one the reader takes here; a pass the
// processor lacks is not available (scan_path_available).
enum class ScanPath { best, portable, sse2, avx2, avx512 };
bool scan_path_available(ScanPath path);

const char* find_space(const char* p, const char* end, ScanPath path = ScanPath::best);

// Whether a byte is whitespace.
inline constexpr std::array<bool, 256> kWhitespace = [] {
  std::array<bool, 256> t{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();
inline bool is_space(unsigned char c) {
  return kWhitespace[c];
}
