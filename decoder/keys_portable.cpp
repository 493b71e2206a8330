// The portable paths of the key kernels, for every processor:
//   sort: 19 exchanges a value, by masks rather than branches;
//   merge: 16 steps of a merge, each taking the smaller front byte by
//     masks rather than branches;
//   pack: the low nibbles by shifts and masks, the high nibbles' bits by
//     eight look-ups of a pair of bytes.
// Cost: about 280 instructions a value, 130 a merge, 75 a packing.
// Checked by tests/decoder_test.cpp (each against its definition: std::sort
// on every value of two byte values and on random ones, the packing on
// every multiset of 16 bytes over six values) and fuzz/decoder_fuzz.cpp.
#include <array>

#include "decoder/key_kernels.hpp"

namespace key_kernels {

// The eight lanes of x in ascending order, by 19 exchanges.
static std::uint64_t sort_lanes_portable(std::uint64_t x) {
  std::array<unsigned, 8> b{};
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<unsigned>(x >> (8 * i)) & 0xffu;
  // Each exchange by a mask rather than a branch (the words' bytes are
  // random to the branch predictor).
  auto [b0, b1, b2, b3, b4, b5, b6, b7] = b;
  const auto ce = [](unsigned& x, unsigned& y) {
    const unsigned swap = (x ^ y) & (0u - static_cast<unsigned>(y < x));
    x ^= swap;
    y ^= swap;
  };
  ce(b0, b2);
  ce(b1, b3);
  ce(b4, b6);
  ce(b5, b7);
  ce(b0, b4);
  ce(b1, b5);
  ce(b2, b6);
  ce(b3, b7);
  ce(b0, b1);
  ce(b2, b3);
  ce(b4, b5);
  ce(b6, b7);
  ce(b2, b4);
  ce(b3, b5);
  ce(b1, b4);
  ce(b3, b6);
  ce(b1, b2);
  ce(b3, b4);
  ce(b5, b6);
  b = {b0, b1, b2, b3, b4, b5, b6, b7};
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k |= std::uint64_t{b[i]} << (8 * i);
  return k;
}

void sort_portable(std::uint64_t* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) values[i] = sort_lanes_portable(values[i]);
}

// Two sorted halves into one sorted run of 16 lanes: each step takes the
// smaller front lane (the first half's on a tie), past the end of a half
// a value above every byte.
static void merge_pair_portable(std::uint64_t& low, std::uint64_t& high) {
  std::array<unsigned, 9> a{}, b{};
  for (std::size_t i = 0; i < 8; ++i) {
    a[i] = static_cast<unsigned>(low >> (8 * i)) & 0xffu;
    b[i] = static_cast<unsigned>(high >> (8 * i)) & 0xffu;
  }
  a[8] = b[8] = 256;
  std::size_t i = 0, j = 0;
  std::uint64_t out[2] = {0, 0};
  for (std::size_t k = 0; k < 16; ++k) {
    const unsigned take_a = 0u - static_cast<unsigned>(a[i] <= b[j]);
    const unsigned lane = (a[i] & take_a) | (b[j] & ~take_a);
    out[k / 8] |= std::uint64_t{lane} << (8 * (k % 8));
    i += take_a & 1u;
    j += ~take_a & 1u;
  }
  low = out[0];
  high = out[1];
}

void merge_portable(std::uint64_t* halves, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) merge_pair_portable(halves[2 * i], halves[2 * i + 1]);
}

// The portable packing (decoder/keys.hpp, pack_wide()): the low nibbles
// by three shift-and-mask steps a half, the high nibbles' bits by eight
// look-ups of a pair of bytes.
//
// The low nibble of each byte of x, packed: byte i's at bits 4i.
constexpr std::uint64_t low_nibbles(std::uint64_t x) {
  x &= 0x0f0f0f0f0f0f0f0fu;
  x = (x | x >> 4) & 0x00ff00ff00ff00ffu;
  x = (x | x >> 8) & 0x0000ffff0000ffffu;
  return (x | x >> 16) & 0xffffffffu;
}

// The high nibbles of bytes 2k and 2k + 1 of x as one byte, in bits 16k
// to 16k + 7 (2k's low); the other bits 0.
constexpr std::uint64_t high_nibble_pairs(std::uint64_t x) {
  const std::uint64_t h = (x >> 4) & 0x0f0f0f0f0f0f0f0fu;
  return (h | h >> 4) & 0x00ff00ff00ff00ffu;
}

// kPairBits[k][a | b << 4]: the bits of the sorted bytes 2k and 2k + 1
// whose high nibbles are a and b, bits 2k + a and 2k + 1 + b.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kPairBits = [] {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (unsigned k = 0; k < 8; ++k) {
    for (unsigned pair = 0; pair < 256; ++pair) {
      const unsigned a = pair & 15, b = pair >> 4;
      t[k][pair] = (std::uint32_t{1} << (2 * k + a)) | (std::uint32_t{1} << (2 * k + 1 + b));
    }
  }
  return t;
}();

void pack_portable(std::uint64_t* halves, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t low = halves[2 * i];
    const std::uint64_t high = halves[2 * i + 1];
    const std::uint64_t a = high_nibble_pairs(low);
    const std::uint64_t b = high_nibble_pairs(high);
    std::uint32_t bits = 0;
    for (unsigned k = 0; k < 4; ++k) {
      bits |= kPairBits[k][(a >> (16 * k)) & 0xffu] | kPairBits[4 + k][(b >> (16 * k)) & 0xffu];
    }
    halves[2 * i] = low_nibbles(low) | low_nibbles(high) << 32;
    halves[2 * i + 1] = bits;
  }
}

}  // namespace key_kernels
