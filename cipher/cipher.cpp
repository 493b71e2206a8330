/*
 * Replaces each consonant, vowel and digit by the next one of its own kind and case, cyclically,
 * and leaves other bytes as they are. The rule is worked out once, at start-up, into a table of
 * 256 replacements. The portable and AVX-512 passes look bytes up in that table, while the AVX2
 * and NEON passes add differences derived from it, so that all give the same output. encipher()
 * runs the pass chosen for this processor, and encipher_rest() takes an input through it span by
 * span.
 */
#include "cipher/cipher.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runframe/cpu.hpp"

namespace {

// Defined in this order, so constructed in this order: the strings, then
// the lengths taken from them, then the table built from both.
const std::string cmaius = "BCDFGHJKLMNPQRSTVZ";
const std::string cminus = "bcdfghjklmnpqrstvz";
const std::string vmaius = "AEIOUY";
const std::string vminus = "aeiouy";
const std::string numeri = "0123456789";
const std::int32_t nc = static_cast<std::int32_t>(cmaius.size());
const std::int32_t nv = static_cast<std::int32_t>(vmaius.size());
const std::int32_t nn = static_cast<std::int32_t>(numeri.size());

// One step of the rule: the member after `c` in `alphabet` (first `bound`
// members), cyclically; `c` itself when it is not a member.
unsigned char step(unsigned char c, const std::string& alphabet, std::int32_t bound) {
  for (std::int32_t i = 0; i < bound; ++i) {
    if (static_cast<unsigned char>(alphabet[static_cast<std::size_t>(i)]) == c) {
      return static_cast<unsigned char>(
          alphabet[static_cast<std::size_t>(i + 1 == bound ? 0 : i + 1)]);
    }
  }
  return c;
}

std::array<unsigned char, 256> build_table() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    // The five alphabets share no member and a step stays within its alphabet, so at most one of
    // these calls changes `c`: 'B' becomes 'C' here and no later call moves it again. W and X, in
    // either case, are in none and stay.
    c = step(c, cmaius, nc);
    c = step(c, cminus, nc);
    c = step(c, vmaius, nv);
    c = step(c, vminus, nv);
    c = step(c, numeri, nn);
    t[static_cast<std::size_t>(b)] = c;
  }
  return t;
}

// Replacement of every byte value.
const std::array<unsigned char, 256> cipher_table = build_table();

// The rule on in[0, n), a byte at a time by the table.
void criptariga(const char* in, char* out, std::size_t n) {
  const unsigned char* t = cipher_table.data();
  // The index goes through unsigned char: where char is signed, byte 0xE9 would otherwise index at
  // -23.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>(t[static_cast<unsigned char>(in[i])]);
}

// For the vector paths: the high nibbles whose 16 byte values the table
// changes, and for each the difference to add, by low nibble.
struct NibbleDeltas {
  int count = 0;
  unsigned char high[16] = {};
  unsigned char delta[16][16] = {};
};

NibbleDeltas build_deltas() {
  NibbleDeltas d;
  for (int h = 0; h < 16; ++h) {
    bool changes = false;
    for (int l = 0; l < 16; ++l) {
      const int b = h * 16 + l;
      // The difference is kept modulo 256, as the vector additions wrap too: 'Z' (90) to 'B' (66)
      // is stored as 232, and 90 + 232 = 322 wraps to 66.
      d.delta[d.count][l] =
          static_cast<unsigned char>(cipher_table[static_cast<std::size_t>(b)] - b);
      changes = changes || d.delta[d.count][l] != 0;
    }
    // A row is kept only by moving `count` past it; the row of an unchanged nibble is overwritten
    // by the next one. Digits and letters leave five rows, for the high nibbles 3 to 7.
    if (changes) d.high[d.count++] = static_cast<unsigned char>(h);
  }
  return d;
}

// Has to stay below cipher_table: taken from a table still all zeros, the differences would turn
// every byte into 0.
const NibbleDeltas deltas = build_deltas();

#if defined(__x86_64__)
__attribute__((target("avx2"))) void encipher_avx2(const char* in, char* out, std::size_t n) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0f);
  __m256i high[16];
  __m256i delta[16];
  for (int k = 0; k < deltas.count; ++k) {
    high[k] = _mm256_set1_epi8(static_cast<char>(deltas.high[k]));
    // The byte shuffle looks up within each 128-bit half, so both halves need the row.
    delta[k] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(deltas.delta[k])));
  }
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i lo = _mm256_and_si256(v, low_nibble);
    // There is no shift by bytes: the 16-bit one brings in bits of the neighbouring byte, which
    // the mask drops.
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibble);
    __m256i add = _mm256_setzero_si256();
    for (int k = 0; k < deltas.count; ++k) {
      const __m256i here = _mm256_cmpeq_epi8(hi, high[k]);
      // A byte has one high nibble, so at most one row contributes and the OR merely selects it;
      // with no match the byte gets 0 added.
      add = _mm256_or_si256(add, _mm256_and_si256(here, _mm256_shuffle_epi8(delta[k], lo)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(v, add));
  }
  // The last n % 32 bytes go through the table, so nothing is read or written past `n`.
  criptariga(in + i, out + i, n - i);
}

// The 256-byte table in four registers: the low seven bits of each byte
// pick one of 128 entries from two registers, the top bit which two.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void encipher_avx512(const char* in,
                                                                            char* out,
                                                                            std::size_t n) {
  const unsigned char* t = cipher_table.data();
  const __m512i t0 = _mm512_loadu_si512(t);
  const __m512i t1 = _mm512_loadu_si512(t + 64);
  const __m512i t2 = _mm512_loadu_si512(t + 128);
  const __m512i t3 = _mm512_loadu_si512(t + 192);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i v = _mm512_loadu_si512(in + i);
    // Bit 6 of the byte picks the register and the low six bits the entry: 'Z' (90) reads entry 26
    // of t1.
    const __m512i below = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i above = _mm512_permutex2var_epi8(t2, v, t3);
    _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), below, above));
  }
  criptariga(in + i, out + i, n - i);
}
#endif

#if defined(__aarch64__)
void encipher_neon(const char* in, char* out, std::size_t n) {
  uint8x16_t high[16];
  uint8x16_t delta[16];
  for (int k = 0; k < deltas.count; ++k) {
    high[k] = vdupq_n_u8(deltas.high[k]);
    delta[k] = vld1q_u8(deltas.delta[k]);
  }
  const uint8x16_t low_nibble = vdupq_n_u8(0x0f);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t v = vld1q_u8(reinterpret_cast<const std::uint8_t*>(in + i));
    const uint8x16_t lo = vandq_u8(v, low_nibble);
    const uint8x16_t hi = vshrq_n_u8(v, 4);
    uint8x16_t add = vdupq_n_u8(0);
    for (int k = 0; k < deltas.count; ++k) {
      add = vorrq_u8(add, vandq_u8(vceqq_u8(hi, high[k]), vqtbl1q_u8(delta[k], lo)));
    }
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out + i), vaddq_u8(v, add));
  }
  criptariga(in + i, out + i, n - i);
}
#endif

// Widest first; the portable entry stands outside the conditions, so the list is never empty.
constexpr VectorPath<CipherPass> kCipherPaths[] = {
#if defined(__x86_64__)
    {"avx512vbmi_u8x64", cpu::Level::avx512, encipher_avx512, cpu::has_avx512_vbmi},
    {"avx2_u8x32", cpu::Level::avx2, encipher_avx2},
#elif defined(__aarch64__)
    {"neon_u8x16", cpu::Level::neon, encipher_neon},
#endif
    {"portable", cpu::Level::portable, criptariga},
};

const VectorPath<CipherPass>& cipher_path() {
  return chosen_path<kCipherPaths>();
}

}  // namespace

std::span<const VectorPath<CipherPass>> cipher_paths() {
  return kCipherPaths;
}

const Kernel kCipher = {"cipher", [] { return cipher_path().name; }};

void encipher(const char* in, char* out, std::size_t n) {
  // Chosen at the first call only; later calls go straight to the pass.
  static const CipherPass pass = cipher_path().fn;
  pass(in, out, n);
}

void encipher_rest(Input& in, Output& out) {
  if (!in.good()) return;
  for (std::span<char> span = in.read_span(); !span.empty(); span = in.read_span()) {
    // In place: each pass loads a block before storing it at the same offset.
    encipher(span.data(), span.data(), span.size());
    out.put(std::string_view(span.data(), span.size()));
  }
  // Written even when no bytes were left, but not when the input was bad at entry.
  out.put('\n');
}
