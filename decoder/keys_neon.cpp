// The NEON paths of the key kernels (little-endian aarch64, where NEON
// is part of every processor): the sort the bitonic network two values a
// register, by table look-ups and bit selects; the merge a pair a
// register; the packing a key a register, each bit by a shift of 1.
// Cost: about 15 instructions a value, 20 a merge, 25 a packing (by the
// code's count). Checked by tests/decoder_test.cpp under qemu-aarch64
// (each path against its definition) and fuzz/decoder_fuzz.cpp.
#include "decoder/key_kernels.hpp"

#if defined(__aarch64__) && !defined(__AARCH64EB__)
#include <arm_neon.h>

namespace key_kernels {

// A register of two halves given as u64 constants (lane i of a half its
// bits 8i).
inline uint8x16_t halves_of(std::uint64_t low, std::uint64_t high) {
  return vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(low), vcreate_u64(high)));
}

template <int J, int K>
uint8x16_t bitonic_step_neon(uint8x16_t x) {
  constexpr auto partner0 = static_cast<std::uint64_t>(partner_lanes(J, 0));
  constexpr auto partner1 = static_cast<std::uint64_t>(partner_lanes(J, 1));
  constexpr std::uint64_t min_lanes = lanes(J, K, true);
  const uint8x16_t partner = halves_of(partner0, partner1);
  const uint8x16_t take_min = halves_of(min_lanes, min_lanes);
  const uint8x16_t other = vqtbl1q_u8(x, partner);
  return vbslq_u8(take_min, vminq_u8(x, other), vmaxq_u8(x, other));
}

static uint8x16_t sort_neon(uint8x16_t v) {
  v = bitonic_step_neon<1, 2>(v);
  v = bitonic_step_neon<2, 4>(v);
  v = bitonic_step_neon<1, 4>(v);
  v = bitonic_step_neon<4, 8>(v);
  v = bitonic_step_neon<2, 8>(v);
  return bitonic_step_neon<1, 8>(v);
}

// The bitonic network two values a register, each step's partners by one
// table look-up and its choice by one bit select; a last odd value alone
// in a register.
void sort_batch_neon(std::uint64_t* values, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    auto* p = reinterpret_cast<std::uint8_t*>(values + i);
    vst1q_u8(p, sort_neon(vld1q_u8(p)));
  }
  if (i < n) {
    auto* p = reinterpret_cast<std::uint8_t*>(values + i);
    vst1_u8(p, vget_low_u8(sort_neon(vcombine_u8(vld1_u8(p), vdup_n_u8(0)))));
  }
}

template <int J>
uint8x16_t merge_step_neon(uint8x16_t x) {
  constexpr auto partner0 = static_cast<std::uint64_t>(merge_partners(J, 0));
  constexpr auto partner1 = static_cast<std::uint64_t>(merge_partners(J, 1));
  constexpr auto low0 = static_cast<std::uint64_t>(merge_low(J, 0));
  constexpr auto low1 = static_cast<std::uint64_t>(merge_low(J, 1));
  const uint8x16_t partner = halves_of(partner0, partner1);
  const uint8x16_t low = halves_of(low0, low1);
  const uint8x16_t other = vqtbl1q_u8(x, partner);
  return vbslq_u8(low, vminq_u8(x, other), vmaxq_u8(x, other));
}

// The bitonic merge a pair a register: the second half reversed, then
// each step's partners by one table look-up.
void merge_neon(std::uint64_t* halves, std::size_t n) {
  constexpr auto reverse0 = static_cast<std::uint64_t>(merge_partners(0, 0));
  constexpr auto reverse1 = static_cast<std::uint64_t>(merge_partners(0, 1));
  const uint8x16_t reverse = halves_of(reverse0, reverse1);
  for (std::size_t i = 0; i < n; ++i) {
    auto* p = reinterpret_cast<std::uint8_t*>(halves + 2 * i);
    uint8x16_t x = vqtbl1q_u8(vld1q_u8(p), reverse);
    x = merge_step_neon<8>(x);
    x = merge_step_neon<4>(x);
    x = merge_step_neon<2>(x);
    x = merge_step_neon<1>(x);
    vst1q_u8(p, x);
  }
}
// The packing a key a register: the low nibbles of each pair of bytes
// into one byte, narrowed to 8 bytes; each byte's bit, at i plus its high
// nibble, by a shift of 1 in 32-bit lanes, the sixteen added (no two
// alike).
void pack_neon(std::uint64_t* halves, std::size_t n) {
  const uint8x16_t lane = halves_of(0x0706050403020100u, 0x0f0e0d0c0b0a0908u);
  const uint32x4_t one = vdupq_n_u32(1);
  const auto bit = [&](uint16x4_t at) {
    return vshlq_u32(one, vreinterpretq_s32_u32(vmovl_u16(at)));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const uint8x16_t x = vld1q_u8(reinterpret_cast<const std::uint8_t*>(halves + 2 * i));
    const uint16x8_t low = vreinterpretq_u16_u8(vandq_u8(x, vdupq_n_u8(0x0f)));
    const uint8x8_t nibbles = vmovn_u16(vorrq_u16(low, vshrq_n_u16(low, 4)));
    const uint8x16_t at = vaddq_u8(vshrq_n_u8(x, 4), lane);
    const uint16x8_t at_low = vmovl_u8(vget_low_u8(at));
    const uint16x8_t at_high = vmovl_u8(vget_high_u8(at));
    const uint32x4_t bits =
        vorrq_u32(vorrq_u32(bit(vget_low_u16(at_low)), bit(vget_high_u16(at_low))),
                  vorrq_u32(bit(vget_low_u16(at_high)), bit(vget_high_u16(at_high))));
    halves[2 * i] = vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
    halves[2 * i + 1] = vaddvq_u32(bits);
  }
}

}  // namespace key_kernels

#endif
